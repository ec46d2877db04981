#include "platform/Application.h"

#include "platform/Dialogs.h"
#include "platform/Pump.h"

namespace plat {
namespace {

QString gTitle;
QString gHelpFile;
bool gInMainLoop = false;

QString MessageOf(const std::exception& e) {
  if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
  return QString::fromUtf8(e.what());
}

}  // namespace

Exception::Exception(const QString& message)
    : std::runtime_error(message.toUtf8().toStdString()), FMessage(message) {}

void ShowException(const std::exception& e) {
  MessageBoxRequest request;
  request.caption = ApplicationTitle();
  request.text = MessageOf(e);
  request.icon = MessageIcon::Error;
  request.buttons = {{QStringLiteral("OK"), QStringLiteral("OK"), 1}};
  request.escapeResult = 1;
  request.defaultIndex = 0;
  ShowMessageBox(request);
}

QString ApplicationTitle() {
  return gTitle.isEmpty() ? QCoreApplication::applicationName() : gTitle;
}

void SetApplicationTitle(const QString& title) { gTitle = title; }

QString HelpFile() { return gHelpFile; }

void SetHelpFile(const QString& path) { gHelpFile = path; }

}  // namespace plat

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // The program ends when its main form closes or it is told to terminate,
  // not when the last visible window happens to close (the welcome window
  // hides itself while the main window is up, and small windows come and go).
  setQuitOnLastWindowClosed(false);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    plat::ShowException(e);
  } catch (...) {
    plat::ShowException(std::runtime_error("Unknown error"));
  }
  return false;
}

int TApplication::exec() {
  if (plat::Terminated()) return 0;
  plat::gInMainLoop = true;
  const int result = QApplication::exec();
  plat::gInMainLoop = false;
  // A quit request still queued (the last window closed as the loop ended)
  // must not end a loop that runs later.
  QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
  return result;
}

void TApplication::EndMainLoop() {
  if (plat::gInMainLoop) QCoreApplication::exit(0);
}
