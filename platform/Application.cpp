#include "platform/Application.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/DesignFont.h"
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
