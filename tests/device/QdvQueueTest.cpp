// The QDV queue over the port's fake mode: the cutting of a text into its
// header and parts, the list and log lines, the slot sent at a bare ACK, the
// reactions to the controller's QDV frames with promotion, and removal.
#include <QDateTime>
#include <vector>

#include "device/link/Comm_qdv.h"
#include "emulator/Wire.h"
#include "tests/device/LinkFixture.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/RecordingEvents.h"

using linktest::Frm;

namespace {

// Turns a spaced hex string, as the Frm steps write it, into raw bytes.
QByteArray Hex(const char* text) { return zemu::FromHex(QString::fromLatin1(text)); }


// Copies only the first FLength bytes of the frame buffer, because the bytes after them are not
// part of the message.
QByteArray Wire(const TMsg& m) { return QByteArray(reinterpret_cast<const char*>(m.FFrame.data()), m.FLength); }

// The text part frame as the controller must see it.
QByteArray Part(std::uint8_t position, const QByteArray& local, const QByteArray& piece) {
  // The payload is the position byte, the local number, a NUL, the piece of text and two NULs,
  // framed by EncodeFrame with 0 as its first argument.
  zemu::Frame f;
  f.cls = 0x21;
  f.cmd = 0x21;
  f.data = QByteArray(1, static_cast<char>(position)) + local + QByteArray(1, '\0') + piece + QByteArray(2, '\0');
  return zemu::EncodeFrame(0, f);
}

// Cycles through A–Z, so for example n = 28 ends in "…YZAB", and cut parts can be told apart.
QString Letters(int n) {
  QString s;
  for (int i = 0; i < n; ++i) s += QChar('A' + i % 26);
  return s;
}

// All timestamps fall in one fixed month, so only the day and the time of day vary between tests.
QDateTime At(int day, int h, int m, int s) { return QDateTime(QDate(2026, 3, day), QTime(h, m, s)); }

class QdvQueueTest : public linktest::LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    InstallRxConsumers();
    ResetQdv();
    // The clock starts at 12:00:00, which is why every release line below reads "Started
    // 12:00:00".
    SetClock(At(4, 12, 0, 0));
  }
  void TearDown() override {
    ResetQdv();
    // The clock lambda captures this, so it is cleared before the base teardown runs.
    FEvents.clock = nullptr;
    LinkFixture::TearDown();
  }
  void SetClock(const QDateTime& now) {
    FNow = now;
    // The lambda reads FNow on each call, so a later SetClock changes every time stamp recorded
    // after it.
    FEvents.clock = [this] { return FNow; };
  }
  QStringList Memo() const { return FEvents.qdvStatusLines; }
  QStringList ListTexts() const {
    QStringList out;
    for (const auto& l : QdvStatusLines()) out << l.Text;
    return out;
  }
  // Returns -1 for a free slot, whose FCreated is zero, so free and occupied slots compare
  // differently.
  std::int64_t SlotDestination(int n) { return QdvSlot(n)->FCreated.IsZero() ? -1 : QdvSlot(n)->FDestination; }

  QDateTime FNow;
  // A fixed locale keeps the formatted start times in the list lines the same on every machine.
  const TScopedLocale FLocale{QLocale(QLocale::German, QLocale::Germany)};
  testsupport::TRecordingEvents FEvents;
};

// ---------------------------------------------------------------------------
// Cutting

