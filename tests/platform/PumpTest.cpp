/*
 * Tests the message pump: waits that run nested event loops until a condition, a deadline or
 * termination; the global terminate flag and how it ends modal dialogs and the main loop; input
 * detection; CPU use while waiting; the time scale that shortens waits; the clocks; and how
 * exceptions thrown from event handlers are shown. Most cases schedule work with
 * QTimer::singleShot and then wait, so the scheduled lambda runs inside the wait's nested loop.
 * The terminate flag and the time scale are global, so the fixture drains pending events before
 * each case and resets both afterwards.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Pump.h"

namespace {

// Restores the defaults whatever a case did.
class Pump : public ::testing::Test {
 protected:
  // Draining events left by earlier tests keeps them from counting as input or skewing the
  // timings.
  void SetUp() override { plat::ProcessMessages(); }
  void TearDown() override {
    plat::ResetTerminated();
    plat::SetTimeScale(1.0);
    plat::ProcessMessages();
  }
};

// Sums user and system CPU time in seconds. The microsecond parts are added before dividing, so 1
// s 500000 us plus 0 s 250000 us gives 1.75.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST_F(Pump, WaitUntilReturnsWhenTheFlagIsSet) {
  bool flag = false;
  // The flag is set from inside WaitUntil's own nested loop, 20 ms into a 1000 ms deadline.
  QTimer::singleShot(20, [&] { flag = true; });
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(plat::WaitUntil([&] { return flag; }, 1000));
  // The 500 ms bound leaves slack for slow machines while still showing the wait did not run to
  // its deadline.
  EXPECT_LT(clock.elapsed(), 500);
}

TEST_F(Pump, WaitUntilReturnsFalseAtItsDeadline) {
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(plat::WaitUntil([] { return false; }, 60));
  // 59 rather than 60 allows for millisecond rounding in the elapsed timer.
  EXPECT_GE(clock.elapsed(), 59);
  EXPECT_LT(clock.elapsed(), 500);
}

TEST_F(Pump, TerminateEndsNestedWaits) {
  bool innerReturned = false;
  // Runs inside the outer wait below and starts a second, inner wait of 5000 ms. Terminate fires
  // 10 ms later, and both waits must return; an elapsed time under 1000 ms shows that neither ran
  // to its deadline.
  QTimer::singleShot(10, [&] {
    QTimer::singleShot(10, [] { plat::Terminate(); });
    plat::WaitFor(5000);
    innerReturned = true;
  });
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(plat::WaitUntil([] { return false; }, 5000));
  EXPECT_TRUE(innerReturned);
  EXPECT_TRUE(plat::Terminated());
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_FALSE(plat::WaitForInput(5000));  // while terminating every wait returns at once
  // Without this reset, every later wait in the process would return at once.
  plat::ResetTerminated();
  EXPECT_FALSE(plat::Terminated());
}

TEST_F(Pump, TerminateClosesModalDialogsAndEndsTheMainLoop) {
  QTimer::singleShot(10, [] {
    QDialog dialog;
    dialog.exec();  // ended by Terminate below
    QTimer::singleShot(0, [] {});
  });
  QTimer::singleShot(50, [] { plat::Terminate(); });
  QElapsedTimer clock;
  clock.start();
  // exec reports 0 when it ends through termination, the same as a normal quit.
  EXPECT_EQ(TApplication::exec(), 0);
  EXPECT_LT(clock.elapsed(), 1000);
  // Terminating before the main loop runs: it returns at once.
  EXPECT_EQ(TApplication::exec(), 0);
  plat::ResetTerminated();
  // Nested loops run again normally afterwards.
  bool flag = false;
  QTimer::singleShot(10, [&] { flag = true; });
  EXPECT_TRUE(plat::WaitUntil([&] { return flag; }, 1000));
}

TEST_F(Pump, WaitForInputTellsInputFromTimeOut) {
  // Events left over from earlier tests (deferred deletes, window events)
  // are input too: let them settle before timing a quiet wait.
  plat::WaitFor(30);
  QElapsedTimer clock;
  clock.start();
  // With nothing pending, the wait runs its full 40 ms and returns false.
  EXPECT_FALSE(plat::WaitForInput(40));
  EXPECT_GE(clock.elapsed(), 39);
  // A timer firing counts as input even though its lambda does nothing.
  QTimer::singleShot(10, [] {});
  clock.restart();
  EXPECT_TRUE(plat::WaitForInput(2000));
  EXPECT_LT(clock.elapsed(), 500);
  // A zero timeout with nothing pending returns false without waiting.
  EXPECT_FALSE(plat::WaitForInput(0));
}

TEST_F(Pump, WaitsDoNotSpin) {
  const struct {
    const char* name;
    bool pendingDeferredDelete;
  } cases[] = {{"idle", false}, {"with a pending deleteLater", true}};
  for (const auto& c : cases) {
    // Posts a deferred-delete event that stays pending; the wait must sleep even while that event
    // is queued, not poll it.
    if (c.pendingDeferredDelete) (new QObject)->deleteLater();
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = CpuSeconds();
    plat::WaitFor(300);
    const double cpu = CpuSeconds() - cpuBefore;
    const double wall = clock.elapsed() / 1000.0;
    EXPECT_GE(wall, 0.29) << c.name;
    // The ratio must stay below 20% CPU over the wait: 0.3 s of wall time with 0.06 s of CPU gives
    // exactly 0.2, which fails.
    EXPECT_LT(cpu / wall, 0.2) << c.name;
  }
}

TEST_F(Pump, TimeScaleShortensWaits) {
  const struct {
    double scale;
    int ms, expected;
  } cases[] = {{1.0, 1000, 1000}, {0.01, 10000, 100}, {0.001, 1, 1}, {0.5, 3, 2},
               {0.1, 0, 0},       {2.0, 5, 10},       {1.0, -1, -1}};
  // Rounding is shown by the cases: 3 × 0.5 = 1.5 gives 2, and 1 × 0.001 gives 1, so a positive
  // wait never drops to 0. Zero stays 0, and -1 passes through unchanged.
  for (const auto& c : cases) {
    plat::SetTimeScale(c.scale);
    EXPECT_EQ(plat::ScaledMs(c.ms), c.expected) << c.scale << " " << c.ms;
  }
  // At this scale 2000 ms becomes 100 ms, hence the 99 to 600 ms window below.
  plat::SetTimeScale(0.05);
  EXPECT_DOUBLE_EQ(plat::TimeScale(), 0.05);
  QElapsedTimer clock;
  clock.start();
  plat::WaitFor(2000);
  EXPECT_GE(clock.elapsed(), 99);
  EXPECT_LT(clock.elapsed(), 600);
}

TEST_F(Pump, ClocksAdvanceWithRealTime) {
  const std::uint32_t tick = plat::GetTickCount();
  const std::int64_t counter = plat::PerformanceCounter();
  plat::WaitFor(30);
  const std::uint32_t ticks = plat::GetTickCount() - tick;  // modulo 2^32
  EXPECT_GE(ticks, 29u);
  EXPECT_LT(ticks, 500u);
  // Dividing the counter difference by the counts per second gives seconds.
  const double seconds = double(plat::PerformanceCounter() - counter) / plat::PerformanceFrequency();
  EXPECT_GE(seconds, 0.029);
  EXPECT_LT(seconds, 0.5);
}

// An object whose event handler throws.
class Thrower : public QObject {
 public:
  // Throws only for QEvent::User, so ordinary events still reach QObject.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw plat::Exception("Cannot open file");
    return QObject::event(e);
  }
};

TEST_F(Pump, ExceptionsFromEventHandlersAreShownNotPropagated) {
  plat::ScriptedDialogs dialogs;
  // The title becomes the caption of the message box that shows the exception.
  plat::SetApplicationTitle("ZOLT Administration");
  Thrower thrower;
  QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
  // ProcessMessages catches the exception and turns it into exactly one box with an OK button and
  // the exception's text.
  EXPECT_NO_THROW(plat::ProcessMessages());
  ASSERT_EQ(dialogs.Records().size(), 1u);
  const auto& box = dialogs.Records().front();
  EXPECT_EQ(box.caption, "ZOLT Administration");
  EXPECT_EQ(box.text, "Cannot open file");
  EXPECT_EQ(box.buttons, QStringList{"OK"});
}

}  // namespace
