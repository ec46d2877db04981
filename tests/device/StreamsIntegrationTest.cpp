// The engine's consumers against the controller emulator over a real pty, in
// each of the emulator's chunking modes: unsolicited frames reach the main
// window, a capture file is written and closed, a diagnostic log and a
// statistics stream arrive complete, and a malformed frame inside a stream
// does not stop the frames behind it.
#include <gtest/gtest.h>
#include "tests/support/TimeFactor.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include "tests/support/ChunkingParam.h"
#include "tests/support/TestScene.h"
#include "device/api/Comm_commands.h"
#include "device/link/Comm_unit.h"
#include "device/protocol/STD_Protocol_impl.h"
#include "emulator/Emulator.h"
#include "device/api/NicCardStatus.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Pump.h"
#include "tests/support/RecordingEvents.h"

namespace {

QByteArray Hex(const char* text) { return zemu::FromHex(QString::fromLatin1(text)); }

zemu::Frame F(int cls, int cmd, const QByteArray& data) {
  zemu::Frame f;
  f.cls = static_cast<std::uint8_t>(cls);
  f.cmd = static_cast<std::uint8_t>(cmd);
  f.data = data;
  return f;
}

// A log block: block number, last block number, then the rest of its data.
zemu::Frame LogBlock(int number, int last, const QByteArray& rest) {
  QByteArray d;
  for (int v : {number & 0xFF, number >> 8, last & 0xFF, last >> 8}) d.append(static_cast<char>(v));
  return F(0x00, 0x00, d + rest);
}

class StreamsOverPty : public ::testing::TestWithParam<zemu::Chunking> {
 protected:
  void SetUp() override {
    FScene = std::make_unique<testsupport::TTestScene>(Scale, testsupport::SceneFolder::Current);
    ASSERT_TRUE(FScene->Valid());
    InstallRxConsumers();
    FEmu = std::make_unique<zemu::Emulator>();
    FEmu->SetTimeScale(testsupport::Stretched(Scale));
    FEmu->SetChunking(GetParam());
    OpenLink(FEmu->SlavePath());
    CheckTimer->SetEnabled(true);
  }
  void TearDown() override {
    CloseLink();
    FEmu.reset();
    OnEventFrame = nullptr;
    OnCmdLine = nullptr;
    DiagLogFile.Close();
    Link.DiagLogDone = Streams.DiagLogFailed = false;
    FScene.reset();
  }

  bool WaitFor(const std::function<bool()>& done) { return plat::WaitUntil(done, 20000); }
  // A statistics read that the controller answers with these frames; the
  // length of the stream the wait copied.
  int ReadStatistics(const std::vector<zemu::Frame>& frames) {
    FEmu->SetRequestHandler([frames](const zemu::Unit& u) {
      return u.cls == 0x27 ? zemu::Answer::WithFrames(frames) : zemu::DefaultAnswer(u);
    });
    CheckTimer->SetEnabled(false);  // no keep-alive poll inside the stream
    std::array<std::uint8_t, 1024> buf{};
    TCommandGuard guard;
    BuildReadStatistics(Link.LinkMsg, Link.TxSeq, 0x20);
    Poll();
    return WaitBulkRead(buf.data(), static_cast<int>(buf.size()));
  }
  void Poll() { SendEnq(); }