TEST_F(QdvQueueTest, TextsAreCutIntoHeaderAndPartsOf36Characters) {
  struct Case {
    int length;
    std::vector<std::uint8_t> positions;
  };
  // Parts hold 36 characters each, so the part count is length / 36 rounded up: 73 gives 3 and 252
  // gives 7. An empty text has only a header, and a single part uses position 0x00.
  const Case cases[] = {
      {0, {}},
      {1, {0x00}},
      {36, {0x00}},
      {37, {0x50, 0x28}},
      {72, {0x50, 0x28}},
      {73, {0x50, 0x78, 0x28}},
      {108, {0x50, 0x78, 0x28}},
      {252, {0x50, 0x78, 0x78, 0x78, 0x78, 0x78, 0x28}},
  };
  const QByteArray header = Hex(
      "00 21 20 26 81 32 30 31 00 4E 45 57 20 20 20 20 20 20 20 20 20 4D 45 53 53 41 47 45 20 20 20 20 20 "
      "3C 45 4E 54 45 52 3E 00 00 10 1E 22");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // Resetting for each case makes the message land in QdvQueue[0] every time.
    ResetQdv();
    const QString text = Letters(c.length);
    ASSERT_EQ(QueueQdvMessage(1, QStringLiteral("201"), text), TQdvQueued::Queued);
    const auto m = QdvQueue[0];
    ASSERT_TRUE(m);
    // The header frame is the same whatever the text's length.
    EXPECT_EQ(zemu::Hex(Wire(m->FParts[0])), zemu::Hex(header));
    ASSERT_EQ(m->FPartCount, static_cast<int>(c.positions.size()));
    for (int k = 1; k <= m->FPartCount; ++k)
      EXPECT_EQ(zemu::Hex(Wire(m->FParts[k])),
                zemu::Hex(Part(c.positions[k - 1], "201", text.mid((k - 1) * 36, 36).toLatin1())))
          << "part " << k;
    // Part entries after the last used one, up to index 7, keep length 0.
    for (int k = m->FPartCount + 1; k < 8; ++k) EXPECT_EQ(m->FParts[k].FLength, 0);
    EXPECT_EQ(m->FDestination, 201);
    EXPECT_EQ(m->FCurrentPart, 0);
    EXPECT_FALSE(m->FSendPending);
  }
}

TEST_F(QdvQueueTest, FramesOfTheControllersDocumentation) {
  ASSERT_EQ(QueueQdvMessage(1, "201", "Hello"), TQdvQueued::Queued);
  EXPECT_EQ(zemu::Hex(Wire(QdvQueue[0]->FParts[1])), "00 21 21 0C 00 32 30 31 00 48 65 6C 6C 6F 00 00 10 1E D5");
  ASSERT_EQ(QueueQdvMessage(1, "201", QString(36, 'A') + "B"), TQdvQueued::Queued);
  EXPECT_EQ(zemu::Hex(Wire(QdvQueue[1]->FParts[2])), "00 21 21 08 28 32 30 31 00 42 00 00 10 1E 47");
  // Checks only the last byte of part 1 of the second message.
  EXPECT_EQ(QdvQueue[1]->FParts[1].FFrame[QdvQueue[1]->FParts[1].FLength - 1], 0x74);
}

TEST_F(QdvQueueTest, RefusalsQueueNothing) {
  // 253 characters is one more than the seven parts that 252 characters fill.
  EXPECT_EQ(QueueQdvMessage(1, "201", Letters(253)), TQdvQueued::TextTooLong);
  EXPECT_EQ(QueueQdvMessage(128, "201", "x"), TQdvQueued::BadCode);
  EXPECT_EQ(QueueQdvMessage(-1, "201", "x"), TQdvQueued::BadCode);
  // An empty string, a non-digit, a leading space and a number of 19 digits are all refused.
  for (const char* bad : {"", "20A", " 201", "1234567890123456789"})
    EXPECT_EQ(QueueQdvMessage(1, bad, "x"), TQdvQueued::BadLocalNo) << bad;
  EXPECT_FALSE(QdvQueue[0]);
  EXPECT_TRUE(QdvStatusLines().empty());
  EXPECT_TRUE(Memo().isEmpty());
}

