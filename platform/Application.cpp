#include "platform/Application.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <QDialog>
#include <QWidget>

#include "platform/DesignFont.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Pump.h"

namespace {

bool gInMainLoop = false;

// The error box of a caught exception, captioned with the application title.
void ShowErrorBox(const QString& message) {
  plat::MessageBoxRequest request;
  request.caption = plat::ApplicationTitle();
  request.text = message;
  request.icon = plat::MessageIcon::Error;
  request.buttons = {{QStringLiteral("OK"), QStringLiteral("OK"), 1}};
  request.escapeResult = 1;
  request.defaultIndex = 0;
  plat::ShowMessageBox(request);
}

// Termination on the widget side: open modal forms and dialogs end, and so
// does the main loop when it runs.
void EndWindows() {
  TForm::CloseAllModal();
  QWidget* last = nullptr;
  while (QWidget* widget = QApplication::activeModalWidget()) {
    if (widget == last) break;  // it refused to close
    last = widget;
    if (auto* dialog = qobject_cast<QDialog*>(widget))
      dialog->done(QDialog::Rejected);
    else
      widget->close();
  }
}

}  // namespace

namespace {

// One rule for large fonts: Qt scales every window, its layout and its font
// together by the screen's dots per inch over 96, unrounded, so that what
// fits at 96 fits at any setting. Qt then reports 96 logical dots per inch,
// and the windows' own large-font step (above 110) does not come on top.
int& WithQtScaling(int& argc) {
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "1");
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  return argc;
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(WithQtScaling(argc), argv) {
  // The program ends when its main form closes or it is told to terminate,
  // not when the last visible window happens to close (the welcome window
  // hides itself while the main window is up, and small windows come and go).
  setQuitOnLastWindowClosed(false);
  plat::UseDesignFont();
  plat::SetExceptionDisplay(ShowErrorBox);
  plat::SetTerminateHandlers(EndWindows, EndMainLoop);
}

TApplication::~TApplication() {
  plat::SetTerminateHandlers(nullptr, nullptr);
  plat::SetExceptionDisplay(nullptr);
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
  gInMainLoop = true;
  const int result = QApplication::exec();
  gInMainLoop = false;
  // A quit request still queued (the last window closed as the loop ended)
  // must not end a loop that runs later.
  QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
  return result;
}

void TApplication::EndMainLoop() {
  if (gInMainLoop) QCoreApplication::exit(0);
}

namespace {
int gSignalPipe[2] = {-1, -1};

extern "C" void OnTerminationSignal(int) {
  const int saved = errno;
  const char b = 1;
  [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &b, 1);
  errno = saved;
}
}  // namespace

void TApplication::TerminateOnSignals() {
  if (gSignalPipe[0] >= 0) return;
  if (::pipe2(gSignalPipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
  auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
    char buf[16];
    while (::read(gSignalPipe[0], buf, sizeof buf) > 0) {
    }
    plat::Terminate();
  });
  struct sigaction sa {};
  sa.sa_handler = OnTerminationSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
}
