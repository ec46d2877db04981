// The serial link over the port's fake mode: opening, timers, senders, waits,
// the receive buffer, conversions, the protocol log, the trace feed and the
// carrier change.
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <thread>
#include "tests/support/TimeFactor.h"

#include "device/events/DeviceTexts.h"
#include "device/link/Comm_exchange.h"
#include "device/link/Comm_internal.h"
#include "device/protocol/STD_Protocol_impl.h"
#include "tests/device/LinkFixture.h"
#include "tests/support/RecordingEvents.h"

using linktest::Bytes;

namespace {

// Uses the fixture unchanged, so the protocol log stays off; NoProtocolLogWithoutLogEnabled relies
// on that to find neither a log file nor trace lines.
class LinkTest : public linktest::LinkFixture {};

class LoggedLinkTest : public linktest::LinkFixture {
 protected:
  // Turns the protocol log on for every test of this fixture; those tests read it back through
  // LogFile() and Trace.lines.
  bool WithLog() const override { return true; }
};

// Runs f from the event loop once the wait has started.
void Soon(std::function<void()> f, int ms = 0) { QTimer::singleShot(ms, f); }

}  // namespace

// ---------------------------------------------------------------------------
// Opening the port

TEST_F(LinkTest, BaudSelectTwoGives9600AndEveryOtherValue19200) {
  // Each select value maps to its expected baud rate: only 2 gives 9600, and out-of-range values
  // such as 3 and -1 fall back to 19200 like 0 and 1.
  const struct {
    int select;
    int baud;
  } cases[] = {{0, 19200}, {1, 19200}, {2, 9600}, {3, 19200}, {-1, 19200}};
  for (const auto& c : cases) {
    // BaudSelect is read when the port opens, so it is set before each OpenLink; opening again
    // inside one test is allowed.
    BaudSelect = c.select;
    OpenLink(QStringLiteral("COM2"));
    EXPECT_EQ(VACom->BaudRate, c.baud) << "BaudSelect " << c.select;
    // The rest of the line setup (8 data bits, no parity, 1 stop bit, CTS flow control, DTR
    // raised, port active) is the same for every select value.
    EXPECT_EQ(VACom->DataBits, 8);
    EXPECT_EQ(VACom->StopBits, 1);
    EXPECT_EQ(VACom->Parity, 'N');
    EXPECT_TRUE(VACom->CtsFlowControl);
    EXPECT_TRUE(VACom->DTR());
    EXPECT_TRUE(VACom->Active());
  }
}

TEST_F(LinkTest, OpeningCreatesDisabledTimersWithTheFixedIntervals) {
  // The fixture has already opened the link, which creates the three timers; the ASSERT keeps the
  // checks below from using a null timer.
  ASSERT_TRUE(CheckTimer && RcvTimer && EnqTimer);
  // OneShotPollGoesOutOnceAfterItsInterval sets the time scale to 1.0 so that EnqTimer's 5 can be
  // checked against a real clock.
  EXPECT_EQ(CheckTimer->Interval(), 2000);
  EXPECT_EQ(RcvTimer->Interval(), 10000);
  EXPECT_EQ(EnqTimer->Interval(), 5);
  EXPECT_FALSE(CheckTimer->Enabled() || RcvTimer->Enabled() || EnqTimer->Enabled());
}

TEST_F(LinkTest, ReopeningResetsModeAndTransactionFlagsAndGivesTheSlotsNewEmptyMessages) {
  // A queued message that still waits to be sent sits in the slot, to show that reopening gives
  // the slot a new message instead of clearing this one.
  auto queued = std::make_shared<TQdv_Msg>();
  queued->FSendPending = true;
  QdvActive2 = queued;
  // Sets every mode and transaction flag, the counters and the link message length, so that each
  // one has to be reset by the open.
  Link.RequestPending = Link.AwaitingReply = Link.EnterCmdMode = Link.CommandMode = Link.CaptureMode = true;
  Link.RawAckWait = Link.RawAckMode = Link.BulkMode = Link.BulkRead = Link.DialerMode = Link.CmdLinesOff = Link.EnqAfterSend = true;
  Link.RestartSeen = true;
  Link.RestartExpected = true;
  Link.TxSeq = 5;
  Link.RcvCount = 7;
  Link.LinkMsg.FLength = 9;

  OpenLink(QStringLiteral("COM1"));

  // RestartExpected is converted with bool() because its type is not plain bool (setting it starts
  // a deadline), and a braced list needs one element type.
  for (bool flag : {Link.RequestPending, Link.AwaitingReply, Link.EnterCmdMode, Link.CommandMode, Link.CaptureMode, Link.RawAckWait, Link.RawAckMode,
                    Link.BulkMode, Link.BulkRead, Link.DialerMode, Link.CmdLinesOff, Link.EnqAfterSend, Link.RestartSeen, bool(Link.RestartExpected)})
    EXPECT_FALSE(flag);
  EXPECT_EQ(Link.TxSeq, 0);
  EXPECT_EQ(Link.RcvCount, 0);
  EXPECT_EQ(Link.LinkMsg.FLength, 0);
  // The queue's message is untouched and no longer in the slot.
  EXPECT_TRUE(queued->FSendPending);
  ASSERT_TRUE(QdvActive2);
  EXPECT_NE(QdvActive2, queued);
  // A zero creation time shows the slot holds a newly constructed message.
  EXPECT_TRUE(QdvActive2->FCreated.IsZero());
}

