// The emulator's microsecond timer: never early, finer than a millisecond,
// and a stop or a new start replaces what was running.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <algorithm>
#include <vector>

#include "emulator/MicroTimer.h"
#include "platform/Pump.h"

namespace {

using zemu::MicroTimer;

// Starts the timer for us and returns how long it took to fire, in microseconds (-1: it did not).
qint64 TimeOnce(MicroTimer& timer, bool& fired, qint64 us) {
  fired = false;
  QElapsedTimer clock;
  clock.start();
  timer.StartIn(us);
  qint64 at = -1;
  plat::WaitUntil(
      [&] {
        if (fired && at < 0) at = clock.nsecsElapsed() / 1000;
        return fired;
      },
      1000);
  return at;
}

TEST(MicroTimer, FiresNoSoonerThanAskedAndWithinAFractionOfAMillisecond) {
  bool fired = false;
  MicroTimer timer([&fired] { fired = true; });
  std::vector<qint64> took;
  for (int i = 0; i < 21; ++i) {
    const qint64 us = TimeOnce(timer, fired, 300);
    ASSERT_GE(us, 300) << "run " << i;
    took.push_back(us);
  }
  // The event loop's own timers count whole milliseconds; a byte at 19200
  // baud takes 520 us. The median leaves a loaded machine's stray delays out.
  std::nth_element(took.begin(), took.begin() + 10, took.end());
  EXPECT_LT(took[10], 1000);
}

TEST(MicroTimer, StopAndRestartReplaceTheRunningStart) {
  int fired = 0;
  MicroTimer timer([&fired] { ++fired; });
  timer.StartIn(2000);
  timer.Stop();
  EXPECT_FALSE(timer.Active());
  plat::WaitFor(10);
  EXPECT_EQ(fired, 0);

  timer.StartIn(500'000);
  timer.StartIn(1000);  // the later start replaces the earlier one
  EXPECT_TRUE(plat::WaitUntil([&] { return fired == 1; }, 100));
  EXPECT_FALSE(timer.Active());
  plat::WaitFor(10);
  EXPECT_EQ(fired, 1);

  timer.StartIn(0);  // at the event loop's next turn
  EXPECT_TRUE(plat::WaitUntil([&] { return fired == 2; }, 100));
}

}  // namespace
