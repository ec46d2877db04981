#pragma once
// A single-shot timer to the microsecond: a timerfd on the steady clock read
// through a socket notifier. The event loop's own timers count whole
// milliseconds, which is coarser than a byte at 19200 baud (0.52 ms); the
// line's pace needs the finer step. The thread that creates one has its
// timer slack set to the least.
#include <QSocketNotifier>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace zemu {

class MicroTimer {
 public:
  explicit MicroTimer(std::function<void()> onTimeout);
  ~MicroTimer();
  MicroTimer(const MicroTimer&) = delete;
  MicroTimer& operator=(const MicroTimer&) = delete;

  // Fires once, us microseconds from now (0 or less: at the event loop's
  // next turn); a running start is replaced.
  void StartIn(qint64 us);
  void Stop();
  bool Active() const { return m_active; }

 private:
  void OnReadable();

  int m_fd = -1;
  bool m_active = false;
  std::function<void()> m_onTimeout;
  std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace zemu
