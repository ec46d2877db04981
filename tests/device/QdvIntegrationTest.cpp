// The QDV queue against the emulator's handsets over a real pty: text
// messages travel part by part at the controller's pace, page calls and
// releases end as the controller answers them.
#include <gtest/gtest.h>
#include "tests/support/TimeFactor.h"

#include <QRegularExpression>
#include <memory>

#include "device/link/Comm_qdv.h"
#include "device/link/Comm_unit.h"
#include "emulator/Emulator.h"
#include "emulator/QdvHandsets.h"
#include "platform/Pump.h"
#include "tests/support/RecordingEvents.h"
#include "tests/support/TestScene.h"

namespace {

// Each test gets its own scene, an emulator behind a pty, and handsets that answer QDV requests;
// every other request gets the emulator's default answer.
class QdvOverPty : public ::testing::Test {
 protected:
  // The scene uses this factor directly, and the emulator uses it through Stretched, so link
  // timing and test waits scale together.
  static constexpr double Scale = 0.1;

  void SetUp() override {
    FScene = std::make_unique<testsupport::TTestScene>(Scale, testsupport::SceneFolder::Current);
    ASSERT_TRUE(FScene->Valid());
    // InstallRxConsumers and ResetQdv run before the link opens, and ResetQdv runs again in
    // TearDown, so queue state is bracketed around each test.
    InstallRxConsumers();
    ResetQdv();
    FEmu = std::make_unique<zemu::Emulator>();
    FEmu->SetTimeScale(testsupport::Stretched(Scale));
    FHandsets = std::make_unique<zemu::QdvHandsets>(*FEmu);
    // The handler is installed before OpenLink, so the first request the link sends is already
    // routed by it.
    FEmu->SetRequestHandler([this](const zemu::Unit& u) {
      return zemu::QdvHandsets::IsQdvRequest(u) ? FHandsets->Handle(u) : zemu::DefaultAnswer(u);
    });
    OpenLink(FEmu->SlavePath());
    CheckTimer->SetEnabled(true);
  }
  // The link is closed first because the request handler captures this and uses FHandsets, which
  // are destroyed next.
  void TearDown() override {
    CloseLink();
    FHandsets.reset();
    FEmu.reset();
    ResetQdv();
    FScene.reset();
  }

  // Returns WaitUntil's result, so callers ASSERT on it and a timeout fails the test instead of
  // hanging.
  bool WaitFor(const std::function<bool()>& done, int ms = 20000) { return plat::WaitUntil(done, ms); }
  // Lets the link run for a while (scaled).
  void RunFor(int ms) { plat::WaitUntil([] { return false; }, ms); }
  // The texts a handset has received, one entry per frame: "H:" for the header and "P<position>:"
  // for a part.
  QStringList Received(const char* local) const { return FHandsets->Of(QString::fromLatin1(local)).received; }
  void Queue(const char* local, const QString& text) {
    ASSERT_EQ(QueueQdvMessage(1, QString::fromLatin1(local), text), TQdvQueued::Queued);
  }
  // Tests read results only after this holds: no slot has a send pending, the emulator is idle and
  // no unsolicited frame is queued, so nothing is read in the middle of an exchange.
  bool Idle() {
    for (int n = 1; n <= 3; ++n)
      if (QdvSlot(n)->FSendPending) return false;
    return FEmu->CurrentPhase() == zemu::Emulator::Phase::Idle && FEmu->UnsolicitedQueued() == 0;
  }