// ---------------------------------------------------------------------------
// Timers

TEST_F(LinkTest, KeepAlivePollsOnlyAfterASilentTick) {
  Feed(Bytes({0x15}));  // some traffic; an incomplete unit, so no reaction
  // Written() drains what the fake port has written so far, so each later check sees only new
  // bytes.
  Written();
  // The first tick after received bytes counts as traffic and sends no poll.
  CheckTimerTimer();
  EXPECT_EQ(Written(), QByteArray()) << "a tick right after received bytes sends no poll";
  // The byte 0x15 began a unit that has not finished, so this tick stays silent as well.
  CheckTimerTimer();
  EXPECT_EQ(Written(), QByteArray()) << "no poll while a unit of the controller is arriving";
  // Its settle time passes: the unfinished unit is dropped.
  ASSERT_TRUE(plat::WaitUntil([] { return !comm::UnitArriving(); }, 4 * UnitSettle));
  CheckTimerTimer();
  // With the line quiet, the tick polls with 05 31, the same bytes SendEnq writes.
  EXPECT_EQ(Written(), Bytes({0x05, 0x31}));
}

// A poll still unanswered at the tick after the one that found it
// unanswered counts as dropped, and the keep-alive polls again; not before
// the system could have handed an answer over, however short the ticks are.
TEST_F(LinkTest, AnUnansweredPollCountsAsDroppedOnlyOnceAnAnswerCouldHaveCome) {
  // On a quiet line the first tick polls at once.
  CheckTimerTimer();
  ASSERT_EQ(Written(), Bytes({0x05, 0x31}));
  CheckTimerTimer();
  // The second tick finds the poll unanswered and the third could count it as dropped, yet too
  // little real time has passed for an answer, so nothing is written.
  CheckTimerTimer();
  EXPECT_EQ(Written(), QByteArray()) << "the answer may still be on its way";
  // sleep_for ignores plat's time scale; this is the real time the system may take to hand an
  // answer over.
  std::this_thread::sleep_for(std::chrono::milliseconds(260));  // the hand-over time, unscaled
  CheckTimerTimer();
  EXPECT_EQ(Written(), Bytes({0x05, 0x31})) << "dropped: polled again";
}

TEST_F(LinkTest, KeepAliveTimerPollsWhileEnabled) {
  // The real timer runs; TakeWritten is called inside the predicate so the poll is seen as soon as
  // it is written.
  CheckTimer->SetEnabled(true);
  EXPECT_TRUE(plat::WaitUntil([&] { return VACom->TakeWritten() == Bytes({0x05, 0x31}); }, 3000));
}

TEST_F(LinkTest, OneShotPollGoesOutOnceAfterItsInterval) {
  // A scale of 1.0 makes the 5 interval real time; elapsed is checked against 4, not 5, to allow
  // for clock rounding.
  plat::SetTimeScale(1.0);
  EnqTimer->SetEnabled(true);
  EXPECT_EQ(Written(), QByteArray());
  QElapsedTimer clock;
  clock.start();
  // The timer disables itself after firing, which is what makes it one-shot.
  ASSERT_TRUE(plat::WaitUntil([&] { return !EnqTimer->Enabled(); }, 1000));
  EXPECT_GE(clock.elapsed(), 4);
  EXPECT_EQ(Written(), Bytes({0x05, 0x31}));
  // Waiting another 20 shows no second poll.
  plat::WaitFor(20);
  EXPECT_EQ(Written(), QByteArray()) << "one-shot";
}

TEST_F(LinkTest, ReplyTimerSetsTimedOut) {
  RcvTimer->SetEnabled(true);
  // The handler is called directly; it marks the reply wait as timed out and stops its own timer.
  RcvTimerTimer();
  EXPECT_TRUE(Link.RcvTimedOut);
  EXPECT_FALSE(RcvTimer->Enabled());
}

