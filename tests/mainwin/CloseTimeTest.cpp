// How long Exit takes when the controller is gone or silent: the close
// sequence's requests end at once on a port that went away, and within
// their deadlines when the controller only stays silent.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "tests/mainwin/MainWindowFixture.h"

using namespace mainwintest;

namespace {

// Real time: a request that waited out its 10 s would show.
class CloseWithThePortGone : public MainWindowFixture {
 protected:
  CloseWithThePortGone() { Scale = 1.0; }
};

// A tenth of the real time (stretched by the suite's factor): the reply
// deadlines are 1 s, the kill timer's 1.2 s.
class CloseWithASilentController : public MainWindowFixture {
 protected:
  CloseWithASilentController() { Scale = 0.1; }
};

}  // namespace

TEST_F(CloseWithThePortGone, ExitEndsTheProgramWithinTwoSeconds) {
  ConnectWindow();
  ASSERT_FALSE(plat::Terminated());
  ASSERT_TRUE(Form1->WorkingState()) << MessageTexts().join('|').toStdString();
  Emu.reset();  // the controller's end of the cable is gone
  plat::WaitFor(100);
  QElapsedTimer clock;
  clock.start();
  Form1->Exit1Click();
  plat::WaitUntil([&] { return plat::Terminated() || ProcessEnds > 0; }, 5000);
  const qint64 took = clock.elapsed();
  EXPECT_TRUE(plat::Terminated());
  EXPECT_LT(took, 2000) << "Exit took " << took << " ms on a lost port";
  EXPECT_EQ(ProcessEnds, 0) << "the program ended on its own, not by the kill timer";
}

TEST_F(CloseWithASilentController, TheCloseSequenceEndsWithinItsDeadlines) {
  ConnectWindow();
  ASSERT_FALSE(plat::Terminated());
  ASSERT_TRUE(Form1->WorkingState()) << MessageTexts().join('|').toStdString();
  Emu->SetSilent(true);
  QElapsedTimer clock;
  clock.start();
  // The process ends where the kill timer ends it (here it is only counted,
  // and the close sequence goes on) or where the close sequence has ended.
  qint64 killedAt = -1;
  EndProcessNow = [&] {
    ++ProcessEnds;
    if (killedAt < 0) killedAt = clock.elapsed();
  };
  Form1->Exit1Click();
  plat::WaitUntil([&] { return plat::Terminated() || ProcessEnds > 0; }, 10000);
  const qint64 took = killedAt >= 0 ? killedAt : clock.elapsed();
  EXPECT_TRUE(plat::Terminated() || ProcessEnds > 0) << "the close sequence did not end";
  // Two unanswered requests of 10 s each, or the kill timer's 12 s, scaled;
  // a second of slack for a loaded machine.
  EXPECT_LT(took, plat::ScaledMs(12000) + 1000) << "the close sequence took " << took << " ms";
}
