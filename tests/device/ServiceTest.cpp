// The link's service exchanges: the text command mode against the emulated
// controller over a pty (entry, one command line and its answer, the way back
// to the framed protocol), the keep-alive pause, and the raw-acknowledge
// block loop byte by byte over the port's fake mode.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <deque>
#include <vector>

#include "device/api/Comm_commands.h"
#include "device/flows/Comm_service.h"
#include "device/link/Comm_exchange.h"
#include "device/link/Comm_unit.h"
#include "emulator/DeviceModel.h"
#include "emulator/Emulator.h"
#include "platform/Pump.h"
#include "tests/device/EmulatedController.h"
#include "tests/device/LinkFixture.h"

using linktest::Bytes;

namespace {

// ---------------------------------------------------------------------------
// Text command mode

class CommandModeService : public ctltest::EmulatedController {
 protected:
  void SetUp() override {
    EmulatedController::SetUp();
    OpenLink(Emu().SlavePath());
    // Polling starts; the keep-alive timer stays off, as around every
    // command-mode exchange.
    SendEnq();
    plat::WaitFor(100);
    Emu().ClearLog();
  }

  TCmdLineHandler Collect() {
    return [this](const QString& piece) { Text += piece; };
  }

  // The PC's bytes from the last request frame the controller read on.
  QByteArray FromLastRequest() const {
    const auto requests = Emu().UnitsOf(zemu::UnitKind::Request);
    if (requests.empty()) return QByteArray();
    const QByteArray& got = Emu().Received();
    return got.mid(got.lastIndexOf(requests.back().wire));
  }

  static int Elapsed(const QElapsedTimer& clock) { return static_cast<int>(clock.elapsed()); }

