// The link over real pseudo-terminals: the port's settings and timers against
// a bare pty, and whole transactions against the controller emulator in each
// of its chunking modes.
#include <gtest/gtest.h>
#include "tests/support/TimeFactor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include "tests/support/DeadPortWatch.h"

#include "device/api/Comm_commands.h"
#include "tests/support/ChunkingParam.h"
#include "tests/support/TestScene.h"
#include "device/api/Comm_commands.h"
#include "device/flows/Comm_service.h"
#include "device/link/Comm_unit.h"
#include "device/protocol/STD_Protocol_impl.h"
#include "device/model/ZOLT_Classes.h"
#include "emulator/Emulator.h"
#include "platform/Dialogs.h"
#include "platform/Pump.h"
#include "tests/support/Pty.h"
#include "tests/support/RecordingEvents.h"

namespace {

QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray b;
  for (int v : values) b.append(static_cast<char>(v));
  return b;
}

// Common set-up: scratch current folder, scripted dialogs, scaled time.
class PtyLinkBase : public ::testing::Test {
 protected:
  void SetUp() override {
    FScene = std::make_unique<testsupport::TTestScene>(Scale, testsupport::SceneFolder::Current);
    ASSERT_TRUE(FScene->Valid());
  }
  void TearDown() override {
    CloseLink();
    FScene.reset();
  }
  QByteArray LogFile() const { return FScene->ReadFile(QStringLiteral("Wheeee.txt")); }

  double Scale = 0.1;
  std::unique_ptr<testsupport::TTestScene> FScene;
  testsupport::TRecordingEvents FEvents;  // what the windows are asked to do
};

// ---------------------------------------------------------------------------
// A bare pty: the test plays the controller byte by byte.

class PtyLinkTest : public PtyLinkBase {
 protected:
  void Open() { OpenLink(FPty.SlavePath()); }
  // What the PC wrote, read while the event loop runs.
  QByteArray ReadPc(int count, int timeoutMs) {
    QByteArray got;
    plat::WaitUntil(
        [&] {
          got += FPty.Read(65536, 0);
          return got.size() >= count;
        },
        static_cast<int>(timeoutMs / plat::TimeScale()));
    return got;
  }
  test::Pty FPty;
};

TEST_F(PtyLinkTest, PortSettingsReadBack) {
  BaudSelect = 2;
  Open();
  EXPECT_TRUE(VACom->Active());
  EXPECT_EQ(VACom->BaudRate, 9600);
  EXPECT_TRUE(VACom->CTS());
  BaudSelect = 0;
  Open();
  EXPECT_EQ(VACom->BaudRate, 19200);
}

TEST_F(PtyLinkTest, SendLineWritesTheTextAndCr) {
  Open();
  SendLine(QStringLiteral("abc"));
  EXPECT_EQ(ReadPc(4, 1000), Bytes({0x61, 0x62, 0x63, 0x0D}));
}

TEST_F(PtyLinkTest, OneShotPollFiveMillisecondsAfterItIsAsked) {
  plat::SetTimeScale(1.0);
  Open();
  QElapsedTimer clock;
  clock.start();
  EnqTimer->SetEnabled(true);
  EXPECT_EQ(ReadPc(2, 1000), Bytes({0x05, 0x31}));
  EXPECT_GE(clock.elapsed(), 4);
}

TEST_F(PtyLinkTest, KeepAlivePollOnlyAfterASilentTick) {
  Open();
  FPty.Drain();
  CheckTimer->SetEnabled(true);  // 200 ms at this scale
  // Traffic every 50 ms: an unfinished unit, so the PC does not react to it.
  QTimer chatter;
  QObject::connect(&chatter, &QTimer::timeout, [&] { FPty.Write(Bytes({0x15}), 100); });
  chatter.start(50);
  QByteArray during;
  plat::WaitUntil([&] { during += FPty.Read(65536, 0); return false; }, 6000);  // 600 ms
  chatter.stop();
  EXPECT_FALSE(during.contains(Bytes({0x05, 0x31}))) << during.toHex(' ').constData();
  // The first silent tick polls: within three ticks (6 s of the program's time).
  EXPECT_EQ(ReadPc(2, static_cast<int>(6000 * plat::TimeScale())), Bytes({0x05, 0x31}));
}

