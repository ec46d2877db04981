#include "platform/Timer.h"

#include "platform/Application.h"
#include "platform/Pump.h"

namespace {
// Short intervals need the precise timer; longer ones may be coalesced.
constexpr int kPreciseBelowMs = 50;
}  // namespace

TTimer::TTimer(QObject* parent, int interval, bool enabled)
    : QObject(parent), FInterval(interval), FEnabled(enabled) {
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
void TTimer::Apply() {
  FTimer.stop();
  if (!FEnabled || FInterval <= 0) return;
  const int ms = plat::ScaledMs(FInterval);
  FTimer.setTimerType(ms < kPreciseBelowMs ? Qt::PreciseTimer : Qt::CoarseTimer);
  FTimer.start(ms);
}

void TTimer::Tick() {
  if (!OnTimer) return;
  // The handler may delete this timer: run a copy, touch nothing afterwards.
  const std::function<void()> handler = OnTimer;
  plat::Guarded(handler);
}
