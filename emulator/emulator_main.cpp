// zolt-emulator: plays the controller on a pseudo-terminal. The first line
// on standard output is the path of the pty to open as the serial port; it
// serves until SIGTERM or SIGINT. SIGUSR1 makes the controller go away: its
// end of the pty is closed, as when the cable is pulled.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

#include "emulator/DeviceKinds.h"
#include "emulator/DeviceModel.h"
#include "emulator/Emulator.h"

namespace {

// The handler passes one byte per signal to the event loop through this pipe: 2 for SIGUSR1, 1 for
// a stop.
int g_signalPipe[2] = {-1, -1};
// Set only while main's emulator exists; while it is null, a SIGUSR1 byte counts as a stop.
zemu::Emulator* g_emulator = nullptr;

// The handler only writes a byte and restores errno; the real work runs later in the read
// notifier. The pipe is non-blocking, so a full pipe loses the byte instead of blocking the
// handler.
extern "C" void OnSignal(int sig) {
  const int saved = errno;
  const char b = sig == SIGUSR1 ? 2 : 1;
  [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &b, 1);
  errno = saved;
}

bool InstallSignalPipe() {
  if (::pipe2(g_signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // SA_RESTART restarts system calls that a signal interrupts.
  sa.sa_flags = SA_RESTART;
  return ::sigaction(SIGTERM, &sa, nullptr) == 0 && ::sigaction(SIGINT, &sa, nullptr) == 0 &&
         ::sigaction(SIGUSR1, &sa, nullptr) == 0;
}

bool ParseChunking(const QString& text, zemu::Chunking& out) {
  if (text == "unit") out = zemu::Chunking::UnitPerWrite;
  else if (text == "byte") out = zemu::Chunking::ByteByByte;
  else if (text == "coalesced") out = zemu::Chunking::Coalesced;
  else return false;
  return true;
}

bool ParseKind(const QString& text, zemu::DeviceKind& out) {
  using zemu::DeviceKind;
  for (DeviceKind kind : {DeviceKind::Solo, DeviceKind::MasterSlave, DeviceKind::AtSlave, DeviceKind::Reduced,
                          DeviceKind::Small, DeviceKind::IsdnVoip, DeviceKind::FlashLoadOnly, DeviceKind::UnknownPart}) {
    // The name is compared without regard to case against DeviceKindName of each listed kind.
    if (text.compare(QLatin1String(zemu::DeviceKindName(kind)), Qt::CaseInsensitive) == 0) {
      out = kind;
      return true;
    }
  }
  return false;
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
  const QCommandLineOption bootDelay("boot-delay", "Silence in milliseconds after the 10 04 of a restart (default 1000).", "ms",
                                     "1000");
  const QCommandLineOption kind("kind",
                                "Device kind: Solo, MasterSlave, AtSlave, Reduced, Small, IsdnVoip, FlashLoadOnly "
                                "or UnknownPart (default MasterSlave).",
                                "kind", "MasterSlave");
  const QCommandLineOption users("users", "Users on each present IWU card, 0 to 8 (default 5).", "n", "5");
  const QCommandLineOption reading("qdv-reading-delay",
                                   "Time a handset takes to read one QDV message part (default 2000).", "ms", "2000");
  const QCommandLineOption baud("baud", "Pace both directions at N baud 8N1, N/10 bytes per second (default off).",
                                "N", "0");
  // The default of -1 leaves the model's own reply kind in place.
  const QCommandLineOption nicKind("nic-reply-kind",
                                   "How a read of an ISDN/VoIP user names the user found: 1 local number, 2 position, "
                                   "3 IPEI, 0 the request's own key (default: 1 on IsdnVoip, else 0).",
                                   "k", "-1");
  parser.addOptions({delay, chunking, bootDelay, kind, users, reading, baud, nicKind});
  parser.process(app);

  bool ok = false;
  // Each numeric option that is not an integer or is out of range ends the program with status 2;
  // only failing signal setup or an exception gives status 1.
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

  const int readingMs = parser.value(reading).toInt(&ok);
  if (!ok || readingMs < 0) {
    std::fprintf(stderr, "zolt-emulator: invalid QDV reading delay \"%s\"\n", qPrintable(parser.value(reading)));
    return 2;
  }

  const int baudRate = parser.value(baud).toInt(&ok);
  if (!ok || baudRate < 0) {
    std::fprintf(stderr, "zolt-emulator: invalid baud \"%s\"\n", qPrintable(parser.value(baud)));
    return 2;
  }

  zemu::DeviceKind deviceKind{};
  if (!ParseKind(parser.value(kind), deviceKind)) {
    std::fprintf(stderr, "zolt-emulator: invalid kind \"%s\"\n", qPrintable(parser.value(kind)));
    return 2;
  }
  const int usersPerCard = parser.value(users).toInt(&ok);
  if (!ok || usersPerCard < 0 || usersPerCard > 8) {
    std::fprintf(stderr, "zolt-emulator: invalid users \"%s\" (0 to 8)\n", qPrintable(parser.value(users)));
    return 2;
  }
  const int nicReplyKind = parser.value(nicKind).toInt(&ok);
  // -1 is accepted here as "not set", beside 0 to 3.
  if (!ok || nicReplyKind < -1 || nicReplyKind > 3) {
    std::fprintf(stderr, "zolt-emulator: invalid ISDN/VoIP reply kind \"%s\" (0 to 3)\n", qPrintable(parser.value(nicKind)));
    return 2;
  }
  if (!InstallSignalPipe()) {
    std::perror("zolt-emulator: signal handling");
    return 1;
  }
  QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] {
    char buf[16];
    bool quit = false;
    // All queued bytes are drained in one activation, since several signals may have arrived; a
    // single stop byte is enough to quit.
    for (ssize_t n; (n = ::read(g_signalPipe[0], buf, sizeof buf)) > 0;)
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] == 2 && g_emulator)
          g_emulator->ClosePty();
        else
          quit = true;
      }
    if (quit) QCoreApplication::quit();
  });

  try {
    // The handler is installed before the emulator is built.
    zemu::Emulator::SetProtocolErrorHandler([](const QString& what) {
      std::fprintf(stderr, "zolt-emulator: protocol error: %s\n", qPrintable(what));
    });
    zemu::Emulator emulator;
    g_emulator = &emulator;
    emulator.SetReplyDelayMs(delayMs);
    emulator.SetLineRate(baudRate);
    emulator.SetChunking(mode);
    emulator.SetBootDelayMs(bootMs);
    // The controller's own state: identity, cards and users of the chosen kind.
    zemu::DeviceModel model;
    zemu::ApplyKind(model, deviceKind);
    model.restartAfterCableDelays = true;  // as a real controller ends a measurement
    if (nicReplyKind >= 0) model.nicReadReplyKind = static_cast<std::uint8_t>(nicReplyKind);
    // Sixteen RFPs per unit: the first three linked with measured delays, the
    // fourth linked but not measured, the fifth down with a measured delay,
    // the rest down and not measured.
    const auto stations = [](int base) {
      QByteArray s;
      for (int r = 0; r < 16; ++r) {
        const bool up = r < 4;
        const bool measured = r < 3 || r == 4;
        const int cdv = 0x120 + base + 16 * r;
        s.append(static_cast<char>(up ? 1 : 0));
        s.append(static_cast<char>(measured ? cdv >> 8 : 0xFF));
        s.append(static_cast<char>(measured ? cdv & 0xFF : 0xFF));
      }
      return s;
    };
    model.stationStatus = stations(0);
    model.slaveStationStatus = stations(8);
    const bool withSlave = deviceKind == zemu::DeviceKind::MasterSlave;
    // Users go on cards 0, 1 and 8. Card 8 is filled only for MasterSlave, card 1 is skipped for
    // Small, and 0 users leaves every card unfilled.
    for (int card : {0, 1, 8}) {
      if (card == 8 && !withSlave) continue;
      if (card == 1 && deviceKind == zemu::DeviceKind::Small) continue;
      if (usersPerCard > 0) zemu::FillUsers(model, card, usersPerCard);
    }
    model.Attach(emulator);
    // The reading delay is set on the model's QDV handsets after Attach.
    model.Qdv()->SetReadingDelayMs(readingMs);
    // The path is printed and flushed before the event loop starts, so a caller reading the first
    // line can open the pty while the emulator serves.
    std::printf("%s\n", qPrintable(emulator.SlavePath()));
    std::fflush(stdout);
    app.exec();
    // Cleared before the emulator is destroyed, so a late SIGUSR1 does not reach it.
    g_emulator = nullptr;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zolt-emulator: %s\n", e.what());
    return 1;
  }
  return 0;
}
