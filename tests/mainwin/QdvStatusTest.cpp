// The QDV Status page: its list follows the queue, a chosen line fills the
// number to release, Remove withdraws exactly the chosen call or message
// whatever the controller releases meanwhile, and Clear empties the log.
#include <gtest/gtest.h>

#include "device/link/Comm_qdv.h"
#include "emulator/QdvHandsets.h"
#include "tests/mainwin/MainWindowFixture.h"

using namespace mainwintest;

namespace {

// The QDV queue is reset and Memo1 emptied before and after each test. CheckTimer is enabled so
// queued messages move on while the tests wait.
class QdvStatusTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    ResetQdv();
    Form1->Memo1->Clear();
    CheckTimer->SetEnabled(true);
  }
  void TearDown() override {
    ResetQdv();
    Form1->Memo1->Clear();
    MainWindowFixture::TearDown();
  }

  zemu::QdvHandsets& Handsets() { return *Model.Qdv(); }
  QStringList ListLines() const { return Form1->ListBox5->Items().ToStringList(); }
  QStringList MemoLines() const {
    QStringList out;
    for (int i = 0; i < Form1->Memo1->Lines().Count(); ++i) out << Form1->Memo1->Lines().Strings(i);
    return out;
  }
  // Queues messages to these numbers and lets them reach their last parts.
  void Deliver(std::initializer_list<const char*> locals) {
    for (const char* l : locals) ASSERT_EQ(QueueQdvMessage(1, l, "Hello"), TQdvQueued::Queued);
    FillFreeQdvSlots();
    ASSERT_TRUE(plat::WaitUntil(
        [&] {
          for (const char* l : locals)
            if (Handsets().Of(l).received.size() < 2) return false;
          return Emu->UnsolicitedQueued() == 0 && Emu->CurrentPhase() == zemu::Emulator::Phase::Idle;
        },
        20000));
    plat::WaitUntil([] { return false; }, 200);  // the last acceptance and its end of exchange
  }
  // The match includes "Local No.: " and a trailing blank, so "201" cannot match a line for
  // "2010". ListBox5Click is run as a click would run it, since it is what fills Edit4.
  void Choose(const QString& local) {
    for (int i = 0; i < Form1->ListBox5->Count(); ++i)
      if (Form1->ListBox5->Items().Strings(i).contains(QStringLiteral("Local No.: ") + local + QLatin1Char(' '))) {
        Form1->ListBox5->SetItemIndex(i);
        Form1->ListBox5Click();
        return;
      }
    FAIL() << "no line for " << local.toStdString();
  }
};

TEST_F(QdvStatusTest, TheListFollowsTheQueueAndAChosenLineFillsTheNumber) {
  ASSERT_EQ(QueueQdvMessage(1, "0201", "x"), TQdvQueued::Queued);
  ASSERT_EQ(ListLines().size(), 1);
  EXPECT_TRUE(ListLines()[0].startsWith("User: Local No.: 0201 State: Initializing Call Started: "));
  Choose("0201");
  // The queued message's line shows "0201", but Edit4 gets "201" without the leading zero.
  EXPECT_EQ(Form1->Edit4->Text(), "201");
  Form1->Memo1->Lines().Add("a line");
  // Button15 empties the log in Memo1.
  Form1->Button15Click();
  EXPECT_TRUE(MemoLines().isEmpty());
}

TEST_F(QdvStatusTest, APageCallLineFillsItsOwnNumberAndRemoveReleasesThatCall) {
  // Edit4 is set beforehand to show that the page call's line replaces it with its own "0202",
  // keeping the zero.
  Form1->Edit4->SetText("999");
  ASSERT_EQ(StartQdvCall(1, "0202", "AB", ""), 0);
  Choose("0202");
  EXPECT_EQ(Form1->Edit4->Text(), "0202");
  Dialogs().AnswerResult(mrYes);
  Form1->Button10Click();
  EXPECT_TRUE(ListLines().isEmpty());
  EXPECT_EQ(Handsets().Of("0202").releases, 1);
  EXPECT_EQ(MemoLines(), QStringList{"Cancelled by user"});
}