  testsupport::TRecordingEvents FEvents;
  std::unique_ptr<testsupport::TTestScene> FScene;
  std::unique_ptr<zemu::Emulator> FEmu;
  std::unique_ptr<zemu::QdvHandsets> FHandsets;
};

// Exactly one part's worth of text, so A36 + "B" + local gives a header, one full part and a short
// last part.
const QString A36(36, 'A');

// Four messages to four numbers and three slots: 204 is queued but gets no slot until one is
// freed.
TEST_F(QdvOverPty, FourMessagesTravelInThreeSlotsAndTheFourthFollowsARelease) {
  for (const char* local : {"201", "202", "203", "204"}) Queue(local, A36 + "B" + local);
  FillFreeQdvSlots();
  const QStringList full = {"H:1", "P50:" + A36, "P28:B"};
  ASSERT_TRUE(WaitFor([&] { return Received("201").size() == 3 && Received("202").size() == 3 &&
                                   Received("203").size() == 3 && Idle(); }));
  EXPECT_EQ(Received("202"), (QStringList{"H:1", "P50:" + A36, "P28:B202"}));
  EXPECT_TRUE(Received("204").isEmpty());
  // The wait gives a stray extra send time to arrive, so the size check below is meaningful.
  RunFor(300);
  EXPECT_EQ(Received("201").size(), 3) << "nothing is sent after the last part";
  FHandsets->SendRelease("202", 0);
  ASSERT_TRUE(WaitFor([&] { return Received("204").size() == 3 && Idle(); }));
  EXPECT_EQ(Received("204"), (QStringList{"H:1", "P50:" + A36, "P28:B204"}));
  EXPECT_EQ(QdvSlot(2)->FDestination, 204);
  ASSERT_EQ(FEvents.qdvStatusLines.size(), 1);
  EXPECT_TRUE(FEvents.qdvStatusLines[0].startsWith("QDV Call released Normally,PP released: 202 Time: "));
  // Three lines are left, for 201, 203 and 204, because the released 202 drops out of the list.
  EXPECT_EQ(QdvStatusLines().size(), 3u);
}

TEST_F(QdvOverPty, EachPartWaitsForItsAcknowledgementAndStepsAtTheEndsChangeNothing) {
  // With auto-acknowledge off, the link sends the next part only when the test acknowledges, so
  // each step can be checked.
  FHandsets->SetAutoAcknowledge(false);
  Queue("201", A36 + "B");
  FillFreeQdvSlots();
  ASSERT_TRUE(WaitFor([&] { return Received("201").size() == 1 && Idle(); }));
  FHandsets->SendStep("201", '<');
  RunFor(500);
  EXPECT_EQ(Received("201"), QStringList{"H:1"}) << "'<' at the header sends nothing";
  FHandsets->SendAcknowledge("201");
  ASSERT_TRUE(WaitFor([&] { return Received("201").size() == 2 && Idle(); }));
  FHandsets->SendAcknowledge("201");
  ASSERT_TRUE(WaitFor([&] { return Received("201").size() == 3 && Idle(); }));
  FHandsets->SendStep("201", '>');
  RunFor(500);
  EXPECT_EQ(Received("201").size(), 3) << "'>' at the last part sends nothing";
  FHandsets->SendRelease("201", 4);
  ASSERT_TRUE(WaitFor([&] { return Received("201").size() == 4 && Idle(); }));
  EXPECT_EQ(Received("201"), (QStringList{"H:1", "P50:" + A36, "P28:B", "P28:B"})) << "a type-04 release resends";
  EXPECT_TRUE(FEvents.qdvStatusLines.value(0).startsWith("QDV Call released PP Busy, PP released: 201 Time: "));
}

TEST_F(QdvOverPty, PageCallAcceptedTimedOutAndDuplicate) {
  // StartQdvCall returns 0 when the call is accepted or is a duplicate, and 1 when the controller
  // stays silent.
  EXPECT_EQ(StartQdvCall(1, "201", "ABCD", ""), 0);
  ASSERT_EQ(FHandsets->Requests().size(), 1u);
  EXPECT_EQ(zemu::Hex(FHandsets->Requests()[0]), "01 32 30 31 00 41 42 43 44 00 00");
  ASSERT_EQ(QdvStatusLines().size(), 1u);
  EXPECT_EQ(QdvStatusLines()[0].Kind, TQdvLineKind::PageCall);
  EXPECT_TRUE(QdvStatusLines()[0].Text.startsWith("User: Local No.: 201 State: Initializing Call Started: "));

  EXPECT_EQ(StartQdvCall(1, "201", "ABCD", ""), 0);
  EXPECT_EQ(FHandsets->Requests().size(), 1u) << "a duplicate sends nothing";
  EXPECT_EQ(FEvents.qdvStatusLines, QStringList{"PP No. 201 is all ready occupied."});

  // A silent page-call answer makes StartQdvCall time out, but the call still gets its own list
  // line.
  FHandsets->SetPageCallAnswer(zemu::Answer::Silent());
  EXPECT_EQ(StartQdvCall(16, "202", "AB", "7"), 1);
  EXPECT_EQ(zemu::Hex(FHandsets->Requests().back()), "10 32 30 32 00 41 42 00 37 00");
  EXPECT_EQ(QdvStatusLines().size(), 2u) << "a call that timed out stays listed";
  EXPECT_EQ(FEvents.qdvStatusLines.value(1), "The ZOLT did not accept the page call to PP No. 202");

  // The controller's release ends the call and its line.
  FEmu->SetSilent(false);
  FHandsets->SendRelease("201", 0);
  // The release of 201 removes its line, leaving only 202's.
  ASSERT_TRUE(WaitFor([&] { return QdvStatusLines().size() == 1u; }));
  EXPECT_EQ(QdvStatusLines()[0].LocalNo, "202");
  // The call lasted as long as this test ran on the clock, which a slow machine stretches.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^QDV Call released Normally, PP released: Time: \\d\\d:[0-5]\\d:[0-5]\\d"))
                  .match(FEvents.qdvStatusLines.value(2))
                  .hasMatch())
      << FEvents.qdvStatusLines.value(2).toStdString();
}

TEST_F(QdvOverPty, ReleaseAcceptedRefusedAndSilent) {
  struct Case {
    const char* name;
    zemu::Answer answer;
    int expected;
  };
  // Each answer kind maps to ReleaseQdv's result: 1 when accepted, and -1 when refused or
  // unanswered.
  const Case cases[] = {
      {"accepted", zemu::Answer::AcceptOnly(), 1},
      {"refused", zemu::Answer::RejectWith(3), -1},
      {"silent", zemu::Answer::Silent(), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FHandsets->SetReleaseAnswer(c.answer);
    // Whatever the answer, exactly one request is sent for each release, always with the same
    // bytes.
    const std::size_t before = FHandsets->Requests().size();
    EXPECT_EQ(ReleaseQdv(0, "201"), c.expected);
    ASSERT_EQ(FHandsets->Requests().size(), before + 1);
    EXPECT_EQ(zemu::Hex(FHandsets->Requests().back()), "32 30 31 00 00");
  }
}

}  // namespace