TEST_F(QdvQueueTest, EachMessageIsListedAndA129thIsReported) {
  // Local numbers 100 + i put 227 at index 127, the queue's last index.
  for (int i = 0; i < QdvQueueSize; ++i) ASSERT_EQ(QueueQdvMessage(3, QString::number(100 + i), "x"), TQdvQueued::Queued);
  EXPECT_EQ(ListTexts().value(0), "User: Local No.: 100 State: Initializing Call Started: 04.03.26 12:00:00");
  // A full queue reports to the memo but adds no list line.
  EXPECT_EQ(QueueQdvMessage(3, "999", "x"), TQdvQueued::QueueFull);
  EXPECT_EQ(static_cast<int>(QdvStatusLines().size()), QdvQueueSize);
  EXPECT_EQ(Memo(), QStringList{"The QDV queue is full, the message was not queued for PP No. 999"});
  EXPECT_EQ(QdvQueue[127]->FDestination, 227);
}

TEST_F(QdvQueueTest, SeveralMessagesToOneNumberMayBeQueued) {
  ASSERT_EQ(QueueQdvMessage(1, "201", "a"), TQdvQueued::Queued);
  ASSERT_EQ(QueueQdvMessage(1, "201", "b"), TQdvQueued::Queued);
  EXPECT_TRUE(QdvQueue[1]);
  EXPECT_TRUE(QdvQueued(201));
  EXPECT_FALSE(QdvQueued(202));
}

// ---------------------------------------------------------------------------
// The slot sent at a bare ACK

TEST_F(QdvQueueTest, SlotChoiceByDateAndTime) {
  struct Case {
    const char* name;
    std::array<bool, 3> pending;
    std::array<QDateTime, 3> lastSent;
    int expected;  // 0: none
  };
  // Among pending slots, the one with the earliest FLastSent is chosen, and ties go to the lower
  // slot number. Dates count too: in "earlier day, later time", slot 2 at day 4 23:00 beats slot 3
  // at day 5 00:30.
  const Case cases[] = {
      {"none pending", {false, false, false}, {At(4, 9, 0, 0), At(4, 9, 0, 0), At(4, 9, 0, 0)}, 0},
      {"slots 1 and 3 pending, 3 earlier", {true, false, true}, {At(4, 10, 0, 0), At(4, 8, 0, 0), At(4, 9, 0, 0)}, 3},
      {"slots 1 and 3 pending, equal", {true, false, true}, {At(4, 9, 0, 0), At(4, 8, 0, 0), At(4, 9, 0, 0)}, 1},
      {"equal times, 2 and 3", {false, true, true}, {At(4, 9, 0, 0), At(4, 9, 0, 0), At(4, 9, 0, 0)}, 2},
      {"across midnight", {true, true, false}, {At(5, 0, 0, 10), At(4, 23, 59, 50), At(4, 0, 0, 0)}, 2},
      {"earlier day, later time", {true, true, true}, {At(5, 1, 0, 0), At(4, 23, 0, 0), At(5, 0, 30, 0)}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int n = 1; n <= 3; ++n) {
      QdvSlot(n) = std::make_shared<TQdv_Msg>();
      QdvSlot(n)->FSendPending = c.pending[n - 1];
      QdvSlot(n)->FLastSent = QdvStamp(c.lastSent[n - 1]);
    }
    // Returns nullptr when no slot is pending.
    TQdv_Msg* chosen = QdvSlotToSend();
    EXPECT_EQ(chosen, c.expected ? QdvSlot(c.expected).get() : nullptr);
  }
}

// ---------------------------------------------------------------------------
// The controller's frames

class QdvFlowTest : public QdvQueueTest {
 protected:
  void QueueAndFill(const std::vector<const char*>& locals) {
    // 40 letters give each message two parts.
    for (const char* l : locals) ASSERT_EQ(QueueQdvMessage(2, l, Letters(40)), TQdvQueued::Queued);
    FillFreeQdvSlots();
  }
  // Feeds a controller frame and then drains whatever the link wrote in reply.
  void Controller(const QByteArray& frame) {
    Feed(frame);
    Written();
  }
  void Release(const char* local, int type) {
    // A release frame carries the local number, a NUL and the release type byte.
    Controller(Frm(5, 0x21, 0x26, QByteArray(local) + QByteArray(1, '\0') + QByteArray(1, static_cast<char>(type))));
  }
};

