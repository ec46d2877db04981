#include "platform/Pump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ModalLoop.h"

namespace plat {
namespace {

bool gTerminated = false;
double gTimeScale = 1.0;

// Milliseconds left until the deadline, rounded up so that a wake-up timer
// never fires before it; 0 once it has passed.
int RemainingMs(const QDeadlineTimer& deadline) {
  const qint64 ns = deadline.remainingTimeNSecs();
  if (ns <= 0) return 0;
  const qint64 ms = (ns + 999999) / 1000000;
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// The wake-up timers of the waits, one for each depth of nested waits. A
// wait's timer is left running when it ends: the next wait at its depth
// keeps it when it fires no later than its own deadline (an early wake-up
// only re-arms it), so a run of short waits does not register a timer each.
// They belong to the application object and go with it.
QTimer& WakeTimer(std::size_t depth) {
  thread_local std::vector<QPointer<QTimer>> timers;
  if (timers.size() <= depth) timers.resize(depth + 1);
  QPointer<QTimer>& timer = timers[depth];
  if (!timer) {
    timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
  }
  return *timer;
}

thread_local std::size_t gWaitDepth = 0;

// Arms the wake-up timer for the deadline unless it fires no later; once
// armed, a timer that has fired early is armed again for the rest.
void ArmWake(QTimer& wake, const QDeadlineTimer& deadline, bool armed) {
  const int left = std::max(1, RemainingMs(deadline));
  if (!wake.isActive() || (!armed && wake.remainingTime() > left)) wake.start(left);
}

void (*gCloseWindows)() = nullptr;
void (*gEndMainLoop)() = nullptr;

}  // namespace

void ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  if (done()) return true;
  const QDeadlineTimer deadline =
      timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                    : QDeadlineTimer(ScaledMs(timeoutMs), Qt::PreciseTimer);
  QTimer* wake = deadline.isForever() ? nullptr : &WakeTimer(gWaitDepth);
  ++gWaitDepth;
  const auto leave = qScopeGuard([] { --gWaitDepth; });
  // Blocks until at least one event has been processed; the wake-up timer
  // bounds the block at the deadline.
  bool armed = false;
  while (!Terminated() && !deadline.hasExpired()) {
    if (wake) ArmWake(*wake, deadline, std::exchange(armed, true));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (done()) return true;
  }
  return done();
}

void WaitFor(int ms) {
  if (ms <= 0) {
    ProcessMessages();
    return;
  }
  WaitUntil([] { return false; }, ms);
}

bool WaitForInput(int ms) {
  if (Terminated()) return false;
  if (ms <= 0) return false;
  bool timedOut = false;
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  QObject::connect(&wake, &QTimer::timeout, [&timedOut] { timedOut = true; });
  wake.start(ScaledMs(ms));
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return !timedOut && !Terminated();
}

void Terminate() {
  if (gTerminated) return;
  gTerminated = true;
  if (gCloseWindows) gCloseWindows();
  ModalLoop::QuitAll();
  // The outermost loop ends; a blocked wait wakes up and sees the flag.
  if (gEndMainLoop) gEndMainLoop();
  if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
}

bool Terminated() { return gTerminated; }

void ResetTerminated() { gTerminated = false; }

void SetTerminateHandlers(void (*closeWindows)(), void (*endMainLoop)()) {
  gCloseWindows = closeWindows;
  gEndMainLoop = endMainLoop;
}

std::uint32_t GetTickCount() {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

std::int64_t PerformanceCounter() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t PerformanceFrequency() { return 1000000000; }

void SetTimeScale(double scale) {
  if (std::isfinite(scale) && scale > 0) gTimeScale = scale;
}

double TimeScale() { return gTimeScale; }

int ScaledMs(int ms) {
  if (ms <= 0) return ms;
  const double scaled = std::round(ms * gTimeScale);
  if (scaled < 1) return 1;
  if (scaled > INT_MAX) return INT_MAX;
  return static_cast<int>(scaled);
}

void SleepScaled(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ScaledMs(ms)));
}

}  // namespace plat
