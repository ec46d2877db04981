// zolt-emulator: plays the controller on a pseudo-terminal. The first line
// on standard output is the path of the pty to open as the serial port; it
// serves until SIGTERM or SIGINT.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

#include "emulator/Emulator.h"

namespace {

int g_signalPipe[2] = {-1, -1};

extern "C" void OnSignal(int) {
  const int saved = errno;
  const char b = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &b, 1);
  errno = saved;
}

bool InstallSignalPipe() {
  if (::pipe2(g_signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  return ::sigaction(SIGTERM, &sa, nullptr) == 0 && ::sigaction(SIGINT, &sa, nullptr) == 0;
}

bool ParseChunking(const QString& text, zemu::Chunking& out) {
  if (text == "unit") out = zemu::Chunking::UnitPerWrite;
  else if (text == "byte") out = zemu::Chunking::ByteByByte;
  else if (text == "coalesced") out = zemu::Chunking::Coalesced;
  else return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("zolt-emulator");

  QCommandLineParser parser;
  parser.setApplicationDescription("Controller emulator on a pseudo-terminal; prints the pty path first.");
  parser.addHelpOption();
  const QCommandLineOption delay({"d", "delay"}, "Answer delay in milliseconds (default 20).", "ms", "20");
  const QCommandLineOption chunking({"c", "chunking"}, "How answers are written: unit, byte or coalesced (default unit).",
                                    "mode", "unit");
  const QCommandLineOption bootDelay("boot-delay", "Restart time in milliseconds before 10 04 (default 1000).", "ms",
                                     "1000");
  parser.addOptions({delay, chunking, bootDelay});
  parser.process(app);

  bool ok = false;
  const int delayMs = parser.value(delay).toInt(&ok);
  if (!ok || delayMs < 0) {
    std::fprintf(stderr, "zolt-emulator: invalid delay \"%s\"\n", qPrintable(parser.value(delay)));
    return 2;
  }
  const int bootMs = parser.value(bootDelay).toInt(&ok);
  if (!ok || bootMs < 0) {
    std::fprintf(stderr, "zolt-emulator: invalid boot delay \"%s\"\n", qPrintable(parser.value(bootDelay)));
    return 2;
  }
  zemu::Chunking mode{};
  if (!ParseChunking(parser.value(chunking), mode)) {
    std::fprintf(stderr, "zolt-emulator: invalid chunking \"%s\" (unit, byte or coalesced)\n",
                 qPrintable(parser.value(chunking)));
    return 2;
  }

  if (!InstallSignalPipe()) {
    std::perror("zolt-emulator: signal handling");
    return 1;
  }
  QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] {
    char buf[16];
    while (::read(g_signalPipe[0], buf, sizeof buf) > 0) {
    }
    QCoreApplication::quit();
  });

  try {
    zemu::Emulator emulator;
    emulator.SetReplyDelayMs(delayMs);
    emulator.SetChunking(mode);
    emulator.SetBootDelayMs(bootMs);
    std::printf("%s\n", qPrintable(emulator.SlavePath()));
    std::fflush(stdout);
    app.exec();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zolt-emulator: %s\n", e.what());
    return 1;
  }
  return 0;
}