TEST_F(PtyLinkTest, ProtocolLogLinesAndTheirPoll) {
  LogEnabled = true;
  Open();
  FPty.Write(Bytes({0x15, 0x00}));
  EXPECT_EQ(ReadPc(2, 1000), Bytes({0x05, 0x31}));
  SendAck0();
  EXPECT_EQ(LogFile(), QByteArray("-->$15 $00 from ZOLT\r\n<-- $05 $31 To ZOLT\r\n<-- $00 $06 ACK. to ZOLT\r\n"));
  Open();
  EXPECT_EQ(LogFile(), QByteArray()) << "truncated at each open";
}

// ---------------------------------------------------------------------------
// Against the emulator

class EmulatorLinkTest : public PtyLinkBase, public ::testing::WithParamInterface<zemu::Chunking> {
 protected:
  void SetUp() override {
    PtyLinkBase::SetUp();
    FEmu = std::make_unique<zemu::Emulator>();
    FEmu->SetTimeScale(testsupport::Stretched(Scale));
    FEmu->SetChunking(GetParam());
    LogEnabled = true;
    OpenLink(FEmu->SlavePath());
    CheckTimer->SetEnabled(true);
  }
  void TearDown() override {
    CloseLink();
    FEmu.reset();
    PtyLinkBase::TearDown();
  }

  bool ReadExchangeCode(std::array<std::uint8_t, 257>& buf) {
    TCommandGuard guard;
    BuildReadExchangeCode(Link.LinkMsg, Link.TxSeq);
    return WaitReply(buf.data(), static_cast<int>(buf.size()));
  }

  std::unique_ptr<zemu::Emulator> FEmu;
};

TEST_P(EmulatorLinkTest, ReadRequestThroughTheWholeHandshake) {
  std::array<std::uint8_t, 257> buf{};
  ASSERT_TRUE(ReadExchangeCode(buf));
  EXPECT_EQ(Link.LastWaitEnd, TWaitEnd::Reply);
  EXPECT_EQ(buf[2], 0x24);
  EXPECT_EQ(buf[3], 0x22);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buf.data() + 5), 2), QByteArray("12"));
  // The PC acknowledges the reply and polls again after the controller's DLE ETB.
  const std::size_t pollsBefore = FEmu->CountOf(zemu::UnitKind::Poll);
  ASSERT_TRUE(plat::WaitUntil([&] { return FEmu->CountOf(zemu::UnitKind::Poll) > pollsBefore; }, 5000));

  std::vector<zemu::UnitKind> kinds;
  for (const zemu::Unit& u : FEmu->Units())
    if (u.kind != zemu::UnitKind::Poll || (!kinds.empty() && kinds.back() != zemu::UnitKind::Poll))
      kinds.push_back(u.kind);
  const std::vector<zemu::UnitKind> expected = {zemu::UnitKind::WantsToSend, zemu::UnitKind::Request,
                                                zemu::UnitKind::EndOfExchange, zemu::UnitKind::Poll,
                                                zemu::UnitKind::Ack, zemu::UnitKind::Poll};
  auto start = std::find(kinds.begin(), kinds.end(), zemu::UnitKind::WantsToSend);
  ASSERT_NE(start, kinds.end());
  EXPECT_EQ(std::vector<zemu::UnitKind>(start, kinds.end()), expected);
  EXPECT_EQ(FEmu->CountOf(zemu::UnitKind::Ack), 1u);
  EXPECT_EQ(FEmu->CountOf(zemu::UnitKind::Junk), 0u);
  EXPECT_TRUE(LogFile().contains("--> 16 23 0 From ZOLT\r\n"));
}

TEST_P(EmulatorLinkTest, RefusalsEndTheWaitAsRefused) {
  for (auto answer : {zemu::Answer::RejectWith(3), zemu::Answer::RefuseWith(3)}) {
    FEmu->SetRequestHandler([answer](const zemu::Unit&) { return answer; });
    std::array<std::uint8_t, 257> buf{};
    EXPECT_FALSE(ReadExchangeCode(buf));
    EXPECT_EQ(Link.LastWaitEnd, TWaitEnd::Refused);
  }
}

