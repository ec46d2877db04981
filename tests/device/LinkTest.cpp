// The serial link over the port's fake mode: opening, timers, senders, waits,
// the receive buffer, conversions, the protocol log, the trace feed and the
// carrier change.
#include <QElapsedTimer>
#include <QTimer>

#include "frame/STDMesg.h"
#include "frame/Upstart.h"
#include "mainwin/GUI.h"
#include "service/GUI2.h"
#include "tests/device/LinkFixture.h"

using linktest::Bytes;

namespace {

class LinkTest : public linktest::LinkFixture {};

class LoggedLinkTest : public linktest::LinkFixture {
 protected:
  bool WithLog() const override { return true; }
};

// Runs f from the event loop once the wait has started.
void Soon(std::function<void()> f, int ms = 0) { QTimer::singleShot(ms, f); }

}  // namespace

// ---------------------------------------------------------------------------
// Opening the port

TEST_F(LinkTest, BaudSelectTwoGives9600AndEveryOtherValue19200) {
  const struct {
    int select;
    int baud;
  } cases[] = {{0, 19200}, {1, 19200}, {2, 9600}, {3, 19200}, {-1, 19200}};
  for (const auto& c : cases) {
    BaudSelect = c.select;
    OpenLink(QStringLiteral("COM2"));
    EXPECT_EQ(VACom->BaudRate, c.baud) << "BaudSelect " << c.select;
    EXPECT_EQ(VACom->DataBits, 8);
    EXPECT_EQ(VACom->StopBits, 1);
    EXPECT_EQ(VACom->Parity, 'N');
    EXPECT_TRUE(VACom->CtsFlowControl);
    EXPECT_TRUE(VACom->DTR());
    EXPECT_TRUE(VACom->Active());
  }
}

TEST_F(LinkTest, OpeningCreatesDisabledTimersWithTheFixedIntervals) {
  ASSERT_TRUE(CheckTimer && RcvTimer && EnqTimer);
  EXPECT_EQ(CheckTimer->Interval(), 2000);
  EXPECT_EQ(RcvTimer->Interval(), 10000);
  EXPECT_EQ(EnqTimer->Interval(), 5);
  EXPECT_FALSE(CheckTimer->Enabled() || RcvTimer->Enabled() || EnqTimer->Enabled());
}

TEST_F(LinkTest, ReopeningResetsModeAndTransactionFlagsAndGivesTheSlotsNewEmptyMessages) {
  auto queued = std::make_shared<TQdv_Msg>();
  queued->FSendPending = true;
  QdvActive2 = queued;
  RequestPending = AwaitingReply = EnterCmdMode = CommandMode = CaptureMode = true;
  RawAckWait = RawAckMode = BulkMode = BulkRead = DialerMode = CmdLinesOff = EnqAfterSend = true;
  RestartSeen = true;
  RestartExpected = true;
  TxSeq = 5;
  RcvCount = 7;
  LinkMsg.FLength = 9;

  OpenLink(QStringLiteral("COM1"));

  for (bool flag : {RequestPending, AwaitingReply, EnterCmdMode, CommandMode, CaptureMode, RawAckWait, RawAckMode,
                    BulkMode, BulkRead, DialerMode, CmdLinesOff, EnqAfterSend, RestartSeen, bool(RestartExpected)})
    EXPECT_FALSE(flag);
  EXPECT_EQ(TxSeq, 0);
  EXPECT_EQ(RcvCount, 0);
  EXPECT_EQ(LinkMsg.FLength, 0);
  // The queue's message is untouched and no longer in the slot.
  EXPECT_TRUE(queued->FSendPending);
  ASSERT_TRUE(QdvActive2);
  EXPECT_NE(QdvActive2, queued);
  EXPECT_TRUE(QdvActive2->FCreated.IsZero());
}

// ---------------------------------------------------------------------------
// Timers

TEST_F(LinkTest, KeepAlivePollsOnlyAfterASilentTick) {
  Feed(Bytes({0x15}));  // some traffic; an incomplete unit, so no reaction
  Written();
  CheckTimerTimer();
  EXPECT_EQ(Written(), QByteArray()) << "a tick right after received bytes sends no poll";
  CheckTimerTimer();
  EXPECT_EQ(Written(), Bytes({0x05, 0x31}));
}

TEST_F(LinkTest, KeepAliveTimerPollsWhileEnabled) {
  CheckTimer->SetEnabled(true);
  EXPECT_TRUE(plat::WaitUntil([&] { return VACom->TakeWritten() == Bytes({0x05, 0x31}); }, 3000));
}

