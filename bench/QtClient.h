#pragma once
// The PC's side of an exchange played on Qt's event loop with as little as
// Qt allows: a socket notifier on the pty, ::read in its slot, the loop's
// own wait (processEvents with WaitForMoreEvents) and a precise timer for
// the fixed delays; none of the program's code. Set beside the program and
// the bare system calls it shows what the event loop itself costs per
// request, the least a program built on it can spend.
#include <QByteArray>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "emulator/Pty.h"

namespace bench {

class QtClient {
 public:
  explicit QtClient(const QString& path) : FEnd(path), FFd(FEnd.Fd()), FNotifier(FFd, QSocketNotifier::Read) {
    QObject::connect(&FNotifier, &QSocketNotifier::activated, [this] { ReadSome(); });
    FDelay.setSingleShot(true);
    FDelay.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FDelay, &QTimer::timeout, [this] { FDelayOver = true; });
    // One watchdog for the whole run instead of a time-out armed per wait:
    // a wait ends when a whole interval went by without a read.
    FWatchdog.setInterval(kStallMs);
    QObject::connect(&FWatchdog, &QTimer::timeout, [this] {
      FStalled = FReadsAtTick == FReads;
      FReadsAtTick = FReads;
    });
    FWatchdog.start();
  }

  bool IsOpen() const { return FEnd.IsOpen(); }

  // Lets what was on its way settle, then drops it.
  void Flush() {
    FDelayOver = false;
    FDelay.start(20);
    while (!FDelayOver) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    FGot.clear();
  }

  // Waits ms milliseconds, counted from the end of the last read.
  void DelayFromLastRead(int ms) {
    const qint64 leftNs = FLastReadNs + static_cast<qint64>(ms) * 1000000 - NowNs();
    if (leftNs <= 0) return;
    FDelayOver = false;
    FDelay.start(static_cast<int>((leftNs + 999999) / 1000000));
    while (!FDelayOver) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }

  bool Write(const QByteArray& bytes) const {
    return ::write(FFd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
  }

  // Waits until count bytes have come (or the line stalled); the bytes,
  // fewer on a stall.
  QByteArray Take(int count) {
    FStalled = false;
    while (FGot.size() < count && !FStalled) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qsizetype n = std::min<qsizetype>(count, FGot.size());
    QByteArray out = FGot.left(n);
    FGot.remove(0, n);
    return out;
  }

 private:
  static constexpr int kStallMs = 1000;

  static qint64 NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
  }

  void ReadSome() {
    char buf[8192];
    const ssize_t n = ::read(FFd, buf, sizeof buf);
    if (n <= 0) return;
    FGot.append(buf, static_cast<qsizetype>(n));
    FLastReadNs = NowNs();
    ++FReads;
  }

  zemu::RawPtyEnd FEnd;
  int FFd;
  QSocketNotifier FNotifier;
  QTimer FDelay;
  QTimer FWatchdog;
  QByteArray FGot;
  bool FDelayOver = false;
  bool FStalled = false;
  quint64 FReads = 0, FReadsAtTick = 0;
  qint64 FLastReadNs = 0;
};

}  // namespace bench