  QString Text;  // what the line handler got
};

const QByteArray EntryRequest = zemu::FromHex("00 20 20 00 10 1E 40");

TEST_F(CommandModeService, EntryLineAndWayBackGoOutInOrder) {
  ASSERT_EQ(EnterTextCommandMode(Collect(), CommandAnswerTimeout), TCommandModeResult::Answered);
  EXPECT_TRUE(Link.CommandMode);
  bool heldDuringLine = false;
  Emu().SetTextHandler([&](const QByteArray& line) {
    heldDuringLine = LinkBusy();
    return Model.CommandLine(line);
  });
  EXPECT_EQ(SendCommandLine(QStringLiteral("Y 5"), CommandAnswerTimeout), TCommandModeResult::Answered);
  EXPECT_TRUE(heldDuringLine) << "the link is held while the answer is awaited";
  EXPECT_FALSE(LinkBusy());
  EXPECT_TRUE(plat::WaitUntil([this] { return Text.contains(QStringLiteral("Ring delay 100 ms")); }, 10000))
      << Text.toStdString();
  EXPECT_EQ(Model.ringerDelay, 5);

  EXPECT_TRUE(ReturnToDefaultMode());
  EXPECT_FALSE(Link.CommandMode);
  EXPECT_FALSE(Link.CmdLinesOff);
  plat::WaitFor(100);
  // The request, the end of its exchange, the lone CR, the line, the
  // default-mode text and the poll; then the polls of the framed protocol.
  const QByteArray expected =
      EntryRequest + Bytes({0x10, 0x17, 0x00, 0x0D}) + "Y 5\r" + zemu::DefaultModeText() + Bytes({0x05, 0x31});
  EXPECT_EQ(zemu::Hex(FromLastRequest().left(expected.size())), zemu::Hex(expected));
  // A framed request goes through again.
  QString mode;
  ReadRingingMode(mode);
  EXPECT_EQ(mode, QString(QChar::fromLatin1(Model.ringingMode)));
}

TEST_F(CommandModeService, SlaveEntryNamesItsUnit) {
  ASSERT_EQ(EnterUnitTextCommandMode(Collect(), 2, CommandAnswerTimeout), TCommandModeResult::Answered);
  EXPECT_EQ(zemu::Hex(Emu().UnitsOf(zemu::UnitKind::Request).back().wire),
            zemu::Hex(QByteArray("\x00\x20\x4C\x20", 4) + "ZOLT no. 2 go in Command mode  \r" +
                      QByteArray("\x10\x1E\x30", 3)));
  EXPECT_TRUE(Link.CommandMode);
  EXPECT_TRUE(OnCmdLine);
}

TEST_F(CommandModeService, SilenceEndsEachWaitAtItsDeadline) {
  // The entry is not answered: the reply time-out ends it, nothing is installed.
  Model.Silence(0x20, 0x20);
  EXPECT_EQ(EnterTextCommandMode(Collect(), CommandAnswerTimeout), TCommandModeResult::TimedOut);
  EXPECT_EQ(Link.LastWaitEnd, TWaitEnd::TimedOut);
  EXPECT_FALSE(Link.CommandMode);
  EXPECT_FALSE(OnCmdLine);
  EXPECT_FALSE(FromLastRequest().contains('\r'));

  // In command mode, a line the controller does not answer ends at the deadline given.
  Model.Normal(0x20, 0x20);
  SendEnq();  // polling again, as the keep-alive timer would
  ASSERT_EQ(EnterTextCommandMode(Collect(), CommandAnswerTimeout), TCommandModeResult::Answered);
  Emu().SetTextHandler([](const QByteArray&) { return QByteArray(); });
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(SendCommandLine(QStringLiteral("Y 5"), 4000), TCommandModeResult::TimedOut);
  EXPECT_GE(Elapsed(clock), plat::ScaledMs(4000));
  EXPECT_LT(Elapsed(clock), plat::ScaledMs(CommandAnswerTimeout));
  EXPECT_FALSE(LinkBusy());

  // The way back is not answered either: still out of command mode, polling.
  Emu().SetSilent(true);
  clock.restart();
  EXPECT_FALSE(ReturnToDefaultMode());
  EXPECT_GE(Elapsed(clock), plat::ScaledMs(DefaultModeAnswerTimeout));
  EXPECT_FALSE(Link.CommandMode);
  EXPECT_FALSE(Link.CmdLinesOff);
  const QByteArray wayBack = zemu::DefaultModeText() + Bytes({0x05, 0x31});
  EXPECT_TRUE(plat::WaitUntil([&] { return Emu().Received().endsWith(wayBack); }, 2000));
}

TEST_F(CommandModeService, RefusedEntryStaysInTheFramedProtocol) {
  Model.AnswerWith(0x20, 0x20, zemu::Answer::RejectWith(1));
  EXPECT_EQ(EnterTextCommandMode(Collect(), CommandAnswerTimeout), TCommandModeResult::NotEntered);
  EXPECT_FALSE(Link.CommandMode);
  EXPECT_FALSE(OnCmdLine);
}

TEST_F(CommandModeService, BusyLinkOrOverlongLineSendsNothing) {
  ASSERT_EQ(EnterTextCommandMode(Collect(), CommandAnswerTimeout), TCommandModeResult::Answered);
  plat::WaitFor(100);
  Emu().ClearLog();
  {
    TCommandGuard other;
    EXPECT_EQ(SendCommandLine(QStringLiteral("Y 5"), CommandAnswerTimeout), TCommandModeResult::Busy);
    EXPECT_EQ(EnterTextCommandMode(Collect(), CommandAnswerTimeout), TCommandModeResult::Busy);
  }
  EXPECT_EQ(SendCommandLine(QString(SendBufSize, QLatin1Char('x')), CommandAnswerTimeout),
            TCommandModeResult::WriteFailed);
  plat::WaitFor(100);
  EXPECT_EQ(Emu().Received(), QByteArray());
  EXPECT_EQ(Model.ringerDelay, -1);
}

// ---------------------------------------------------------------------------
// Keep-alive pause

class KeepAlivePause : public linktest::LinkFixture {};

TEST_F(KeepAlivePause, NoPollWhileItLastsAndPollingAfterwards) {
  CheckTimer->SetEnabled(true);
  {
    TKeepAlivePause pause;
    EXPECT_FALSE(CheckTimer->Enabled());
    plat::WaitFor(2 * CheckTimerInterval);
    EXPECT_EQ(Written(), QByteArray());
  }
  EXPECT_TRUE(CheckTimer->Enabled());
  EXPECT_TRUE(plat::WaitUntil([&] { return Written() == Bytes({0x05, 0x31}); }, 2 * CheckTimerInterval));
}

// ---------------------------------------------------------------------------
// Raw-acknowledge block loop

// The controller's side of a raw transfer over the fake port: every time the
// PC waits for a verdict after writing something new, the next scripted
// answer goes back (none left: silence). It records where the PC's bytes
// stood at each verdict.
class RawController {
 public:
  explicit RawController(std::deque<int> answers) : FAnswers(std::move(answers)) {
    QObject::connect(&FTick, &QTimer::timeout, [this] { Step(); });
    FTick.start(1);
  }

  QByteArray Wire() {
    Step();
    return FWire;
  }
  std::vector<int> AnsweredAt() const { return FAnsweredAt; }
  // The sizes of the PC's bytes seen while no verdict was awaited.
  std::vector<int> SeenBetween() const { return FSeenBetween; }

 private:
  void Step() {
    FWire += VACom->TakeWritten();
    const int size = static_cast<int>(FWire.size());
    if (!Link.RawAckWait) {
      if (size > 0 && (FSeenBetween.empty() || FSeenBetween.back() != size)) FSeenBetween.push_back(size);
      return;
    }
    if (size == FAnsweredSize || FAnswers.empty()) return;
    FAnsweredSize = size;
    FAnsweredAt.push_back(size);
    const int answer = FAnswers.front();
    FAnswers.pop_front();
    VACom->InjectReceived(Bytes({answer}));
  }

  std::deque<int> FAnswers;
  QTimer FTick;
  QByteArray FWire;
  int FAnsweredSize = 0;
  std::vector<int> FAnsweredAt;
  std::vector<int> FSeenBetween;
};

constexpr int ACK = 0x06;
constexpr int NAK = 0x15;

// A block of Size bytes whose bytes count up from First.
QByteArray Block(int Size, int First) {
  QByteArray b;
  for (int i = 0; i < Size; ++i) b.append(static_cast<char>((First + i) & 0xFF));
  return b;
}

class RawBlockLoop : public linktest::LinkFixture {
 protected:
  void SetUp() override {
    linktest::LinkFixture::SetUp();
    Link.RawAckMode = true;  // as the transfers set it after the controller's acceptance
  }