TEST_F(LinkTest, OneShotPollGoesOutOnceAfterItsInterval) {
  plat::SetTimeScale(1.0);
  EnqTimer->SetEnabled(true);
  EXPECT_EQ(Written(), QByteArray());
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(plat::WaitUntil([&] { return !EnqTimer->Enabled(); }, 1000));
  EXPECT_GE(clock.elapsed(), 4);
  EXPECT_EQ(Written(), Bytes({0x05, 0x31}));
  plat::WaitFor(20);
  EXPECT_EQ(Written(), QByteArray()) << "one-shot";
}

TEST_F(LinkTest, ReplyTimerSetsTimedOut) {
  RcvTimer->SetEnabled(true);
  RcvTimerTimer();
  EXPECT_TRUE(RcvTimedOut);
  EXPECT_FALSE(RcvTimer->Enabled());
}

TEST_F(LinkTest, ExpectedRestartHasADeadlineAfterWhichTheLinkResumesAndTheUserIsTold) {
  plat::SetTimeScale(0.001);
  RestartExpected = true;
  ASSERT_TRUE(plat::WaitUntil([] { return !RestartExpected; }, 70000));
  EXPECT_TRUE(plat::WaitUntil([&] { return Written() == Bytes({0x05, 0x31}); }, 1000));
  ASSERT_EQ(Dialogs().Records().size(), 1u);
  EXPECT_TRUE(Dialogs().Records()[0].text.contains(QStringLiteral("restart")));
}

TEST_F(LinkTest, ClearingTheExpectationStopsItsDeadline) {
  plat::SetTimeScale(0.001);
  RestartExpected = true;
  RestartExpected = false;
  plat::WaitFor(100000);  // 100 ms at this scale, past the deadline
  EXPECT_TRUE(Dialogs().Records().empty());
}

// ---------------------------------------------------------------------------
// Senders

TEST_F(LinkTest, SendersWriteTheirControlSequences) {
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
  VACom->SetFailWrites(true);
  EXPECT_EQ(SendEnq(), -1);
  ASSERT_EQ(Dialogs().Records().size(), 1u);
  EXPECT_EQ(Dialogs().Records()[0].text, QStringLiteral("Communication Error"));
  EXPECT_EQ(SendEnq2(), -1);
  EXPECT_EQ(Dialogs().Records().size(), 1u) << "only the poll reports its failure";
}

TEST_F(LinkTest, SendLineEndsTheLineWithCrAndRefusesWhatDoesNotFit) {
  DataReceived = true;
  EXPECT_EQ(SendLine(QStringLiteral("abc")), 4);
  EXPECT_EQ(Written(), Bytes({0x61, 0x62, 0x63, 0x0D}));
  EXPECT_FALSE(DataReceived);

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
      {[] { RawAck = true; }, BlockAcked, TWaitEnd::RawAck},
      {[] { RawNak = true; }, BlockNaked, TWaitEnd::RawNak},
      {[] {}, BlockTimedOut, TWaitEnd::TimedOut},
  };
  for (const auto& c : cases) {
    Soon(c.answer);
    EXPECT_EQ(SendBlockWaitAck(block, 3), c.result);
    EXPECT_EQ(LastWaitEnd, c.end);
    EXPECT_EQ(Written(), Bytes({1, 2, 3}));
    EXPECT_FALSE(RawAckWait);
  }
  VACom->SetFailWrites(true);
  EXPECT_EQ(SendBlockWaitAck(block, 3), BlockWriteFailed);
}

// ---------------------------------------------------------------------------
// Waits

namespace {

// A reply frame "as received": seq cls cmd L data 10 1E sum.
void PutReply(std::initializer_list<int> bytes, int len = -1) {
  int i = 1;
  for (int b : bytes) ReplyBuf[i++] = static_cast<std::uint8_t>(b);
  ReplyLen = len < 0 ? static_cast<int>(bytes.size()) : len;
  ReplyReady = true;
}

}  // namespace

TEST_F(LinkTest, WaitReplyHandsOverACompleteReplyOnlyAndClearsTheTransaction) {
  // The first part (5 of 10 bytes) does not end the wait; the whole reply does.
  Soon([] { PutReply({0x01, 0x24, 0x22, 0x03, 0x31}, 5); });
  Soon([] { PutReply({0x01, 0x24, 0x22, 0x03, 0x31, 0x32, 0x00, 0x10, 0x1E, 0xAC}); }, 20);
  std::array<std::uint8_t, 257> buf{};
  RcvCount = 3;
  ASSERT_TRUE(WaitReply(buf.data(), static_cast<int>(buf.size())));
  EXPECT_EQ(LastWaitEnd, TWaitEnd::Reply);
  EXPECT_EQ(buf[0], 10);
  EXPECT_EQ(buf[2], 0x24);
  EXPECT_EQ(buf[10], 0xAC);
  EXPECT_EQ(ReplyLen, 0);
  EXPECT_FALSE(RequestPending || AwaitingReply);
  EXPECT_EQ(RcvCount, 0);
}