  double Scale = 0.1;
  std::unique_ptr<zemu::Emulator> FEmu;
  testsupport::TRecordingEvents FEvents;  // what the windows are asked to show
  std::unique_ptr<testsupport::TTestScene> FScene;
};

TEST_P(StreamsOverPty, UnsolicitedFramesReachTheirReceivers) {
  QStringList statusLines;
  OnEventFrame = [&](const std::uint8_t* f, int n) {
    statusLines << QString::fromLatin1(reinterpret_cast<const char*>(f + 4), std::min<int>(f[3], n - 4));
  };
  NicCardStatus = {};
  FEmu->QueueUnsolicited(F(0x25, 0x24, "Link 3 down"));
  FEmu->QueueUnsolicited(F(0x21, 0x26, Hex("\"201\" 00 04")));
  FEmu->QueueUnsolicited(F(0x22, 0x46, Hex("01 02 20 00 00 00 00 00 00 00 00 00")));
  Poll();
  ASSERT_TRUE(WaitFor([&] { return NicCardStatus.FSlaveRead && FEmu->CountOf(zemu::UnitKind::Ack) >= 3; }));
  EXPECT_EQ(statusLines, QStringList{"Link 3 down"});
  ASSERT_EQ(FEvents.qdvStatusLines.size(), 1);
  EXPECT_TRUE(FEvents.qdvStatusLines.value(0).startsWith("QDV Call released PP Busy, PP released: Time: "));
  EXPECT_EQ(NicCardStatus.FSlaveUsers, 32);
  EXPECT_EQ(FEmu->CountOf(zemu::UnitKind::Ack), 3u) << "each frame acknowledged once";
}

TEST_P(StreamsOverPty, CaptureFileHoldsTheControllersBytesAndIsClosed) {
  QStringList lines;
  OnCmdLine = [&](const QString& line) {
    if (Link.CmdLineOpen && !lines.isEmpty())
      lines.last() += line;  // the rest of a line that came in pieces
    else
      lines << line;
  };
  Link.CommandMode = true;
  FEmu->SendRaw(Hex("0A 10 00"));
  FEmu->SendCapture({Hex("01 \"C:\\\\XY.BIN\" 00"), Hex("41 10 10 42 10 1E"), Hex("43 44 10 1E"),
                     Hex("10 04") + QByteArray("done\r\n")});
  ASSERT_TRUE(WaitFor([&] { return lines.contains("done"); }))
      << zemu::Hex(FEmu->Received()).toStdString() << " / " << zemu::Hex(FEmu->Sent()).toStdString();
  QFile f(QStringLiteral("XY.BIN"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), Hex("41 10 42 43 44"));
  EXPECT_FALSE(Link.CaptureMode);
  EXPECT_TRUE(Link.CommandMode);
}

TEST_P(StreamsOverPty, DiagnosticLogOfSeveralBlocksArrivesCompleteDespiteAMalformedFrame) {
  ASSERT_TRUE(DiagLogFile.Open(QStringLiteral("diag.log")));
  Link.DiagLogDone = false;
  const QByteArray hdr = Hex("00 00 00 00 00 00 20 21");
  FEmu->QueueUnsolicited(LogBlock(0, 3, hdr + "first"));
  zemu::Frame bad = F(0x00, 0x00, Hex("01 00 03 00 AA"));
  bad.length = 9;  // does not fit its trailer
  FEmu->QueueUnsolicited(bad);
  FEmu->QueueUnsolicited(LogBlock(1, 3, "second"));
  FEmu->QueueUnsolicited(LogBlock(2, 3, Hex("10 10 1E")));
  FEmu->QueueUnsolicited(LogBlock(3, 3, "last"));
  Poll();
  ASSERT_TRUE(WaitFor([] { return Link.DiagLogDone; }));
  EXPECT_FALSE(Streams.DiagLogFailed);
  DiagLogFile.Close();
  QFile f(QStringLiteral("diag.log"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray file = f.readAll();
  EXPECT_TRUE(file.startsWith(Hex("20 21 \"first\" 10 1E")));
  EXPECT_TRUE(file.contains(Hex("20 21 \"second\" 10 1E")));
  EXPECT_TRUE(file.contains(Hex("20 21 10 10 1E 10 1E")));
  EXPECT_TRUE(file.contains(Hex("20 21 \"last\" 10 1E")));
  EXPECT_EQ(file.size(), 4 * 5 + 5 + 6 + 3 + 4) << "four records, each up to its sum byte";
}

TEST_P(StreamsOverPty, StatisticsStreamArrivesComplete) {
  std::vector<zemu::Frame> frames;
  for (int i = 0; i < 6; ++i) frames.push_back(F(0x27, 0x24, Hex("20 20 0A 00 02 00 07 00 05 00")));
  frames[3].data = Hex("20 20 10 17 00 10 17 00");  // stream end bytes as data
  const int n = ReadStatistics(frames);
  ASSERT_EQ(Link.LastWaitEnd, TWaitEnd::StreamEnd) << zemu::Hex(FEmu->Received()).toStdString() << " / "
                                              << zemu::Hex(FEmu->Sent()).toStdString();
  EXPECT_EQ(n, 5 * 17 + 15 + 3) << "six frames and the DLE ETB";
  EXPECT_EQ(FEmu->CountOf(zemu::UnitKind::Ack), 6u);
}

// "The Diagnostic log is finished" comes before its frame's acknowledgement,
// so the controller waits for the user; while the box is open nothing else
// is handled, and what came meanwhile is handled, in order, once it is
// closed. The emulator reports an acknowledgement before the box was closed,
// and any acknowledgement while it is open, as protocol errors.
TEST_P(StreamsOverPty, TheLogFinishedBoxHoldsTheLinkUntilItIsClosed) {
  QStringList statusLines;
  OnEventFrame = [&](const std::uint8_t* f, int n) {
    statusLines << QString::fromLatin1(reinterpret_cast<const char*>(f + 4), std::min<int>(f[3], n - 4));
  };
  zemu::Frame finished = F(0x27, 0x22, Hex("00"));
  finished.seq = 1;
  FEmu->QueueUnsolicited(finished);
  std::size_t boxesInside = 0;
  std::size_t acksInside = 0;
  FScene->Dialogs().AnswerRunning([&] {
    // Meanwhile the controller sends a status line and a "not available"
    // frame (as a controller that does not wait would).
    const std::uint8_t reads = Link.RxEventCount;
    FEmu->SendCoalesced({zemu::EncodeFrame(7, F(0x25, 0x24, "Link 3 down")),
                         zemu::EncodeFrame(8, F(0x20, 0x55, Hex("00 00 00")))});
    WaitFor([&] { return Link.RxEventCount != reads && FEmu->OutputIdle() && VACom->ReadBufUsed() == 0; });
    const std::size_t before = FScene->Dialogs().Records().size();
    plat::ProcessMessages();
    boxesInside = FScene->Dialogs().Records().size() - before;
    acksInside = FEmu->CountOf(zemu::UnitKind::Ack);
  });
  Poll();
  ASSERT_TRUE(WaitFor([&] { return FScene->Dialogs().Records().size() == 2 && FEmu->CountOf(zemu::UnitKind::Ack) == 3; }));
  EXPECT_EQ(acksInside, 0u) << "nothing acknowledged while the box is open";
  EXPECT_EQ(boxesInside, 0u) << "no second box over the first";
  const auto acks = FEmu->UnitsOf(zemu::UnitKind::Ack);
  EXPECT_EQ((std::vector<int>{acks[0].seq, acks[1].seq, acks[2].seq}), (std::vector<int>{1, 7, 8}));
  EXPECT_EQ(statusLines, QStringList{"Link 3 down"});
  EXPECT_EQ(FScene->MessageTexts(), (QStringList{"The Diagnostic log is finished",
                                                 "This function is not available in this Flash Software"}));
  EXPECT_TRUE(FEmu->ProtocolErrors().empty());
}

// Every frame the controller sends carries a wrong sum: each stream takes
// and acknowledges its frames all the same, and the trace marks each one.
TEST_P(StreamsOverPty, FramesWithWrongSumsAreTakenOnEveryStream) {
  struct : ITraceSink {
    QStringList lines;
    bool TraceActive() const override { return true; }
    void AddTraceLine(const QString& line) override { lines << line; }
  } trace;
  TraceSink = &trace;
  FEmu->SetCorruptSums(true);
  // Unsolicited frames.
  QStringList statusLines;
  OnEventFrame = [&](const std::uint8_t* f, int n) {
    statusLines << QString::fromLatin1(reinterpret_cast<const char*>(f + 4), std::min<int>(f[3], n - 4));
  };
  FEmu->QueueUnsolicited(F(0x25, 0x24, "Link 3 down"));
  // A diagnostic log.
  ASSERT_TRUE(DiagLogFile.Open(QStringLiteral("diag.log")));
  Link.DiagLogDone = false;
  FEmu->QueueUnsolicited(LogBlock(0, 1, Hex("00 00 00 00 00 00 20 21") + "first"));
  FEmu->QueueUnsolicited(LogBlock(1, 1, "last"));
  Poll();
  ASSERT_TRUE(WaitFor([&] { return Link.DiagLogDone && FEmu->CountOf(zemu::UnitKind::Ack) >= 3; }));
  EXPECT_EQ(statusLines, QStringList{"Link 3 down"});
  DiagLogFile.Close();
  QFile f(QStringLiteral("diag.log"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().contains(Hex("20 21 \"last\" 10 1E")));
  // A statistics stream.
  std::vector<zemu::Frame> frames(3, F(0x27, 0x24, Hex("20 20 0A 00 02 00 07 00 05 00")));
  const int n = ReadStatistics(frames);
  EXPECT_EQ(Link.LastWaitEnd, TWaitEnd::StreamEnd);
  EXPECT_EQ(n, 3 * 17 + 3) << "three frames and the DLE ETB";
  EXPECT_EQ(FEmu->CountOf(zemu::UnitKind::Ack), 6u) << "every frame acknowledged once";
  const QStringList marks = trace.lines.filter(QRegularExpression(QStringLiteral("sum [0-9A-F]{2}, computed [0-9A-F]{2}")));
  EXPECT_EQ(marks.size(), 6) << trace.lines.join('\n').toStdString();
  EXPECT_TRUE(trace.lines.join('\n').contains(QStringLiteral("01 25 24 0B 4C 69 6E 6B 20 33 20 64 6F 77 6E 10 1E 0E sum 0E, computed 0D")))
      << trace.lines.join('\n').toStdString();
  TraceSink = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Chunking, StreamsOverPty, test::AllChunkings, test::ChunkingName);

}  // namespace
