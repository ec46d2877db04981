// The program block.
#include "platform/Application.h"
#include "platform/Forms.h"

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  TForm main("Form3");
  main.SetCaption("ZOLT Administration");
  main.Show();
  return app.exec();
}