TEST_F(LinkTest, ExpectedRestartHasADeadlineAfterWhichTheLinkResumesAndTheUserIsTold) {
  // A tiny scale makes the restart deadline pass well within the 70000 the wait allows.
  plat::SetTimeScale(testsupport::Stretched(0.001));
  Link.RestartExpected = true;
  // The deadline clears RestartExpected by itself; then the link polls again and one dialog
  // mentioning the restart is shown.
  ASSERT_TRUE(plat::WaitUntil([] { return !Link.RestartExpected; }, 70000));
  EXPECT_TRUE(plat::WaitUntil([&] { return Written() == Bytes({0x05, 0x31}); }, 1000));
  ASSERT_EQ(Dialogs().Records().size(), 1u);
  EXPECT_TRUE(Dialogs().Records()[0].text.contains(QStringLiteral("restart")));
}

TEST_F(LinkTest, ClearingTheExpectationStopsItsDeadline) {
  plat::SetTimeScale(testsupport::Stretched(0.001));
  Link.RestartExpected = true;
  // Clearing the flag right after setting it must cancel the deadline it started, so no dialog
  // appears.
  Link.RestartExpected = false;
  plat::WaitFor(100000);  // 100 ms at this scale, past the deadline
  EXPECT_TRUE(Dialogs().Records().empty());
}

// ---------------------------------------------------------------------------
// Senders

TEST_F(LinkTest, SendersWriteTheirControlSequences) {
  // Each sender is a function pointer returning the number of bytes written, 2 for every control
  // sequence.
  const struct {
    const char* name;
    int (*send)();
    QByteArray bytes;
  } cases[] = {
      {"SendEnq", SendEnq, Bytes({0x05, 0x31})},
      {"SendEnq2", SendEnq2, Bytes({0x05, 0x32})},
      {"SendAck0", SendAck0, Bytes({0x00, 0x06})},
      {"SendDataTrunc", SendDataTrunc, Bytes({0x10, 0x1B})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.send(), 2) << c.name;
    EXPECT_EQ(Written(), c.bytes) << c.name;
  }
}

TEST_F(LinkTest, FailedPollShowsCommunicationError) {
  // With writes failing, SendEnq returns -1 and shows one "Communication Error" dialog; SendEnq2
  // also returns -1 but shows nothing.
  VACom->SetFailWrites(true);
  EXPECT_EQ(SendEnq(), -1);
  ASSERT_EQ(Dialogs().Records().size(), 1u);
  EXPECT_EQ(Dialogs().Records()[0].text, QStringLiteral("Communication Error"));
  EXPECT_EQ(SendEnq2(), -1);
  EXPECT_EQ(Dialogs().Records().size(), 1u) << "only the poll reports its failure";
}

TEST_F(LinkTest, SendLineEndsTheLineWithCrAndRefusesWhatDoesNotFit) {
  // DataReceived is set so the test can show that sending a line clears it.
  Link.DataReceived = true;
  // "abc" plus the CR gives 4 bytes.
  EXPECT_EQ(SendLine(QStringLiteral("abc")), 4);
  EXPECT_EQ(Written(), Bytes({0x61, 0x62, 0x63, 0x0D}));
  EXPECT_FALSE(Link.DataReceived);

  // 255 characters plus CR make 256, the longest line accepted; one more character returns
  // SendLineTooLong and writes nothing.
  const QString longest(255, QLatin1Char('x'));
  EXPECT_EQ(SendLine(longest), 256);
  EXPECT_EQ(Written().size(), 256);
  EXPECT_EQ(SendLine(longest + QLatin1Char('x')), SendLineTooLong);
  EXPECT_EQ(Written(), QByteArray());
}

TEST_F(LinkTest, BlockWaitsForTheRawAcknowledgement) {
  const std::uint8_t block[] = {1, 2, 3};
  const struct {
    std::function<void()> answer;
    int result;
    TWaitEnd end;
  } cases[] = {
      {[] { Link.RawAck = true; }, BlockAcked, TWaitEnd::RawAck},
      {[] { Link.RawNak = true; }, BlockNaked, TWaitEnd::RawNak},
      {[] {}, BlockTimedOut, TWaitEnd::TimedOut},
  };
  for (const auto& c : cases) {
    // Soon runs the answer from the event loop while SendBlockWaitAck waits; the empty answer lets
    // the wait time out.
    Soon(c.answer);
    EXPECT_EQ(SendBlockWaitAck(block, 3), c.result);
    EXPECT_EQ(Link.LastWaitEnd, c.end);
    // The block goes out as the raw bytes 1 2 3 in all three endings, and RawAckWait is cleared
    // whatever ended the wait.
    EXPECT_EQ(Written(), Bytes({1, 2, 3}));
    EXPECT_FALSE(Link.RawAckWait);
  }
  VACom->SetFailWrites(true);
  // When the port write fails, the result is BlockWriteFailed.
  EXPECT_EQ(SendBlockWaitAck(block, 3), BlockWriteFailed);
}