TEST_F(QdvFlowTest, FillPutsOneMessagePerDestinationIntoTheFreeSlots) {
  // The second message to 201 gets no slot while 201 is in slot 1, and 204 finds all three slots
  // taken.
  QueueAndFill({"201", "201", "202", "203", "204"});
  EXPECT_EQ(SlotDestination(1), 201);
  EXPECT_EQ(SlotDestination(2), 202);
  EXPECT_EQ(SlotDestination(3), 203);
  // Slots hold the same objects as the queue, not copies.
  EXPECT_EQ(QdvSlot(2), QdvQueue[2]);
  for (int n = 1; n <= 3; ++n) EXPECT_TRUE(QdvSlot(n)->FSendPending);
  EXPECT_FALSE(QdvQueue[1]->FSendPending);
}

TEST_F(QdvFlowTest, ANormalReleasePromotesTheNextMessageAndLogsTheDuration) {
  // Releasing 202 skips the queued second 201, which slot 1 still serves, and promotes 204. The
  // duration is 13:02:03 − 12:00:00 = 01:02:03; a day later, the hours run past 24 to 25:00:01.
  QueueAndFill({"201", "202", "203", "201", "204"});
  const std::uint64_t id202 = QdvSlot(2)->FId;
  SetClock(At(4, 13, 2, 3));
  Release("202", 0);
  EXPECT_EQ(Memo(), QStringList{"QDV Call released Normally,PP released: 202 Time: 01:02:03 Started 12:00:00"});
  EXPECT_FALSE(FindQdvStatusLine(id202));
  EXPECT_FALSE(QdvQueue[1]);
  EXPECT_EQ(SlotDestination(2), 204) << "201 is served by slot 1";
  EXPECT_TRUE(QdvSlot(2)->FSendPending);
  // The next message to a released destination follows it.
  SetClock(At(5, 13, 0, 1));
  Release("201", 0);
  EXPECT_EQ(Memo().value(1), "QDV Call released Normally,PP released: 201 Time: 25:00:01 Started 12:00:00");
  EXPECT_EQ(QdvSlot(1), QdvQueue[3]);
  // Five queued minus two released leaves three lines.
  EXPECT_EQ(QdvStatusLines().size(), 3u);
}

TEST_F(QdvFlowTest, AcknowledgementsAndStepsMoveThePartWithinTheMessage) {
  QueueAndFill({"201"});
  TQdv_Msg& m = *QdvSlot(1);
  ASSERT_EQ(m.FPartCount, 2);
  struct Step {
    QByteArray frame;
    int part;
    bool pending;
  };
  m.FSendPending = false;
  // 0x27 acknowledges and advances the part, and 0x25 steps back with '<' or forward with '>'.
  // "0201" matches 201, so numbers compare by value. Moves past either end, an unknown direction
  // or another number leave the part unchanged and nothing pending.
  const Step steps[] = {
      {Frm(1, 0x21, 0x25, Hex("\"201\" 00 3C")), 0, false},  // '<' at the header
      {Frm(1, 0x21, 0x27, Hex("\"201\" 00")), 1, true},
      {Frm(1, 0x21, 0x27, Hex("\"0201\" 00")), 2, true},
      {Frm(1, 0x21, 0x27, Hex("\"201\" 00")), 2, false},     // at the last part
      {Frm(1, 0x21, 0x25, Hex("\"201\" 00 3E")), 2, false},  // '>' at the last part
      {Frm(1, 0x21, 0x25, Hex("\"201\" 00 3C")), 1, true},
      {Frm(1, 0x21, 0x25, Hex("\"201\" 00 3F")), 1, false},  // no direction
      {Frm(1, 0x21, 0x27, Hex("\"999\" 00")), 1, false},     // another number
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(zemu::Hex(s.frame).toStdString());
    // Pending is cleared before each frame, so a true result can only come from that frame.
    m.FSendPending = false;
    Controller(s.frame);
    EXPECT_EQ(m.FCurrentPart, s.part);
    EXPECT_EQ(m.FSendPending, s.pending);
  }
}

