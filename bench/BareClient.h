#pragma once
// The PC's side of an exchange played with nothing but system calls: open
// the pty, write a unit, block in poll() until the answer has come, read it,
// sleep a fixed delay with ppoll(). Set beside the program's figures it
// shows what the machine itself costs (its wake-ups, its kernel time) in
// the same run against the same emulator.
#include <QByteArray>
#include <QString>

#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <utility>

#include "emulator/Pty.h"

namespace bench {

// The calling thread's user and system CPU time, in milliseconds.
inline std::pair<double, double> ThreadUserSystemMs() {
  rusage use{};
  getrusage(RUSAGE_THREAD, &use);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return {ms(use.ru_utime), ms(use.ru_stime)};
}

class BareClient {
 public:
  explicit BareClient(const QString& path) : FEnd(path), FFd(FEnd.Fd()) {}

  bool IsOpen() const { return FEnd.IsOpen(); }

  // Lets what was on its way settle, then drops it.
  void Flush() const {
    const timespec settle{0, 20000000};
    ::ppoll(nullptr, 0, &settle, nullptr);
    ::tcflush(FFd, TCIOFLUSH);
  }

  // Sleeps ms milliseconds, counted from the end of the last read.
  void DelayFromLastRead(int ms) const {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const qint64 leftNs = FLastReadNs + static_cast<qint64>(ms) * 1000000 - (now.tv_sec * 1000000000LL + now.tv_nsec);
    if (leftNs <= 0) return;
    const timespec wait{static_cast<time_t>(leftNs / 1000000000), static_cast<long>(leftNs % 1000000000)};
    ::ppoll(nullptr, 0, &wait, nullptr);
  }

  bool Write(const QByteArray& bytes) const {
    return ::write(FFd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
  }

  // Blocks until count bytes have come (at most timeoutMs between reads);
  // the bytes, fewer on a time-out.
  QByteArray Take(int count, int timeoutMs = 1000) {
    QByteArray got;
    char buf[8192];
    while (got.size() < count) {
      pollfd p{FFd, POLLIN, 0};
      if (::poll(&p, 1, timeoutMs) <= 0) break;
      const ssize_t n = ::read(FFd, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<qsizetype>(n));
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    FLastReadNs = now.tv_sec * 1000000000LL + now.tv_nsec;
    return got;
  }

 private:
  zemu::RawPtyEnd FEnd;
  int FFd;
  qint64 FLastReadNs = 0;
};

}  // namespace bench