// ---------------------------------------------------------------------------
// Waits

namespace {

// A reply frame "as received": seq cls cmd L data 10 1E sum.
void PutReply(std::initializer_list<int> bytes, int len = -1) {
  // Bytes go from ReplyBuf[1] onward; WaitReply puts the length in byte 0 of the caller's buffer.
  int i = 1;
  for (int b : bytes) Link.ReplyBuf[i++] = static_cast<std::uint8_t>(b);
  // A len smaller than the bytes given reports only part of the reply, as if it were still
  // arriving.
  Link.ReplyLen = len < 0 ? static_cast<int>(bytes.size()) : len;
  // ReplyReady is what the reply wait watches.
  Link.ReplyReady = true;
}

}  // namespace

TEST_F(LinkTest, WaitReplyHandsOverACompleteReplyOnlyAndClearsTheTransaction) {
  // The first part (5 of 10 bytes) does not end the wait; the whole reply does.
  Soon([] { PutReply({0x01, 0x24, 0x22, 0x03, 0x31}, 5); });
  // The whole reply comes 20 later; the partial one at 0 (length 5 of 10) must not end the wait.
  Soon([] { PutReply({0x01, 0x24, 0x22, 0x03, 0x31, 0x32, 0x00, 0x10, 0x1E, 0xAC}); }, 20);
  std::array<std::uint8_t, 257> buf{};
  // RcvCount is set so the test can show the wait resets it.
  Link.RcvCount = 3;
  ASSERT_TRUE(WaitReply(buf.data(), static_cast<int>(buf.size())));
  EXPECT_EQ(Link.LastWaitEnd, TWaitEnd::Reply);
  // buf[0] holds the reply length 10 and the bytes follow from buf[1], so buf[2] is the second
  // byte 0x24 and buf[10] the sum 0xAC.
  EXPECT_EQ(buf[0], 10);
  EXPECT_EQ(buf[2], 0x24);
  EXPECT_EQ(buf[10], 0xAC);
  // ReplyLen back at 0 shows the reply has been consumed.
  EXPECT_EQ(Link.ReplyLen, 0);
  EXPECT_FALSE(Link.RequestPending || Link.AwaitingReply);
  EXPECT_EQ(Link.RcvCount, 0);
}

TEST_F(LinkTest, WaitReplyCopiesAtMostSizeBytes) {
  Soon([] { PutReply({0x01, 0x24, 0x22, 0x03, 0x31, 0x32, 0x00, 0x10, 0x1E, 0xAC}); });
  std::array<std::uint8_t, 6> buf{};
  // Size counts buf[0]: with 5, buf[0] still reports the full length 10 but only reply bytes 1 to
  // 4 are copied, ending at 0x03.
  ASSERT_TRUE(WaitReply(buf.data(), 5));
  EXPECT_EQ(buf[0], 10);
  EXPECT_EQ(buf[4], 0x03);
  EXPECT_EQ(buf[5], 0) << "beyond Size";
}

TEST_F(LinkTest, WaitReplyEndings) {
  const struct {
    const char* name;
    std::function<void()> before;  // state before the wait
    std::function<void()> event;   // what happens during it
    bool result;
    TWaitEnd end;
  } cases[] = {
      {"silence", [] {}, [] {}, false, TWaitEnd::TimedOut},
      {"refusal", [] {}, [] { Link.EtbStatusSeen = true; }, false, TWaitEnd::Refused},
      {"command mode", [] {}, [] { Link.CommandMode = true; }, true, TWaitEnd::CommandMode},
      {"page call", [] { Link.CallSetupWait = true; }, [] { Link.CallSetupAcked = true; }, true, TWaitEnd::CallSetup},
      {"raw transfer", [] { Link.RawAckWait = true; Link.RawAck = false; }, [] { Link.RawAck = true; }, true, TWaitEnd::RawAck},
      {"stale raw ack", [] { Link.RawAck = true; }, [] {}, false, TWaitEnd::TimedOut},
      {"log end", [] {}, [] { Link.DiagLogDone = true; }, false, TWaitEnd::DiagLogDone},
  };
  for (const auto& c : cases) {
    // before sets up the state the wait starts from, such as CallSetupWait for a page call or
    // RawAckWait for a raw transfer.
    c.before();
    Soon(c.event);
    std::array<std::uint8_t, 257> buf{};
    // EnterCmdMode is set before every wait to show that each ending clears it.
    Link.EnterCmdMode = true;
    EXPECT_EQ(WaitReply(buf.data(), 257), c.result) << c.name;
    EXPECT_EQ(Link.LastWaitEnd, c.end) << c.name;
    EXPECT_FALSE(Link.EnterCmdMode || Link.RawAckWait || Link.CallSetupWait || Link.DiagLogDone) << c.name;
    // CommandMode and RawAck are left set by some endings, so they are cleared to give the next
    // case a clean start; "stale raw ack" shows a RawAck set without RawAckWait does not end the
    // wait.
    Link.CommandMode = Link.RawAck = false;
  }
}