TEST_F(QdvFlowTest, AFailedReleaseSendsThePartAgainAndSaysWhy) {
  QueueAndFill({"201"});
  TQdv_Msg& m = *QdvSlot(1);
  m.FSendPending = false;
  SetClock(At(4, 12, 0, 30));
  // A type-4 release keeps the message in its slot and marks the current part for resending; 30 s
  // passed, so the time reads 00:00:30.
  Release("201", 4);
  EXPECT_TRUE(m.FSendPending);
  EXPECT_EQ(QdvSlot(1)->FDestination, 201);
  EXPECT_EQ(Memo(), QStringList{"QDV Call released PP Busy, PP released: 201 Time: 00:00:30 Started 12:00:00"});
  EXPECT_EQ(QdvStatusLines().size(), 1u);
}

TEST_F(QdvFlowTest, FreeSlotsNeverMatchAFrameForZero) {
  // Free slots have destination zero, yet a release for "0" must not mark them, and it is logged
  // as a page-call release.
  Release("0", 4);
  for (int n = 1; n <= 3; ++n) EXPECT_FALSE(QdvSlot(n)->FSendPending);
  EXPECT_EQ(Memo().size(), 1);  // a page call release without a call
}

TEST_F(QdvFlowTest, RemoveFreesTheSlotAndPromotesOnlyAnotherDestination) {
  // Slots hold 201, 202 and 203, and the queue also holds a second 201 at [3], a second 203 at [4]
  // and 204 at [5].
  QueueAndFill({"201", "202", "203", "201", "203", "204"});
  const std::uint64_t slot3 = QdvSlot(3)->FId;
  // Removing slot 3's message promotes the queued second 203, even though it has the same
  // destination as the removed message.
  RemoveQdv(slot3);
  EXPECT_FALSE(QdvQueue[2]);
  EXPECT_EQ(SlotDestination(3), 203) << "the second message to 203 follows";
  EXPECT_EQ(QdvSlot(3), QdvQueue[4]);
  // A queued message in no slot just leaves the queue.
  RemoveQdv(QdvQueue[3]->FId);
  EXPECT_FALSE(QdvQueue[3]);
  // Unknown ids change nothing.
  RemoveQdv(slot3);
  RemoveQdv(0);
  EXPECT_EQ(SlotDestination(1), 201);
  EXPECT_EQ(SlotDestination(2), 202);
}

TEST_F(QdvFlowTest, ReopeningThePortFreesTheSlotsAndKeepsTheQueue) {
  QueueAndFill({"201", "202"});
  const auto first = QdvQueue[0];
  CloseLink();
  // Reopening the link frees every slot but keeps the queue objects and their list lines.
  OpenLink(QStringLiteral("COM1"));
  for (int n = 1; n <= 3; ++n) EXPECT_TRUE(QdvSlot(n)->FCreated.IsZero());
  EXPECT_EQ(QdvQueue[0], first);
  EXPECT_EQ(QdvStatusLines().size(), 2u);
}

TEST_F(QdvFlowTest, APartsAcceptanceEndsNoWaitOfARequestStillToBeWritten) {
  struct Case {
    bool requestWritten;
    bool acked;
  };
  // A bare ACK that arrives while a request is still unwritten must not end the command or
  // call-setup waits; once the request is written, the same ACK ends both.
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(c.requestWritten);
    Link.CmdAckWait = Link.CallSetupWait = true;
    Link.CmdAcked = Link.CallSetupAcked = false;
    Link.RequestPending = !c.requestWritten;
    Controller(Hex("00 06"));
    EXPECT_EQ(Link.CmdAcked, c.acked);
    EXPECT_EQ(Link.CallSetupAcked, c.acked);
  }
  // Link is shared state, so it is reset to keep later tests unaffected.
  Link = TLinkState{};
}

}  // namespace
