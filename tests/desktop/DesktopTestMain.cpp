// Test main of the desktop window tests: the program's windows on a real X
// server with a window manager. Xvfb picks a free display itself
// (-displayfd), openbox manages it, and the application object connects to it
// through the xcb platform. Where either tool is missing or does not start,
// the run fails with the reason.
// ZOLT_DESKTOP_DPI (default 96) sets the desktop's dots per inch: the X
// server's and the Xft.dpi resource that the window manager and Qt read, so
// that the same tests run on a large-font desktop (120, 144).
#include <gtest/gtest.h>

#include "tests/support/TimeFactor.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "frame/ProgramBlock.h"
#include "frame/Upstart.h"
#include "platform/Application.h"
#include "tests/desktop/Desktop.h"

namespace {

QString gSkipReason;

// A child process stopped (and waited for) when the desktop ends.
struct TChild {
  std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
  ~TChild() {
    if (process->state() == QProcess::NotRunning) return;
    process->terminate();
    if (!process->waitForFinished(3000)) process->kill();
    process->waitForFinished(3000);
  }
};

// The first output line of the process that `accept` takes, read until the
// deadline passes or the process ends; empty when none came.
QByteArray LineOf(QProcess& process, const std::function<bool(const QByteArray&)>& accept, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  if (!process.waitForStarted(timeoutMs)) return QByteArray();
  while (clock.elapsed() < timeoutMs) {
    while (process.canReadLine()) {
      const QByteArray line = process.readLine().trimmed();
      if (accept(line)) return line;
    }
    if (process.state() != QProcess::Running) break;
    process.waitForReadyRead(int(std::max<qint64>(1, timeoutMs - clock.elapsed())));
  }
  return QByteArray();
}

int DesktopDpi() {
  const QByteArray value = qgetenv("ZOLT_DESKTOP_DPI");
  if (value.isEmpty()) return 96;
  bool ok = false;
  const int dpi = value.toInt(&ok);
  return ok && dpi >= 48 && dpi <= 480 ? dpi : 0;
}

class TDesktop {
 public:
  // Starts Xvfb and openbox and points DISPLAY at them; false with the reason.
  bool Start(QString& reason) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty()) return Fail(reason, QStringLiteral("Xvfb is not installed"));
    if (openbox.isEmpty()) return Fail(reason, QStringLiteral("openbox is not installed"));

    const int dpi = DesktopDpi();
    if (dpi <= 0) return Fail(reason, QStringLiteral("ZOLT_DESKTOP_DPI is no number of dots per inch"));
    FServer.process->setProcessChannelMode(QProcess::SeparateChannels);
    FServer.process->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                  QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-dpi"),
                                  QString::number(dpi), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    const QByteArray display = LineOf(*FServer.process, [](const QByteArray& line) { return !line.isEmpty(); }, 15000);
    if (display.isEmpty()) return Fail(reason, QStringLiteral("Xvfb did not start"));
    qputenv("DISPLAY", ":" + display);
    // The resource that xrdb would set; read by openbox's fonts and by Qt.
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (xprop.isEmpty()) return Fail(reason, QStringLiteral("xprop is not installed"));
    if (QProcess::execute(xprop, {QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("RESOURCE_MANAGER"),
                                  QStringLiteral("8s"), QStringLiteral("-set"), QStringLiteral("RESOURCE_MANAGER"),
                                  QStringLiteral("Xft.dpi:\t%1\n").arg(dpi)}) != 0)
      return Fail(reason, QStringLiteral("the Xft.dpi resource could not be set"));
    // Qt takes the desktop's setting from here, as a desktop session sets it.
    if (dpi != 96) qputenv("QT_FONT_DPI", QByteArray::number(dpi));

    // openbox runs its start-up command once it manages the screen.
    FManager.process->setProcessChannelMode(QProcess::MergedChannels);
    FManager.process->start(openbox, {QStringLiteral("--startup"), QStringLiteral("echo managing")});
    if (LineOf(*FManager.process, [](const QByteArray& line) { return line == "managing"; }, 15000).isEmpty())
      return Fail(reason, QStringLiteral("openbox did not start"));
    return true;
  }

 private:
  static bool Fail(QString& reason, const QString& why) {
    reason = why;
    return false;
  }
  // The window manager stops before its server (members end in reverse order).
  TChild FServer;
  TChild FManager;
};

}  // namespace

const QString& testsupport::DesktopSkipReason() { return gSkipReason; }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  testsupport::ReportTimeFactor();
  TDesktop desktop;
  const bool listing = ::testing::GTEST_FLAG(list_tests);
  if (listing) {
    gSkipReason = QStringLiteral("only listing the tests");
    qputenv("QT_QPA_PLATFORM", "offscreen");
  } else if (!desktop.Start(gSkipReason)) {
    // The test command installs the tools: a desktop that does not start is a failure.
    std::fprintf(stderr, "No desktop for the desktop tests: %s\n", qPrintable(gSkipReason));
    return 1;
  } else {
    qputenv("QT_QPA_PLATFORM", "xcb");
  }
  TApplication app(argc, argv);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    std::printf("desktop: %.0f logical dots per inch, device pixel ratio %.2f\n", screen->logicalDotsPerInch(),
                screen->devicePixelRatio());
  CreateForms();
  // The welcome window's start timer stays off: the tests open the windows themselves.
  if (Form3) Form3->Timer1->SetEnabled(false);
  const int result = RUN_ALL_TESTS();
  FreeForms();
  return result;
}
