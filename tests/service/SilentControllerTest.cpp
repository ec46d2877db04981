// A connected controller that stops answering the keep-alive polls: the user
// is told once what to do, again only after the controller answered in
// between, and not while the controller is silent by design (a restart the
// program asked for).
#include <gtest/gtest.h>

#include "device/link/Comm_unit.h"
#include "tests/mainwin/MainWindowFixture.h"

using namespace mainwintest;

namespace {

const QString SilentText = QStringLiteral("The ZOLT does not answer. Switch the ZOLT off and on again.");

class SilentControllerTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(ConnectAs(zemu::DeviceKind::Solo));
    Dialogs().ClearRecords();
  }
  void TearDown() override {
    plat::ResetTerminated();
    MainWindowFixture::TearDown();
  }

  // The keep-alive has polled Count more times (the emulator reads polls
  // also while it is silent).
  bool PolledAgain(std::size_t Count) {
    const std::size_t before = Emu->CountOf(zemu::UnitKind::Poll);
    return plat::WaitUntil([&] { return Emu->CountOf(zemu::UnitKind::Poll) >= before + Count; }, 100000);
  }

  bool MessageShown(qsizetype Count) {
    return plat::WaitUntil([&] { return MessageTexts().size() >= Count; }, 100000);
  }
};

TEST_F(SilentControllerTest, TheUserIsToldOnceUntilTheControllerAnswersAgain) {
  Emu->SetSilent(true);
  ASSERT_TRUE(MessageShown(1));
  EXPECT_EQ(MessageTexts(), QStringList{SilentText});
  // More than a reply time of unanswered polls: no second notice.
  ASSERT_TRUE(PolledAgain(6));
  EXPECT_EQ(MessageTexts().size(), 1);
  // It answers again, then falls silent once more.
  Emu->SetSilent(false);
  ASSERT_TRUE(PolledAgain(2));
  EXPECT_EQ(MessageTexts().size(), 1);
  Emu->SetSilent(true);
  ASSERT_TRUE(MessageShown(2));
  EXPECT_EQ(MessageTexts(), (QStringList{SilentText, SilentText}));
  EXPECT_FALSE(plat::Terminated());
}

TEST_F(SilentControllerTest, ARestartTheProgramAskedForIsNoSilenceToTell) {
  // The program asked for a restart that the controller never announces:
  // the polls go unanswered for the whole restart deadline.
  Link.RestartExpected = true;
  Emu->SetSilent(true);
  const std::size_t before = Emu->CountOf(zemu::UnitKind::Poll);
  ASSERT_TRUE(MessageShown(1));
  EXPECT_EQ(MessageTexts(), QStringList{DesignedDeviceText(TDeviceText::lblRestartTimedOut)});
  // Polls went out for longer than a reply time (one each 2 s).
  EXPECT_GT(Emu->CountOf(zemu::UnitKind::Poll), before + 5);
}

}  // namespace
