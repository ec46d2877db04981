#include "emulator/Pty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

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

constexpr std::size_t kMaxLockedSkipped = 64;

// A serial program's lock on the device (the UUCP lock file that Qt's
// serial port and others take, named after the path below /dev). A pty whose
// number was freed while a program still held it open is locked until that
// program closes it; a new pty of the same number cannot be opened meanwhile.
bool LockedBySerialProgram(const char* path) {
  std::string name = path;
  if (name.rfind("/dev/", 0) == 0) name.erase(0, 5);
  for (char& c : name)
    if (c == '/') c = '_';
  for (const char* dir : {"/var/lock", "/run/lock", "/tmp"})
    if (::access((std::string(dir) + "/LCK.." + name).c_str(), F_OK) == 0) return true;
  return false;
}
}  // namespace

Pty::Pty() {
  // Ptys that a serial program still holds locked are kept open while the
  // next one is made, so it gets another number; they go at the end.
  std::vector<int> locked;
  const auto dropLocked = [&locked] {
    for (int fd : locked) ::close(fd);
  };
  for (;;) {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0) {
      const int saved = errno;
      dropLocked();
      errno = saved;
      Fail("posix_openpt");
    }
    char name[128] = {};
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 || ::ptsname_r(m_master, name, sizeof name) != 0) {
      const int saved = errno;
      ::close(m_master);
      dropLocked();
      errno = saved;
      Fail("grantpt/unlockpt/ptsname");
    }
    if (LockedBySerialProgram(name) && locked.size() < kMaxLockedSkipped) {
      locked.push_back(m_master);
      continue;
    }
    dropLocked();
    m_slavePath = QString::fromLocal8Bit(name);
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0) {
      const int saved = errno;
      ::close(m_master);
      errno = saved;
      Fail("open pty slave");
    }
    MakeRaw(m_slave);
    return;
  }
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
