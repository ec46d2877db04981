// The program block.
#include "frame/ProgramBlock.h"
#include "frame/Upstart.h"
#include "platform/Application.h"

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  CreateForms();
  Form3->Show();
  const int result = app.exec();
  FreeForms();
  return result;
}