TEST_P(EmulatorLinkTest, WrongSumIsTakenAcknowledgedAndMarked) {
  // The reply's sum is one more than the rule gives: the reply is used and
  // acknowledged all the same, and only the log marks it.
  FEmu->CorruptNextSum();
  std::array<std::uint8_t, 257> buf{};
  ASSERT_TRUE(ReadExchangeCode(buf));
  EXPECT_EQ(Link.LastWaitEnd, TWaitEnd::Reply);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buf.data() + 5), 2), QByteArray("12"));
  ASSERT_TRUE(plat::WaitUntil([&] { return FEmu->CountOf(zemu::UnitKind::Ack) == 1; }, 5000));
  EXPECT_EQ(FEmu->UnitsOf(zemu::UnitKind::Ack)[0].seq, 1);
  EXPECT_TRUE(LogFile().contains("--> 1 36 34 3 49 50 0 16 30 173 sum AD, computed AC\r\n")) << LogFile().constData();
  EXPECT_TRUE(LogFile().contains("--> 1 36 34 3 49 50 0 16 30 173  from ZOLT\r\n<-- 1 6 ACK To ZOLT\r\n"));
}

TEST_P(EmulatorLinkTest, SilenceTimesOut) {
  FEmu->SetSilent(true);
  std::array<std::uint8_t, 257> buf{};
  EXPECT_FALSE(ReadExchangeCode(buf));
  EXPECT_EQ(Link.LastWaitEnd, TWaitEnd::TimedOut);
}

TEST_P(EmulatorLinkTest, AnnouncedRestartRunsTheRestartActions) {
  ZoltSystem = std::make_unique<TZOLT>();
  {
    TCommandGuard guard;
    BuildRestartSystem(Link.LinkMsg, Link.TxSeq);
    ASSERT_TRUE(WaitCmdAck(nullptr, 0));
  }
  Link.RestartExpected = true;
  ASSERT_TRUE(plat::WaitUntil([] { return Link.RestartSeen; }, 30000));
  EXPECT_FALSE(Link.RestartExpected);
  EXPECT_EQ(ZoltSystem, nullptr);
  EXPECT_TRUE(FEvents.restartTimerStarted);
  EXPECT_TRUE(FEvents.systemMessageVisible);
  // The link polls again and the controller answers normally.
  std::array<std::uint8_t, 257> buf{};
  EXPECT_TRUE(ReadExchangeCode(buf));
}

TEST_P(EmulatorLinkTest, UnannouncedRestartOnlyMarksIt) {
  ZoltSystem = std::make_unique<TZOLT>();
  FEvents.systemMessageVisible = false;
  FEmu->Restart();
  ASSERT_TRUE(plat::WaitUntil([] { return Link.RestartSeen; }, 30000));
  EXPECT_NE(ZoltSystem, nullptr);
  EXPECT_TRUE(FEvents.restartTimerStarted);
  EXPECT_FALSE(FEvents.systemMessageVisible);
  ZoltSystem.reset();
}

INSTANTIATE_TEST_SUITE_P(Chunking, EmulatorLinkTest, test::AllChunkings, test::ChunkingName);

// Time-outs again and again, with the keep-alive running and with it off:
// requests that the controller leaves unanswered alternate with requests it
// answers. The emulator reports any poll inside an exchange (during the
// go-ahead, the request's answer, or before the PC's end of it) as a
// protocol error, which fails the test.
class PollInsideExchange : public PtyLinkBase, public ::testing::WithParamInterface<zemu::Chunking> {
 protected:
  void SetUp() override {
    Scale = 0.03;  // a reply time-out takes 300 ms
    PtyLinkBase::SetUp();
    FEmu = std::make_unique<zemu::Emulator>();
    FEmu->SetTimeScale(Scale);
    FEmu->SetChunking(GetParam());
  }
  void TearDown() override {
    CloseLink();
    FEmu.reset();
    PtyLinkBase::TearDown();
  }
  std::unique_ptr<zemu::Emulator> FEmu;
};