TEST_F(LinkTest, WaitReplyCopiesAtMostSizeBytes) {
  Soon([] { PutReply({0x01, 0x24, 0x22, 0x03, 0x31, 0x32, 0x00, 0x10, 0x1E, 0xAC}); });
  std::array<std::uint8_t, 6> buf{};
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
      {"refusal", [] {}, [] { EtbStatusSeen = true; }, false, TWaitEnd::Refused},
      {"command mode", [] {}, [] { CommandMode = true; }, true, TWaitEnd::CommandMode},
      {"page call", [] { CallSetupWait = true; }, [] { CallSetupAcked = true; }, true, TWaitEnd::CallSetup},
      {"raw transfer", [] { RawAckWait = true; RawAck = false; }, [] { RawAck = true; }, true, TWaitEnd::RawAck},
      {"stale raw ack", [] { RawAck = true; }, [] {}, false, TWaitEnd::TimedOut},
      {"log end", [] {}, [] { DiagLogDone = true; }, false, TWaitEnd::DiagLogDone},
  };
  for (const auto& c : cases) {
    c.before();
    Soon(c.event);
    std::array<std::uint8_t, 257> buf{};
    EnterCmdMode = true;
    EXPECT_EQ(WaitReply(buf.data(), 257), c.result) << c.name;
    EXPECT_EQ(LastWaitEnd, c.end) << c.name;
    EXPECT_FALSE(EnterCmdMode || RawAckWait || CallSetupWait || DiagLogDone) << c.name;
    CommandMode = RawAck = false;
  }
}

TEST_F(LinkTest, WaitCmdAckEndings) {
  const struct {
    const char* name;
    std::function<void()> event;
    bool result;
    TWaitEnd end;
  } cases[] = {
      {"accepted", [] { CmdAcked = true; }, true, TWaitEnd::Accepted},
      {"refused", [] { EtbStatusSeen = true; }, false, TWaitEnd::Refused},
      {"silence", [] {}, false, TWaitEnd::TimedOut},
  };
  for (const auto& c : cases) {
    Soon(c.event);
    EXPECT_EQ(WaitCmdAck(nullptr, 0), c.result) << c.name;
    EXPECT_EQ(LastWaitEnd, c.end) << c.name;
    EXPECT_TRUE(CmdAckWait);
    EXPECT_FALSE(RequestPending);
  }
}

TEST_F(LinkTest, WaitBulkReadCopiesTheStreamOrTimesOut) {
  Soon([] {
    for (int i = 1; i <= 4; ++i) RcvBuf[i] = static_cast<std::uint8_t>(0x40 + i);
    RcvCount = 4;
    BulkReadDone = true;
  });
  std::array<std::uint8_t, 257> buf{};
  EXPECT_EQ(WaitBulkRead(buf.data(), 257), 4);
  EXPECT_EQ(LastWaitEnd, TWaitEnd::StreamEnd);
  EXPECT_EQ(buf[0], 0) << "byte 0 is not written";
  EXPECT_EQ(buf[1], 0x41);
  EXPECT_EQ(buf[4], 0x44);
  EXPECT_FALSE(BulkRead);

  Soon([] { BulkMode = true; });
  EXPECT_EQ(WaitBulkRead(buf.data(), 257), 0);
  EXPECT_EQ(LastWaitEnd, TWaitEnd::TimedOut);
  EXPECT_FALSE(BulkMode) << "a stream that never ended does not keep the link in stream mode";
}

TEST_F(LinkTest, DeadlinesAreScaled) {
  plat::SetTimeScale(0.001);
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
  Soon([&] {
    busyDuringWait = LinkBusy();
    TCommandGuard guard;
    guardAcquired = guard.Acquired();
    innerResult = WaitCmdAck(nullptr, 0);
    innerEnd = LastWaitEnd;
    CmdAcked = true;
  });
  {
    TCommandGuard outer;
    ASSERT_TRUE(outer);
    EXPECT_TRUE(WaitCmdAck(nullptr, 0));
  }
  EXPECT_TRUE(busyDuringWait);
  EXPECT_FALSE(guardAcquired);
  EXPECT_FALSE(innerResult);
  EXPECT_EQ(innerEnd, TWaitEnd::Busy);
  EXPECT_FALSE(LinkBusy());
}