// The cases run in order on one message. A refused or silent release leaves the line, the queue
// entry and the log unchanged, and only the accepted one removes all three. Each attempt sends a
// release, so 201 sees three in total.
TEST_F(QdvStatusTest, RemoveAcceptedRefusedAndSilent) {
  struct Case {
    const char* name;
    zemu::Answer answer;
    bool removed;
  };
  const Case cases[] = {
      {"refused", zemu::Answer::RejectWith(3), false},
      {"silent", zemu::Answer::Silent(), false},
      {"accepted", zemu::Answer::AcceptOnly(), true},
  };
  Deliver({"201"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handsets().SetReleaseAnswer(c.answer);
    Choose("201");
    Dialogs().AnswerResult(mrYes);
    Form1->Button10Click();
    EXPECT_EQ(ListLines().isEmpty(), c.removed);
    EXPECT_EQ(QdvQueue[0] == nullptr, c.removed);
    EXPECT_EQ(MemoLines().contains("Cancelled by user"), c.removed);
  }
  EXPECT_EQ(Handsets().Of("201").releases, 3);
  // After the accepted release the slot is free again, with a zero creation time.
  EXPECT_TRUE(QdvSlot(1)->FCreated.IsZero());
}

TEST_F(QdvStatusTest, NoAnswerNoChosenLineOrNoReleaseKeepEverything) {
  Deliver({"201"});
  // With no line chosen, Button10 asks nothing at all. With No answered, no release is sent.
  Form1->ListBox5->SetItemIndex(-1);
  Form1->Button10Click();
  EXPECT_TRUE(Dialogs().Records().empty());
  Choose("201");
  Dialogs().AnswerResult(mrNo);
  Form1->Button10Click();
  EXPECT_EQ(ListLines().size(), 1);
  EXPECT_EQ(Handsets().Of("201").releases, 0);
}

TEST_F(QdvStatusTest, AReleaseDuringTheQuestionLeavesNothingToRemove) {
  Deliver({"201"});
  Choose("201");
  // AnswerRunning runs the lambda while the question is open. The handset releases itself and the
  // test waits for the list to empty, so after Yes, Remove finds the call gone and must not
  // release it again.
  Dialogs().AnswerRunning([&] {
    Handsets().SendRelease("201", 0);
    plat::WaitUntil([&] { return ListLines().isEmpty(); }, 20000);
  });
  Form1->Button10Click();
  EXPECT_TRUE(ListLines().isEmpty());
  EXPECT_EQ(Handsets().Of("201").releases, 0);
}

TEST_F(QdvStatusTest, AReleaseDuringTheWaitRemovesOnlyTheChosenLine) {
  Deliver({"201", "202"});
  Choose("202");
  Handsets().SendRelease("201", 0);  // comes at the next poll, inside Remove's wait
  Dialogs().AnswerResult(mrYes);
  Form1->Button10Click();
  // On a loaded machine the release may come just after the wait: the end
  // state is the same either way.
  plat::WaitUntil([&] { return ListLines().isEmpty() && MemoLines().size() >= 2; }, 20000);
  EXPECT_TRUE(ListLines().isEmpty());
  EXPECT_EQ(Handsets().Of("202").releases, 1);
  EXPECT_EQ(Handsets().Of("201").releases, 0);
  // Neither message is left in the queue. The memo holds one normal-release line for 201 and one
  // cancel line for 202.
  for (const auto& m : QdvQueue) EXPECT_FALSE(m);
  const QStringList memo = MemoLines();
  ASSERT_EQ(memo.size(), 2);
  EXPECT_TRUE(memo.filter("QDV Call released Normally,PP released: 201 ").size() == 1) << memo.join('|').toStdString();
  EXPECT_TRUE(memo.contains("Cancelled by user"));
}

}  // namespace
