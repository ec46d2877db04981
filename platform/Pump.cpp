#include "platform/Pump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <thread>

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

// Blocks until at least one event has been processed; the wake-up timer
// bounds the block at the deadline. It is armed once for the deadline, not
// at every batch (each start registers a timer anew).
void ProcessOneBatch(QTimer& wake, const QDeadlineTimer& deadline) {
  if (!deadline.isForever() && !wake.isActive()) wake.start(std::max(1, RemainingMs(deadline)));
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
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
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  while (!Terminated() && !deadline.hasExpired()) {
    ProcessOneBatch(wake, deadline);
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