// ---------------------------------------------------------------------------
// Receive buffer and conversions

TEST(ReceiveBuffer, StoreRxByteRemovesDleDoubling) {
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
    RcvCount = 0;
    for (char b : c.in) StoreRxByte(static_cast<std::uint8_t>(b));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(RcvBuf.data() + 1), RcvCount), c.stored) << c.in.toHex(' ').constData();
  }
  RcvCount = 0;
}

TEST(ReceiveBuffer, StoreRxByteNeverWritesPastTheBuffer) {
  RcvCount = 0;
  for (int i = 0; i < RcvBufSize + 10; ++i) StoreRxByte(static_cast<std::uint8_t>(i & 0x0F));
  EXPECT_EQ(RcvCount, RcvBufSize);
  RcvCount = 0;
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
  EXPECT_EQ(LogFile(), QByteArray("<-- $00 $06 ACK. to ZOLT\r\n"));
  SendDataTrunc();
  EnqTimerTimer();
  EXPECT_EQ(LogFile(), QByteArray("<-- $00 $06 ACK. to ZOLT\r\n"
                                  "<-- $10 $1B Data Trunc to ZOLT\r\n"
                                  "<-- $05 $31 To ZOLT\r\n"));
  // The keep-alive poll is not logged.
  CheckTimerTimer();
  EXPECT_EQ(LogFile().count('\n'), 3);
}

TEST_F(LoggedLinkTest, ProtocolLogIsTruncatedAtEachOpen) {
  SendAck0();
  ASSERT_FALSE(LogFile().isEmpty());
  OpenLink(QStringLiteral("COM1"));
  EXPECT_EQ(LogFile(), QByteArray());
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
  EXPECT_TRUE(Trace.lines[0].startsWith(QStringLiteral("1\t")));
  EXPECT_TRUE(Trace.lines[0].contains(QStringLiteral("00 06")));
  EXPECT_TRUE(Trace.lines[1].startsWith(QStringLiteral("2\t")));
  EXPECT_TRUE(Trace.lines[1].contains(QStringLiteral("10 1B")));
}

TEST_F(LinkTest, DebugMonitorLineCollectsPiecesWhileTheWindowIsActive) {
  DebugMonitorLine(QStringLiteral("a"), false);
  DebugMonitorLine(QStringLiteral("b"), true);
  ASSERT_EQ(Trace.lines.size(), 1);
  EXPECT_EQ(Trace.lines[0], QStringLiteral("1\ta b "));
  EXPECT_TRUE(DebugPendingLine.isEmpty());

  Trace.active = false;
  DebugMonitorLine(QStringLiteral("c"), true);
  EXPECT_EQ(Trace.lines.size(), 1);
  EXPECT_EQ(DebugLineCount, 1) << "pieces are dropped while the window is hidden or on hold";
}

// ---------------------------------------------------------------------------
// Carrier change

TEST_F(LinkTest, CarrierChangeOnADirectLinkClosesWorkingFormsAndShowsTheSystemMessage) {
  ModemMode = false;
  Form2->Show();
  CommandMode = true;
  RcvCount = 4;
  Form1->TabSheet1->SetTabVisible(false);
  VACom->InjectCarrierChange(false);
  EXPECT_FALSE(Form2->Visible());
  EXPECT_FALSE(CommandMode);
  EXPECT_EQ(RcvCount, 0);
  EXPECT_TRUE(Form1->TabSheet1->TabVisible());
  ASSERT_TRUE(STD_Mesg->Visible());
  EXPECT_EQ(STD_Mesg->Label1->Caption(), Form2->Form2Text16->Caption());
  EXPECT_EQ(STD_Mesg->Label2->Caption(), Form2->Form2Text17->Caption());
  EXPECT_EQ(STD_Mesg->Label3->Caption(), QString());
  STD_Mesg->Hide();
}

TEST_F(LinkTest, CarrierChangeInModemModeClosesWorkingFormsOnly) {
  ModemMode = true;
  Form2->Show();
  CommandMode = true;
  VACom->InjectCarrierChange(false);
  EXPECT_FALSE(Form2->Visible());
  EXPECT_FALSE(STD_Mesg->Visible());
  EXPECT_TRUE(CommandMode);
  ModemMode = false;
  CommandMode = false;
}
