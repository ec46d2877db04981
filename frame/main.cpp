// The program block.
#include <QStringList>

#include "frame/ProgramBlock.h"
#include "frame/Upstart.h"
#include "platform/Application.h"

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  TApplication::TerminateOnSignals();
  QStringList params = QCoreApplication::arguments();
  if (!params.isEmpty()) params.removeFirst();
  CommandLineParams = params;
  CreateWelcomeForm();  // the other windows follow once it is on the screen
  Form3->Show();
  const int result = app.exec();
  FreeForms();
  return result;
}