TEST_P(PollInsideExchange, NoPollInsideAnExchangeAfterTimeOuts) {
  int asked = 0;
  FEmu->SetRequestHandler([&asked](const zemu::Unit& u) {
    return ++asked % 2 == 1 ? zemu::Answer::Silent() : zemu::DefaultAnswer(u);
  });
  OpenLink(FEmu->SlavePath());
  for (bool keepAlive : {true, false}) {
    CheckTimer->SetEnabled(keepAlive);
    SendEnq();
    for (int round = 0; round < 10; ++round) {
      std::array<std::uint8_t, 257> buf{};
      TCommandGuard guard;
      BuildReadExchangeCode(Link.LinkMsg, Link.TxSeq);
      const bool answered = WaitReply(buf.data(), static_cast<int>(buf.size()));
      EXPECT_EQ(answered, asked % 2 == 0) << "round " << round << (keepAlive ? " with" : " without") << " keep-alive";
    }
  }
  EXPECT_EQ(asked, 20);
  EXPECT_TRUE(FEmu->ProtocolErrors().empty());
}

// The controller goes away in the middle of each kind of wait: its end of
// the pty is closed. The port notices the hang-up, every wait ends with the
// port lost, and afterwards the program is quiet. The figures (time from the
// close to the end of the wait, CPU time in the second after) are printed.
class DeadPort;

struct TDeadPortCase {
  const char* name;  // the case's name in the test's name and its figures
  // The controller's and the link's state before the wait.
  void (*arrange)(DeadPort&);
  // The wait, which must end when the controller goes away.
  void (*wait)();
  // Polled before the close: the wait is where it should be. Without it the
  // controller goes 200 ms into the wait.
  bool (*ready)(DeadPort&) = nullptr;
  // The wait tells that it ended with the port lost (TWaitEnd::PortLost).
  bool endsPortLost = true;
  // Further checks afterwards.
  void (*after)(DeadPort&) = nullptr;
};

class DeadPort : public PtyLinkBase, public ::testing::WithParamInterface<TDeadPortCase> {
 public:
  void SetUp() override {
    Scale = 1.0;  // real time: the 10 s reply time must not be what ends the wait
    PtyLinkBase::SetUp();
    FEmu = std::make_unique<zemu::Emulator>();
    OpenLink(FEmu->SlavePath());
  }
  void TearDown() override {
    CloseLink();
    FEmu.reset();
    PtyLinkBase::TearDown();
  }
  // Runs the case's wait while the emulator closes its end after 200 ms, or
  // once the case's ready() says the wait is where it should be.
  void CloseDuring(const TDeadPortCase& c) {
    QElapsedTimer clock;
    qint64 closedAt = -1;
    QTimer close;
    QObject::connect(&close, &QTimer::timeout, [&] {
      if (closedAt >= 0 || (c.ready && !c.ready(*this))) return;
      closedAt = clock.elapsed();
      FEmu->ClosePty();
    });
    close.start(c.ready ? 1 : 200);
    clock.start();
    c.wait();
    close.stop();
    const qint64 endedAt = clock.elapsed();
    ASSERT_GE(closedAt, 0) << "the wait ended before the controller went away";
    EXPECT_TRUE(Link.PortLost);
    EXPECT_TRUE(PortLostText().startsWith(QStringLiteral("The connection to the controller on ") + FEmu->SlavePath() +
                                          QStringLiteral(" was lost: ")))
        << PortLostText().toStdString();
    const double cpu = testsupport::CpuInTheSecondAfter();
    std::printf("[ figures  ] %s: wait ended %lld ms after the close; %.3f s CPU in the second after\n", c.name,
                static_cast<long long>(endedAt - closedAt), cpu);
  }
  // The controller answers no request.
  void SilenceRequests() {
    FEmu->SetRequestHandler([](const zemu::Unit&) { return zemu::Answer::Silent(); });
  }
  // The link in command mode with a controller that answers no text.
  void EnterMuteCommandMode() {
    FEmu->SetTextHandler([](const QByteArray&) { return QByteArray(); });
    FEmu->EnterTextMode(QByteArray());
    Link.CommandMode = true;
  }
  // Asks for the exchange code and waits for the reply, which must not come.
  static void ReadExchangeCode() {
    std::array<std::uint8_t, 257> buf{};
    TCommandGuard guard;
    BuildReadExchangeCode(Link.LinkMsg, Link.TxSeq);
    EXPECT_FALSE(WaitReply(buf.data(), static_cast<int>(buf.size())));
  }
  std::unique_ptr<zemu::Emulator> FEmu;
  testsupport::TTestScene& Scene() { return *FScene; }
};

