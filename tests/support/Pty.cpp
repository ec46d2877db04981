#include "tests/support/Pty.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace test {

namespace {

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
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

[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string("pty: ") + what + ": " + std::strerror(errno));
}

}  // namespace

Pty::Pty() {
  FMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (FMaster < 0) Fail("posix_openpt");
  if (::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0) {
    ::close(FMaster);
    Fail("grantpt/unlockpt");
  }
  char name[256] = {};
  if (::ptsname_r(FMaster, name, sizeof name) != 0) {
    ::close(FMaster);
    Fail("ptsname_r");
  }
  FSlavePath = QString::fromLocal8Bit(name);
  FSlave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (FSlave < 0) {
    ::close(FMaster);
    Fail("open slave");
  }
  termios t{};
  if (::tcgetattr(FSlave, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(FSlave, TCSANOW, &t);
  }
  ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
}

Pty::~Pty() {
  if (FSlave >= 0) ::close(FSlave);
  if (FMaster >= 0) ::close(FMaster);
}

bool Pty::Write(const QByteArray& bytes, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(FMaster, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n > 0) {
      done += n;
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (!WaitFd(FMaster, POLLOUT, RemainingMs(deadline)) && RemainingMs(deadline) == 0) return false;
  }
  return true;
}

QByteArray Pty::Read(int max, int timeoutMs) {
  QByteArray out;
  if (max <= 0 || !WaitFd(FMaster, POLLIN, timeoutMs)) return out;
  out.resize(max);
  ssize_t n;
  do {
    n = ::read(FMaster, out.data(), static_cast<size_t>(max));
  } while (n < 0 && errno == EINTR);
  out.resize(n > 0 ? n : 0);
  return out;
}

QByteArray Pty::ReadExactly(int count, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  QByteArray out;
  while (out.size() < count) {
    const QByteArray part = Read(count - static_cast<int>(out.size()), RemainingMs(deadline));
    if (part.isEmpty() && RemainingMs(deadline) == 0) break;
    out += part;
  }
  return out;
}

void Pty::Drain() {
  while (!Read(65536, 0).isEmpty()) {
  }
}

}  // namespace test
