/*
 * Tests TTimer: no tick before its interval, re-enabling a running timer leaves its schedule
 * alone, changing the interval restarts it, a disabled or zero-interval timer stays silent, ticks
 * arrive during nested waits, the time scale shortens intervals, an exception from a tick is shown
 * in a message box, and a tick may delete its own timer. FirstTickAfter is the shared helper that
 * measures real time to the first tick, optionally making a change partway through. The fixture
 * drains events first and resets the time scale afterwards.
 */
#include <gtest/gtest.h>
#include "tests/support/TimeFactor.h"

#include <QElapsedTimer>
#include <QTimer>

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Pump.h"
#include "platform/Timer.h"

namespace {

class Timer : public ::testing::Test {
 protected:
  void SetUp() override { plat::ProcessMessages(); }
  void TearDown() override { plat::SetTimeScale(1.0); }
};

// Real milliseconds from now until the timer's first tick (-1: none within
// limitMs real milliseconds, whatever the time scale).
qint64 FirstTickAfter(TTimer& timer, const std::function<void()>& meanwhile, int atMs, int limitMs) {
  // The clock starts before OnTimer is set, so the measured time can only be longer than the true
  // one.
  QElapsedTimer clock;
  clock.start();
  qint64 tickedAt = -1;
  timer.OnTimer = [&] {
    if (tickedAt < 0) tickedAt = clock.elapsed();
  };
  if (meanwhile) QTimer::singleShot(atMs, meanwhile);
  // Dividing by the scale cancels the scaling of the wait's own deadline: at scale 0.05, 1900 ms
  // becomes 38000, which scales back to 1900 real milliseconds.
  plat::WaitUntil([&] { return tickedAt >= 0; }, static_cast<int>(limitMs / plat::TimeScale()));
  // Disabled before returning because OnTimer captures this function's locals by reference.
  timer.SetEnabled(false);
  return tickedAt;
}

TEST_F(Timer, NoTickComesBeforeItsInterval) {
  // At time scale 1: the real intervals, the reply and restart deadlines' size included.
  for (int interval : {60, 500, 1000, 3000}) {
    SCOPED_TRACE(interval);
    // The arguments are the owner, the interval in ms and whether the timer starts enabled.
    TTimer timer(nullptr, interval, false);
    QElapsedTimer clock;
    clock.start();  // before the timer starts, so the measure is never short
    qint64 tick = -1;
    timer.OnTimer = [&] {
      if (tick < 0) tick = clock.elapsed();
    };
    timer.SetEnabled(true);
    // An extra 1000 ms keeps a slow machine from cutting the wait short before the tick arrives.
    plat::WaitUntil([&] { return tick >= 0; }, interval + 1000);
    timer.SetEnabled(false);
    EXPECT_GE(tick, interval);
  }
}

TEST_F(Timer, NoWaitEndsBeforeItsDeadline) {
  for (int ms : {50, 300}) {
    SCOPED_TRACE(ms);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(plat::WaitUntil([] { return false; }, ms));
    const qint64 waited = clock.elapsed();
    EXPECT_GE(waited, ms);
  }
}

TEST_F(Timer, EnablingARunningTimerDoesNotRestartIt) {
  // Enabled (and given its interval) again every 20 ms for four intervals: a
  // restart at each would keep the first tick from ever coming.
  TTimer timer(nullptr, 200, true);
  int ticks = 0;
  timer.OnTimer = [&] { ++ticks; };
  TTimer again(nullptr, 20, true);
  int enables = 0;
  again.OnTimer = [&] {
    // Forty calls at 20 ms span about 800 ms, which is four of the 200 ms intervals.
    if (++enables == 40) again.SetEnabled(false);
    timer.SetEnabled(true);
    timer.SetInterval(200);
  };
  plat::WaitUntil([&] { return !again.Enabled(); }, 20000);
  timer.SetEnabled(false);
  EXPECT_EQ(enables, 40);
  // Even one tick shows that the repeated enabling did not restart the timer.
  EXPECT_GE(ticks, 1);
}

TEST_F(Timer, ChangingTheIntervalRestartsIt) {
  TTimer timer(nullptr, 200, true);
  // At 120 ms the interval changes to 150, so the first tick must wait for the restarted count
  // rather than come at the old 200 ms mark.
  const qint64 tick = FirstTickAfter(timer, [&] { timer.SetInterval(150); }, 120, 1000);
  EXPECT_GE(tick, 260);  // 120 + 150
}

TEST_F(Timer, DisabledOrZeroIntervalDoesNotRun) {
  TTimer disabled(nullptr, 10, false);
  TTimer zero(nullptr, 0, true);
  int ticks = 0;
  // Both timers share one counting handler, so any tick from either one shows up.
  disabled.OnTimer = zero.OnTimer = [&] { ++ticks; };
  plat::WaitFor(60);
  EXPECT_EQ(ticks, 0);
  disabled.SetEnabled(true);
  plat::WaitUntil([&] { return ticks > 0; }, 1000);
  // Exactly one tick, because WaitUntil returns as soon as the first tick is counted.
  EXPECT_EQ(ticks, 1);
}

TEST_F(Timer, TicksDuringANestedWait) {
  TTimer fast(nullptr, 10, true);
  int ticks = 0;
  fast.OnTimer = [&] { ++ticks; };
  TTimer outer(nullptr, 5, true);
  bool waited = false;
  outer.OnTimer = [&] {
    // Disabled first so the outer timer cannot fire again during its own 100 ms nested wait.
    outer.SetEnabled(false);
    const int before = ticks;
    plat::WaitFor(100);
    // A 100 ms wait holds about ten 10 ms ticks; requiring 3 leaves a margin.
    waited = ticks - before >= 3;
  };
  plat::WaitUntil([&] { return !outer.Enabled(); }, 1000);
  EXPECT_TRUE(waited);
}

TEST_F(Timer, TimeScaleShortensTheInterval) {
  plat::SetTimeScale(testsupport::Stretched(0.05));
  TTimer timer(nullptr, 2000, true);
  // The tick comes after its scaled interval (100 ms) and before the interval at scale 1.
  const qint64 tick = FirstTickAfter(timer, nullptr, 0, 1900);
  // The 100 ms scaled interval is multiplied by the suite's time factor, less 1 ms for rounding.
  EXPECT_GE(tick, 100 * testsupport::SuiteTimeFactor() - 1);
}

TEST_F(Timer, ExceptionInTheTickIsShownAndNotPropagated) {
  plat::ScriptedDialogs dialogs;
  plat::SetApplicationTitle("ZOLT Administration");
  TTimer timer(nullptr, 10, true);
  timer.OnTimer = [&] {
    // Disabled before throwing so that exactly one dialog is produced.
    timer.SetEnabled(false);
    throw plat::Exception("Port error");
  };
  EXPECT_NO_THROW(plat::WaitUntil([&] { return !dialogs.Records().empty(); }, 1000));
  ASSERT_EQ(dialogs.Records().size(), 1u);
  EXPECT_EQ(dialogs.Records().front().caption, "ZOLT Administration");
  EXPECT_EQ(dialogs.Records().front().text, "Port error");
}

TEST_F(Timer, ATickMayDeleteItsOwnTimer) {
  auto* timer = new TTimer(nullptr, 5, true);
  bool deleted = false;
  timer->OnTimer = [&, timer] {
    // The timer is deleted from inside its own tick.
    delete timer;
    deleted = true;
  };
  plat::WaitUntil([&] { return deleted; }, 1000);
  EXPECT_TRUE(deleted);
  // Lets any events still queued for the deleted timer run before the test ends.
  plat::WaitFor(20);
}

}  // namespace