const TDeadPortCase DeadPortCases[] = {
    {"AReplyWait",
     [](DeadPort& t) {
       t.SilenceRequests();
       CheckTimer->SetEnabled(true);
     },
     DeadPort::ReadExchangeCode},
    {"ARawBlockWait",
     [](DeadPort& t) {
       t.FEmu->SetRawBlockHandler([](const zemu::Unit&) { return std::optional<bool>(); });  // never answered
       CheckTimer->SetEnabled(true);
       SendEnq();
       ASSERT_EQ(RequestFlashDownload(), 0);
       CheckTimer->SetEnabled(false);  // as the transfer does
     },
     [] {
       const std::uint8_t block[] = {0x01, 0x02, 0x10, 0x1E, 0x03};
       EXPECT_EQ(SendBlockWaitAck(block, 5), BlockTimedOut);
     }},
    {"TheCommandModeWait", [](DeadPort& t) { t.EnterMuteCommandMode(); },
     [] {
       Link.DataReceived = false;
       SendLine(QStringLiteral("V"));
       EXPECT_FALSE(plat::WaitUntil([] { return Link.DataReceived || Link.PortLost; }, 10000) && !Link.PortLost);
     },
     nullptr, false},
    // The enquiry for a go-ahead (05 32) is out and the controller says nothing.
    {"AGoAheadWait",
     [](DeadPort& t) {
       t.FEmu->WithholdGoAhead(true);
       CheckTimer->SetEnabled(true);
     },
     DeadPort::ReadExchangeCode, [](DeadPort& t) { return t.FEmu->Received().contains(zemu::FromHex("05 32")); }},
    {"AnAcceptanceWait", [](DeadPort& t) { t.SilenceRequests(); },
     [] {
       std::array<std::uint8_t, 1> none{};
       TCommandGuard guard;
       BuildSetStatusLevel(Link.LinkMsg, Link.TxSeq, 3);
       EXPECT_FALSE(WaitCmdAck(none.data(), 1));
     }},
    {"AStreamWait", [](DeadPort& t) { t.SilenceRequests(); },
     [] {
       std::array<std::uint8_t, 257> buf{};
       TCommandGuard guard;
       BuildReadStatistics(Link.LinkMsg, Link.TxSeq, 0);
       EXPECT_EQ(WaitBulkRead(buf.data(), static_cast<int>(buf.size())), 0);
     }},
    {"ACommandLineWait", [](DeadPort& t) { t.EnterMuteCommandMode(); },
     [] { EXPECT_EQ(SendCommandLine(QStringLiteral("V"), 10000), TCommandModeResult::TimedOut); }, nullptr, false},
    // The way back from command mode: the default-mode text is not answered;
    // the port's loss is not followed by a poll.
    {"TheDefaultModeWait",
     [](DeadPort& t) {
       t.EnterMuteCommandMode();
       t.FEmu->SetSilent(true);
       t.Scene().Dialogs().ClearRecords();
     },
     [] { EXPECT_FALSE(ReturnToDefaultMode()); }, nullptr, false,
     [](DeadPort& t) {
       EXPECT_FALSE(Link.CommandMode);
       EXPECT_TRUE(t.Scene().MessageTexts().isEmpty())
           << t.Scene().MessageTexts().join(QStringLiteral(" | ")).toStdString();
     }},
};

TEST_P(DeadPort, EndsWithThePortLost) {
  const TDeadPortCase& c = GetParam();
  c.arrange(*this);
  ASSERT_FALSE(HasFatalFailure());
  CloseDuring(c);
  if (HasFatalFailure()) return;
  if (c.endsPortLost) EXPECT_EQ(Link.LastWaitEnd, TWaitEnd::PortLost);
  if (c.after) c.after(*this);
}

INSTANTIATE_TEST_SUITE_P(Waits, DeadPort, ::testing::ValuesIn(DeadPortCases),
                         [](const ::testing::TestParamInfo<TDeadPortCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Chunking, PollInsideExchange, test::AllChunkings, test::ChunkingName);

}  // namespace