TEST_F(LinkTest, WaitCmdAckEndings) {
  const struct {
    const char* name;
    std::function<void()> event;
    bool result;
    TWaitEnd end;
  } cases[] = {
      {"accepted", [] { Link.CmdAcked = true; }, true, TWaitEnd::Accepted},
      {"refused", [] { Link.EtbStatusSeen = true; }, false, TWaitEnd::Refused},
      {"silence", [] {}, false, TWaitEnd::TimedOut},
  };
  for (const auto& c : cases) {
    Soon(c.event);
    // A null buffer of size 0 is passed; the result depends only on the acknowledgement flags.
    EXPECT_EQ(WaitCmdAck(nullptr, 0), c.result) << c.name;
    EXPECT_EQ(Link.LastWaitEnd, c.end) << c.name;
    // CmdAckWait is still set after every ending, while RequestPending is cleared.
    EXPECT_TRUE(Link.CmdAckWait);
    EXPECT_FALSE(Link.RequestPending);
  }
}

TEST_F(LinkTest, WaitBulkReadCopiesTheStreamOrTimesOut) {
  Soon([] {
    // Stream bytes sit at RcvBuf[1..4] and RcvCount gives their number.
    for (int i = 1; i <= 4; ++i) Link.RcvBuf[i] = static_cast<std::uint8_t>(0x40 + i);
    Link.RcvCount = 4;
    Link.BulkReadDone = true;
  });
  std::array<std::uint8_t, 257> buf{};
  // The result is the byte count; bytes are copied to the same positions, so buf[0] stays
  // untouched.
  EXPECT_EQ(WaitBulkRead(buf.data(), 257), 4);
  EXPECT_EQ(Link.LastWaitEnd, TWaitEnd::StreamEnd);
  EXPECT_EQ(buf[0], 0) << "byte 0 is not written";
  EXPECT_EQ(buf[1], 0x41);
  EXPECT_EQ(buf[4], 0x44);
  EXPECT_FALSE(Link.BulkRead);

  // Stream mode is entered during the wait but never finished, so the wait times out with 0 and
  // clears BulkMode.
  Soon([] { Link.BulkMode = true; });
  EXPECT_EQ(WaitBulkRead(buf.data(), 257), 0);
  EXPECT_EQ(Link.LastWaitEnd, TWaitEnd::TimedOut);
  EXPECT_FALSE(Link.BulkMode) << "a stream that never ended does not keep the link in stream mode";
}

TEST_F(LinkTest, DeadlinesAreScaled) {
  // With the tiny scale, all three waits time out on null buffers well under 2000 ms of real time.
  plat::SetTimeScale(testsupport::Stretched(0.001));
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(WaitCmdAck(nullptr, 0));
  EXPECT_FALSE(WaitReply(nullptr, 0));
  EXPECT_EQ(WaitBulkRead(nullptr, 0), 0);
  EXPECT_LT(clock.elapsed(), 2000);
}

TEST_F(LinkTest, OneCommandAtATime) {
  bool innerResult = true;
  TWaitEnd innerEnd = TWaitEnd::None;
  bool guardAcquired = true;
  bool busyDuringWait = false;
  // Runs inside the outer wait's event loop, while the outer guard is held.
  Soon([&] {
    busyDuringWait = LinkBusy();
    TCommandGuard guard;
    // A second guard cannot be acquired while the outer one lives, and a wait started without it
    // ends at once with TWaitEnd::Busy.
    guardAcquired = guard.Acquired();
    innerResult = WaitCmdAck(nullptr, 0);
    innerEnd = Link.LastWaitEnd;
    // Acknowledging only after the inner checks makes the outer WaitCmdAck return true.
    Link.CmdAcked = true;
  });
  {
    TCommandGuard outer;
    // The guard converts to bool, telling whether it was acquired.
    ASSERT_TRUE(outer);
    EXPECT_TRUE(WaitCmdAck(nullptr, 0));
  }
  EXPECT_TRUE(busyDuringWait);
  EXPECT_FALSE(guardAcquired);
  EXPECT_FALSE(innerResult);
  EXPECT_EQ(innerEnd, TWaitEnd::Busy);
  // The outer guard's destruction at the end of its block frees the link.
  EXPECT_FALSE(LinkBusy());
}

