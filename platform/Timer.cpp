#include "platform/Timer.h"

#include "platform/Exception.h"
#include "platform/Pump.h"

TTimer::TTimer(QObject* parent, int interval, bool enabled)
    : QObject(parent), FInterval(interval), FEnabled(enabled) {
  // Coarse timers may fire up to 5 % early; no tick comes before its interval.
  FTimer.setTimerType(Qt::PreciseTimer);
  connect(&FTimer, &QTimer::timeout, this, &TTimer::Tick);
  Apply();
}

TTimer::~TTimer() = default;

void TTimer::SetInterval(int ms) {
  if (ms == FInterval) return;
  FInterval = ms;
  Apply();
}

void TTimer::SetEnabled(bool on) {
  if (on == FEnabled) return;
  FEnabled = on;
  Apply();
}

// (Re)arms the timer from Interval and Enabled; interval 0 does not run.
// A start restarts a running timer by itself.
void TTimer::Apply() {
  if (FEnabled && FInterval > 0)
    FTimer.start(plat::ScaledMs(FInterval));
  else
    FTimer.stop();
}

void TTimer::Tick() {
  if (!OnTimer) return;
  // The handler may delete this timer: run a copy, touch nothing afterwards.
  const std::function<void()> handler = OnTimer;
  plat::Guarded(handler);
}
