// The link's service exchanges: the text command mode against the emulated
// controller over a pty (entry, one command line and its answer, the way back
// to the framed protocol).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <memory>

#include "device/Comm_service.h"
#include "device/Comm_unit.h"
#include "emulator/DeviceModel.h"
#include "emulator/Emulator.h"
#include "platform/Pump.h"
#include "tests/device/LinkFixture.h"
#include "tests/support/TestScene.h"

using linktest::Bytes;

namespace {

// ---------------------------------------------------------------------------
// Text command mode

class CommandModeService : public ::testing::Test {
 protected:
  static constexpr double Scale = 0.05;  // a 10 s deadline takes 0.5 s

  void SetUp() override {
    FScene = std::make_unique<testsupport::TTestScene>(Scale, testsupport::SceneFolder::None);
    Emu = std::make_unique<zemu::Emulator>();
    Emu->SetTimeScale(Scale);
    Model.Attach(*Emu);
    OpenLink(Emu->SlavePath());
    OnCmdLine = nullptr;
    InstallRxConsumers();  // other cases may have replaced the engine's consumers
    // Polling starts; the keep-alive timer stays off, as around every
    // command-mode exchange.
    SendEnq();
    plat::WaitFor(100);
    Emu->ClearLog();
  }

  void TearDown() override {
    CloseLink();
    Emu.reset();
    OnCmdLine = nullptr;
    FScene.reset();
  }

  TCmdLineHandler Collect() {
    return [this](const QString& piece) { Text += piece; };
  }

  // The PC's bytes from the last request frame the controller read on.
  QByteArray FromLastRequest() const {
    const auto requests = Emu->UnitsOf(zemu::UnitKind::Request);
    if (requests.empty()) return QByteArray();
    const QByteArray& got = Emu->Received();
    return got.mid(got.lastIndexOf(requests.back().wire));
  }

  static int Elapsed(const QElapsedTimer& clock) { return static_cast<int>(clock.elapsed()); }

  zemu::DeviceModel Model;
  std::unique_ptr<zemu::Emulator> Emu;
  QString Text;  // what the line handler got

 private:
  std::unique_ptr<testsupport::TTestScene> FScene;
};

const QByteArray EntryRequest = zemu::FromHex("00 20 20 00 10 1E 40");

TEST_F(CommandModeService, EntryLineAndWayBackGoOutInOrder) {
  ASSERT_EQ(EnterTextCommandMode(Collect(), CommandAnswerTimeout), TCommandModeResult::Answered);
  EXPECT_TRUE(CommandMode);
  bool heldDuringLine = false;
  Emu->SetTextHandler([&](const QByteArray& line) {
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
  EXPECT_FALSE(CommandMode);
  EXPECT_FALSE(CmdLinesOff);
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
  EXPECT_EQ(zemu::Hex(Emu->UnitsOf(zemu::UnitKind::Request).back().wire),
            zemu::Hex(QByteArray("\x00\x20\x4C\x20", 4) + "ZOLT no. 2 go in Command mode  \r" +
                      QByteArray("\x10\x1E\x30", 3)));
  EXPECT_TRUE(CommandMode);
  EXPECT_TRUE(OnCmdLine);
}

TEST_F(CommandModeService, SilenceEndsEachWaitAtItsDeadline) {
  // The entry is not answered: the reply time-out ends it, nothing is installed.
  Model.Silence(0x20, 0x20);
  EXPECT_EQ(EnterTextCommandMode(Collect(), CommandAnswerTimeout), TCommandModeResult::TimedOut);
  EXPECT_EQ(LastWaitEnd, TWaitEnd::TimedOut);
  EXPECT_FALSE(CommandMode);
  EXPECT_FALSE(OnCmdLine);
  EXPECT_FALSE(FromLastRequest().contains('\r'));

  // In command mode, a line the controller does not answer ends at the deadline given.
  Model.Normal(0x20, 0x20);
  SendEnq();  // polling again, as the keep-alive timer would
  ASSERT_EQ(EnterTextCommandMode(Collect(), CommandAnswerTimeout), TCommandModeResult::Answered);
  Emu->SetTextHandler([](const QByteArray&) { return QByteArray(); });
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(SendCommandLine(QStringLiteral("Y 5"), 4000), TCommandModeResult::TimedOut);
  EXPECT_GE(Elapsed(clock), plat::ScaledMs(4000));
  EXPECT_LT(Elapsed(clock), plat::ScaledMs(CommandAnswerTimeout));
  EXPECT_FALSE(LinkBusy());

  // The way back is not answered either: still out of command mode, polling.
  Emu->SetSilent(true);
  clock.restart();
  EXPECT_FALSE(ReturnToDefaultMode());
  EXPECT_GE(Elapsed(clock), plat::ScaledMs(DefaultModeAnswerTimeout));
  EXPECT_FALSE(CommandMode);
  EXPECT_FALSE(CmdLinesOff);
  const QByteArray wayBack = zemu::DefaultModeText() + Bytes({0x05, 0x31});
  EXPECT_TRUE(plat::WaitUntil([&] { return Emu->Received().endsWith(wayBack); }, 2000));
}

TEST_F(CommandModeService, RefusedEntryStaysInTheFramedProtocol) {
  Model.AnswerWith(0x20, 0x20, zemu::Answer::RejectWith(1));
  EXPECT_EQ(EnterTextCommandMode(Collect(), CommandAnswerTimeout), TCommandModeResult::NotEntered);
  EXPECT_FALSE(CommandMode);
  EXPECT_FALSE(OnCmdLine);
}

TEST_F(CommandModeService, BusyLinkOrOverlongLineSendsNothing) {
  ASSERT_EQ(EnterTextCommandMode(Collect(), CommandAnswerTimeout), TCommandModeResult::Answered);
  plat::WaitFor(100);
  Emu->ClearLog();
  {
    TCommandGuard other;
    EXPECT_EQ(SendCommandLine(QStringLiteral("Y 5"), CommandAnswerTimeout), TCommandModeResult::Busy);
    EXPECT_EQ(EnterTextCommandMode(Collect(), CommandAnswerTimeout), TCommandModeResult::Busy);
  }
  EXPECT_EQ(SendCommandLine(QString(SendBufSize, QLatin1Char('x')), CommandAnswerTimeout),
            TCommandModeResult::WriteFailed);
  plat::WaitFor(100);
  EXPECT_EQ(Emu->Received(), QByteArray());
  EXPECT_EQ(Model.ringerDelay, -1);
}

}  // namespace