// ---------------------------------------------------------------------------
// Receive buffer and conversions

TEST(ReceiveBuffer, StoreRxByteRemovesDleDoubling) {
  // A DLE pair 10 10 is stored as one 10; a 10 without a second 10 is kept, as is 10 1E. Example:
  // 41 10 10 10 1E stores 41, then 10 for the pair, then 10 1E as it is.
  const struct {
    QByteArray in, stored;
  } cases[] = {
      {Bytes({0x10, 0x10, 0x10}), Bytes({0x10, 0x10})},
      {Bytes({0x10, 0x10, 0x10, 0x10}), Bytes({0x10, 0x10})},
      {Bytes({0x10, 0x1E}), Bytes({0x10, 0x1E})},
      {Bytes({0x10}), Bytes({0x10})},
      {Bytes({0x41, 0x10, 0x10, 0x42}), Bytes({0x41, 0x10, 0x42})},
      {Bytes({0x41, 0x10, 0x10, 0x10, 0x1E}), Bytes({0x41, 0x10, 0x10, 0x1E})},
  };
  for (const auto& c : cases) {
    // Each case starts with an empty buffer; bytes are stored from RcvBuf[1].
    Link.RcvCount = 0;
    for (char b : c.in) StoreRxByte(static_cast<std::uint8_t>(b));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(Link.RcvBuf.data() + 1), Link.RcvCount), c.stored) << c.in.toHex(' ').constData();
  }
  // Leaves the global buffer empty for the tests that follow.
  Link.RcvCount = 0;
}

TEST(ReceiveBuffer, StoreRxByteNeverWritesPastTheBuffer) {
  Link.RcvCount = 0;
  // i & 0x0F never gives 0x10, so no DLE pairs shrink the count; the count must stop at
  // RcvBufSize.
  for (int i = 0; i < RcvBufSize + 10; ++i) StoreRxByte(static_cast<std::uint8_t>(i & 0x0F));
  EXPECT_EQ(Link.RcvCount, RcvBufSize);
  Link.RcvCount = 0;
}

