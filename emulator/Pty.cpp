#include "emulator/Pty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace zemu {

namespace {
[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Raw mode: no line editing, echo or translation of the bytes.
void MakeRaw(int fd) {
  termios tio{};
  if (::tcgetattr(fd, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
  }
}
}  // namespace

Pty::Pty() {
  m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (m_master < 0) Fail("posix_openpt");
  if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
    const int saved = errno;
    ::close(m_master);
    errno = saved;
    Fail("grantpt/unlockpt");
  }
  char name[128] = {};
  if (::ptsname_r(m_master, name, sizeof name) != 0) {
    const int saved = errno;
    ::close(m_master);
    errno = saved;
    Fail("ptsname");
  }
  m_slavePath = QString::fromLocal8Bit(name);
  m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m_slave < 0) {
    const int saved = errno;
    ::close(m_master);
    errno = saved;
    Fail("open pty slave");
  }
  MakeRaw(m_slave);
}

Pty::~Pty() {
  if (m_slave >= 0) ::close(m_slave);
  if (m_master >= 0) ::close(m_master);
}

void Pty::CloseMaster() {
  if (m_slave >= 0) ::close(m_slave);
  if (m_master >= 0) ::close(m_master);
  m_slave = m_master = -1;
}

qsizetype Pty::Write(const char* data, qsizetype size) {
  if (m_master < 0) return -1;
  for (;;) {
    const ssize_t n = ::write(m_master, data, static_cast<size_t>(size));
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

QByteArray Pty::ReadAvailable() {
  QByteArray out;
  if (m_master < 0) return out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(m_master, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // 0, EAGAIN, or EIO while no slave is open
  }
  return out;
}

RawPtyEnd::RawPtyEnd(const QString& path) {
  m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (m_fd >= 0) MakeRaw(m_fd);
}

RawPtyEnd::~RawPtyEnd() {
  if (m_fd >= 0) ::close(m_fd);
}

}  // namespace zemu
