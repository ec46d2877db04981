/*
 * Drives the master side of a pty under deadlines, waiting with poll. Write pushes through partial
 * writes until every byte is out. Read does a single read of up to max bytes once data is ready.
 * ReadExactly repeats Read against one shared deadline.
 */
#include "tests/support/Pty.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace test {

namespace {

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Clamped at 0 because a negative timeout would make poll wait forever.
  return left > 0 ? static_cast<int>(left) : 0;
}

bool WaitFd(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  int r;
  do {
    r = ::poll(&p, 1, timeoutMs);
  } while (r < 0 && errno == EINTR);
  return r > 0 && (p.revents & events);
}

}  // namespace

bool Pty::Write(const QByteArray& bytes, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  qsizetype done = 0;
  while (done < bytes.size()) {
    const qsizetype n = FPty.Write(bytes.constData() + done, bytes.size() - done);
    if (n < 0) return false;
    done += n;
    if (n > 0) continue;
    // A write of zero bytes waits for room. It gives up only when the deadline has passed, not
    // merely because poll returned early.
    if (!WaitFd(MasterFd(), POLLOUT, RemainingMs(deadline)) && RemainingMs(deadline) == 0) return false;
  }
  return true;
}

QByteArray Pty::Read(int max, int timeoutMs) {
  QByteArray out;
  if (max <= 0 || !WaitFd(MasterFd(), POLLIN, timeoutMs)) return out;
  out.resize(max);
  ssize_t n;
  do {
    n = ::read(MasterFd(), out.data(), static_cast<size_t>(max));
  } while (n < 0 && errno == EINTR);
  // An error or end of file leaves the result empty.
  out.resize(n > 0 ? n : 0);
  return out;
}

QByteArray Pty::ReadExactly(int count, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  QByteArray out;
  while (out.size() < count) {
    const QByteArray part = Read(count - static_cast<int>(out.size()), RemainingMs(deadline));
    // An empty read before the deadline just loops again; the bytes read so far are returned even
    // if fewer than count.
    if (part.isEmpty() && RemainingMs(deadline) == 0) break;
    out += part;
  }
  return out;
}

void Pty::Drain() { FPty.ReadAvailable(); }

}  // namespace test