TEST(Conversions, HexToByte) {
  const struct {
    const char* text;
    int value;
  } cases[] = {{"1f", 0x1F}, {"1F", 0x1F}, {"25", 0x25}, {"5", 0x05}, {"G", 0}, {"G1", 0x01},
               {"1G", 0x10}, {"123", 0}, {"", 0}, {"ff", 0xFF}};
  for (const auto& c : cases) EXPECT_EQ(HexToByte(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(Conversions, ByteToHexGivesTwoUpperCaseDigits) {
  // Both overloads are checked: the one writing into a string and the one returning it.
  QString s;
  ByteToHex(0x0A, s);
  EXPECT_EQ(s, QStringLiteral("0A"));
  EXPECT_EQ(ByteToHex(0xFF), QStringLiteral("FF"));
  EXPECT_EQ(ByteToHex(0), QStringLiteral("00"));
}

// ---------------------------------------------------------------------------
// Protocol log and trace

TEST_F(LoggedLinkTest, ProtocolLogLinesAreExactAndOnDiskAtOnce) {
  SendAck0();
  // The file already holds the line when the call returns: direction arrow, the bytes as
  // $-prefixed hex, a text, CR LF.
  EXPECT_EQ(LogFile(), QByteArray("<-- $00 $06 ACK. to ZOLT\r\n"));
  SendDataTrunc();
  Exchange.ControllerSpoke();  // its answer (not fed: it would be logged)
  // The poll sent by the one-shot timer is logged, unlike the keep-alive poll below.
  EnqTimerTimer();
  EXPECT_EQ(LogFile(), QByteArray("<-- $00 $06 ACK. to ZOLT\r\n"
                                  "<-- $10 $1B Data Trunc to ZOLT\r\n"
                                  "<-- $05 $31 To ZOLT\r\n"));
  // The keep-alive poll is not logged.
  Exchange.ControllerSpoke();
  Written();
  // The keep-alive poll is written, yet the log still holds the same three lines.
  CheckTimerTimer();
  EXPECT_EQ(Written(), Bytes({0x05, 0x31}));
  EXPECT_EQ(LogFile().count('\n'), 3);
}

TEST_F(LoggedLinkTest, ProtocolLogIsTruncatedAtEachOpen) {
  SendAck0();
  ASSERT_FALSE(LogFile().isEmpty());
  // Every open truncates the log file.
  OpenLink(QStringLiteral("COM1"));
  EXPECT_EQ(LogFile(), QByteArray());
}

TEST_F(LoggedLinkTest, ASecretHeldIsLoggedAndTracedMaskedInEachForm) {
  // A frame with a wrong sum whose data carry "4711": logged in decimal, traced in hex.
  const QByteArray frame = QByteArray::fromHex("0323210434373131101e00");
  {
    // While the holder lives, its text is masked in the log and the trace; the braces end its
    // life.
    const TLoggedSecret secret(QStringLiteral("4711"));
    Feed(frame);
    // Monitor lines are masked as well.
    DebugMonitorLine(QStringLiteral("echo 4711"), true);
  }
  const QByteArray masked = LogFile();
  const QString traced = Trace.lines.join('\n');
  // The log shows each byte in decimal with the secret's four bytes as one "****", then the
  // received and computed sums; the trace shows hex.
  EXPECT_TRUE(masked.contains("--> 3 35 33 4 **** 16 30 0 sum 00, computed 15")) << masked.toStdString();
  EXPECT_TRUE(traced.contains("03 23 21 04 **** 10 1E 00")) << traced.toStdString();
  EXPECT_TRUE(traced.contains("echo ****"));
  // None of the three forms of the secret (text, decimal bytes, hex bytes) may appear in either
  // output.
  for (const char* form : {"4711", "52 55 49 49", "34 37 31 31"}) {
    EXPECT_FALSE(masked.contains(form)) << form;
    EXPECT_FALSE(traced.contains(QLatin1String(form))) << form;
  }
  // Once the holder is gone the bytes are logged as they are.
  Feed(frame);
  // The same frame after the holder's scope is logged with its bytes shown as they are.
  EXPECT_TRUE(LogFile().contains("--> 3 35 33 4 52 55 49 49 16 30 0 sum 00, computed 15"));
}

TEST_F(LinkTest, NoProtocolLogWithoutLogEnabled) {
  SendAck0();
  EXPECT_FALSE(QFile::exists(QDir(Folder()).filePath(QStringLiteral("Wheeee.txt"))));
  EXPECT_TRUE(Trace.lines.isEmpty());
}

TEST_F(LoggedLinkTest, LogLinesAlsoGoToTheTraceWindow) {
  SendAck0();
  SendDataTrunc();
  ASSERT_EQ(Trace.lines.size(), 2);
  // Each trace line starts with a running number and a tab.
  EXPECT_TRUE(Trace.lines[0].startsWith(QStringLiteral("1\t")));
  EXPECT_TRUE(Trace.lines[0].contains(QStringLiteral("00 06")));
  EXPECT_TRUE(Trace.lines[1].startsWith(QStringLiteral("2\t")));
  EXPECT_TRUE(Trace.lines[1].contains(QStringLiteral("10 1B")));
}

TEST_F(LinkTest, DebugMonitorLineCollectsPiecesWhileTheWindowIsActive) {
  // A false second argument only collects the piece in DebugPendingLine; true adds it and writes
  // the line. Each piece is followed by a space, giving "a b ".
  DebugMonitorLine(QStringLiteral("a"), false);
  DebugMonitorLine(QStringLiteral("b"), true);
  ASSERT_EQ(Trace.lines.size(), 1);
  EXPECT_EQ(Trace.lines[0], QStringLiteral("1\ta b "));
  EXPECT_TRUE(DebugPendingLine.isEmpty());

  // With the window inactive, the piece is dropped and DebugLineCount stays at 1.
  Trace.active = false;
  DebugMonitorLine(QStringLiteral("c"), true);
  EXPECT_EQ(Trace.lines.size(), 1);
  EXPECT_EQ(DebugLineCount, 1) << "pieces are dropped while the window is hidden or on hold";
}

// ---------------------------------------------------------------------------
// Carrier change

TEST_F(LinkTest, CarrierChangeOnADirectLinkAsksTheWindowsInOrderAndShowsTheSystemMessage) {
  // Records the window calls made while it exists, in order.
  testsupport::TRecordingEvents events;
  // ModemMode false is the direct link, where a carrier change also leaves command mode and
  // empties the receive buffer.
  ModemMode = false;
  Link.CommandMode = true;
  Link.RcvCount = 4;
  VACom->InjectCarrierChange(false);
  EXPECT_FALSE(Link.CommandMode);
  EXPECT_EQ(Link.RcvCount, 0);
  EXPECT_EQ(events.calls, (QStringList{"ResetIsdnPage", "HideWelcomeWindow", "CloseWorkingWindows(carrier)",
                                       "StopTransferTimer", "ShowWelcomePage", "ShowSystemMessage"}));
  // The system message holds two device texts and an empty third line, and is not locked.
  EXPECT_EQ(events.systemMessage, (QStringList{DeviceText(TDeviceText::Form2Text16),
                                               DeviceText(TDeviceText::Form2Text17), QString()}));
  EXPECT_FALSE(events.systemMessageLocked);
}

TEST_F(LinkTest, CarrierChangeInModemModeOnlyClosesTheWorkingWindows) {
  testsupport::TRecordingEvents events;
  // In modem mode only the first three calls happen and command mode is kept.
  ModemMode = true;
  Link.CommandMode = true;
  VACom->InjectCarrierChange(false);
  EXPECT_EQ(events.calls, (QStringList{"ResetIsdnPage", "HideWelcomeWindow", "CloseWorkingWindows(carrier)"}));
  EXPECT_TRUE(Link.CommandMode);
  // ModemMode and CommandMode are globals, so they are restored for later tests.
  ModemMode = false;
  Link.CommandMode = false;
}

// ---------------------------------------------------------------------------
// Reopening the port

TEST(LinkReopen, LeavesTheLinkStateAsAFreshOneButTheEndOfAStreamedLog) {
  // A plain TEST gets no fixture, so it builds its own scene and event recorder.
  testsupport::TTestScene scene(0.01, testsupport::SceneFolder::Current);
  testsupport::TRecordingEvents events;
  // The opener opens the port in fake mode; it is reset to nullptr at the end so later code is not
  // affected.
  LinkConsumers.PortOpener = [](TVACom& port) { port.OpenFake(); };
  OpenLink(QStringLiteral("COM1"));
  // Every kind of state an earlier link leaves behind.
  BuildReadExchangeCode(Link.LinkMsg, 0);
  Link.RcvBuf[1] = 0x41;
  Link.RcvCount = 1;
  Link.DlePaired = true;
  Link.ReplyBuf[1] = 0x42;
  Link.ReplyLen = 1;
  Link.ReplyReady = true;
  Link.SendBuf[0] = 0x43;
  Link.SendLen = 1;
  Link.RcvTimedOut = Link.RequestPending = Link.AwaitingReply = Link.EnterCmdMode = true;
  Link.CmdAckWait = Link.CmdAcked = Link.EtbStatusSeen = Link.CallSetupWait = Link.CallSetupAcked = true;
  Link.BulkRead = Link.BulkMode = Link.BulkReadDone = Link.BulkDone = true;
  Link.BulkMark = 3;
  Link.BulkAckSeq = 4;
  Link.RxEventCount = 5;
  Link.RxEventSeen = 6;
  Link.TxSeq = 7;
  Link.DataReceived = Link.RawAckWait = Link.RawAckMode = Link.RawAck = Link.RawNak = true;
  Link.RestartExpected = true;
  Link.RestartSeen = Link.EnqAfterSend = Link.DiagLogDone = Link.DiagLogFinished = true;
  Link.DialerMode = Link.DiagBlockOpen = Link.CommandMode = Link.CaptureMode = true;
  Link.CmdLinesOff = Link.CmdLineOpen = true;
  Link.LastWaitEnd = TWaitEnd::Reply;
  Streams.Capture.CaptureOpen = Streams.Capture.CaptureData = Streams.Capture.CaptureRecEnd = true;
  // Half a frame waits in the receive engine, which the reopen must bring back to rest.
  VACom->InjectReceived(Bytes({0x05, 0x25}));  // half a frame in the engine

  OpenLink(QStringLiteral("COM1"));
  TLinkState fresh;
  // Only DiagLogFinished survives a reopen; every other field must equal a default TLinkState.
  fresh.DiagLogFinished = true;  // the end of a streamed log belongs to the run
  EXPECT_TRUE(Link == fresh);
  EXPECT_TRUE(comm::EngineAtRest());
  EXPECT_FALSE(Streams.Capture.CaptureOpen || Streams.Capture.CaptureData || Streams.Capture.CaptureRecEnd);
  // Two LinkReset events, one for each OpenLink in this test.
  EXPECT_EQ(events.Count("LinkReset"), 2) << "the windows drop what belongs to the earlier link";
  Link.DiagLogFinished = false;
  CloseLink();
  // With DiagLogFinished cleared by hand, closing leaves the state fully default.
  EXPECT_TRUE(Link == TLinkState{});
  LinkConsumers.PortOpener = nullptr;
}