  TRawTransferResult Send(std::vector<QByteArray> blocks, const TRawPacing& pacing = {}) {
    FBlocks = std::move(blocks);
    Requested = 0;
    Acked = 0;
    return SendRawBlocks(
        [this] {
          if (Requested == static_cast<int>(FBlocks.size())) return std::span<const std::uint8_t>();
          const QByteArray& b = FBlocks[static_cast<std::size_t>(Requested++)];
          return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(b.constData()),
                                               static_cast<std::size_t>(b.size()));
        },
        [this] { ++Acked; }, pacing);
  }

  int Requested = 0;  // blocks taken from the source
  int Acked = 0;      // acknowledgements reported

 private:
  std::vector<QByteArray> FBlocks;
};

TEST_F(RawBlockLoop, EveryBlockGoesOutWholeAndIsAcknowledged) {
  RawController controller({ACK, ACK, ACK});
  const QByteArray a = Block(3, 1), b = Block(RawPieceSize, 10), c = Block(450, 50);
  EXPECT_EQ(Send({a, b, c}), TRawTransferResult::Acked);
  EXPECT_EQ(controller.Wire(), a + b + c);
  // Each verdict was awaited only once its whole block was written.
  EXPECT_EQ(controller.AnsweredAt(), (std::vector<int>{3, 3 + RawPieceSize, 3 + RawPieceSize + 450}));
  EXPECT_EQ(Acked, 3);
  EXPECT_EQ(Requested, 3);
  EXPECT_FALSE(LinkBusy());
}

TEST_F(RawBlockLoop, RefusedBlockIsSentAgainAfterItsPause) {
  RawController controller({NAK, ACK, ACK});
  const QByteArray a = Block(201, 7), b = Block(5, 99);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(Send({a, b}, TRawPacing{0, 2000}), TRawTransferResult::Acked);
  EXPECT_GE(clock.elapsed(), plat::ScaledMs(2000));
  EXPECT_EQ(controller.Wire(), a + a + b);
  EXPECT_EQ(controller.AnsweredAt(), (std::vector<int>{201, 402, 407}));
  EXPECT_EQ(Acked, 2);
}

TEST_F(RawBlockLoop, SilenceEndsTheTransferAtTheDeadline) {
  RawController controller({});
  const QByteArray a = Block(10, 0);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(Send({a, Block(10, 20)}), TRawTransferResult::TimedOut);
  EXPECT_GE(clock.elapsed(), plat::ScaledMs(BlockAckTimeout));
  EXPECT_EQ(controller.Wire(), a);
  EXPECT_EQ(Requested, 1);
  EXPECT_EQ(Acked, 0);
  EXPECT_FALSE(Link.RawAckWait);
  EXPECT_FALSE(LinkBusy());
}

TEST_F(RawBlockLoop, BlockRefusedAgainAndAgainEndsTheTransfer) {
  RawController controller(std::deque<int>(MaxBlockRefusals + 1, NAK));
  const QByteArray a = Block(4, 3);
  EXPECT_EQ(Send({a}), TRawTransferResult::RefusedTooOften);
  EXPECT_EQ(controller.Wire(), a.repeated(MaxBlockRefusals));
  EXPECT_EQ(Acked, 0);
}

TEST_F(RawBlockLoop, BusyLinkOrFailedWriteEndsTheTransfer) {
  {
    TCommandGuard other;
    EXPECT_EQ(Send({Block(4, 0)}), TRawTransferResult::Busy);
    EXPECT_EQ(Requested, 0);
    EXPECT_EQ(Written(), QByteArray());
  }
  VACom->SetFailWrites(true);
  EXPECT_EQ(Send({Block(3, 0)}), TRawTransferResult::WriteFailed);    // the last piece
  EXPECT_EQ(Send({Block(450, 0)}), TRawTransferResult::WriteFailed);  // a piece before it
  EXPECT_EQ(Acked, 0);
}

class PacedRawBlockLoop : public RawBlockLoop {
 protected:
  double TimeScale() const override { return 1.0; }
};

TEST_F(PacedRawBlockLoop, PiecesBeforeTheLastAreEachFollowedByTheirGap) {
  RawController controller({ACK});
  const QByteArray a = Block(450, 0);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(Send({a}, TRawPacing{25, 0}), TRawTransferResult::Acked);
  EXPECT_GE(clock.elapsed(), 50);
  EXPECT_EQ(controller.Wire(), a);
  // 200 bytes, a gap, 200 bytes, a gap, and the last 50 with the verdict.
  EXPECT_EQ(controller.SeenBetween(), (std::vector<int>{200, 400, 450}));
  EXPECT_EQ(controller.AnsweredAt(), std::vector<int>{450});
}

}  // namespace
