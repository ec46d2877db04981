#include "emulator/MicroTimer.h"

#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace zemu {

MicroTimer::MicroTimer(std::function<void()> onTimeout) : m_onTimeout(std::move(onTimeout)) {
  // The kernel may let a timer of this thread run late by its slack (50 us
  // by default), a tenth of a byte's time at 19200 baud, at every unit.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  m_fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (m_fd < 0) throw std::runtime_error(std::string("timerfd_create: ") + std::strerror(errno));
  m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
  QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { OnReadable(); });
}

MicroTimer::~MicroTimer() {
  m_notifier.reset();
  if (m_fd >= 0) ::close(m_fd);
}

void MicroTimer::StartIn(qint64 us) {
  // An all-zero value disarms a timerfd: the shortest wait is one nanosecond.
  const qint64 ns = us > 0 ? us * 1000 : 1;
  itimerspec spec{};
  spec.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
  spec.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
  ::timerfd_settime(m_fd, 0, &spec, nullptr);
  m_active = true;
}

void MicroTimer::Stop() {
  const itimerspec off{};
  ::timerfd_settime(m_fd, 0, &off, nullptr);
  m_active = false;
  std::uint64_t expirations = 0;
  (void)!::read(m_fd, &expirations, sizeof expirations);  // an expiry not yet read goes too
}

void MicroTimer::OnReadable() {
  std::uint64_t expirations = 0;
  if (::read(m_fd, &expirations, sizeof expirations) != static_cast<ssize_t>(sizeof expirations)) return;
  if (!m_active) return;
  m_active = false;
  m_onTimeout();
}

}  // namespace zemu
