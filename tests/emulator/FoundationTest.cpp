// The emulator's ground floor: the standalone program on its printed pty,
// polls answered after the reply delay, what it records, and the chunking of
// what it writes.
#include <gtest/gtest.h>
#include "tests/support/TimeFactor.h"

#include <QProcess>
#include <csignal>

#include "emulator/Emulator.h"
#include "tests/emulator/PcSide.h"

using zemu::Chunking;
using zemu::Emulator;
using zemu::FromHex;
using zemu::Hex;
using zemu::UnitKind;
using emutest::PcSide;
using emutest::PumpUntil;

namespace {

class StandaloneProgram : public ::testing::TestWithParam<int> {};

TEST_P(StandaloneProgram, AnswersPollOnPrintedPtyAndExitsCleanlyOnSignal) {
  QProcess proc;
  proc.setProgram(QStringLiteral(ZOLT_EMULATOR_EXE));
  proc.setArguments({"--delay", "5"});
  proc.start();
  ASSERT_TRUE(proc.waitForStarted(5000));
  QByteArray firstLine;
  QElapsedTimer t;
  t.start();
  while (!proc.canReadLine() && t.elapsed() < 5000) proc.waitForReadyRead(100);
  firstLine = proc.readLine().trimmed();
  ASSERT_TRUE(firstLine.startsWith("/dev/")) << firstLine.constData();

  {
    PcSide pc(QString::fromLocal8Bit(firstLine));
    ASSERT_TRUE(pc.IsOpen());
    pc.Write(FromHex("05 31"));
    EXPECT_EQ(Hex(pc.Take(2, 3000)), "15 03");
  }

  ASSERT_EQ(::kill(static_cast<pid_t>(proc.processId()), GetParam()), 0);
  ASSERT_TRUE(proc.waitForFinished(5000));
  EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(proc.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, StandaloneProgram, ::testing::Values(SIGTERM, SIGINT));

TEST(StandaloneProgramOptions, RefusesAnUnknownChunkingWithAMessage) {
  QProcess proc;
  proc.start(QStringLiteral(ZOLT_EMULATOR_EXE), {"--chunking", "sideways"});
  ASSERT_TRUE(proc.waitForFinished(5000));
  EXPECT_NE(proc.exitCode(), 0);
  EXPECT_TRUE(proc.readAllStandardError().contains("sideways"));
  EXPECT_TRUE(proc.readAllStandardOutput().isEmpty());
}

class InProcess : public ::testing::Test {
 protected:
  Emulator emu;
  PcSide pc{emu.SlavePath()};
};

TEST_F(InProcess, AnswersPollAfterTheReplyDelayAndRecordsIt) {
  ASSERT_TRUE(pc.IsOpen());
  emu.SetReplyDelayMs(60);
  pc.Write(FromHex("05 31"));
  const qint64 sentAt = pc.NowUs();
  EXPECT_EQ(Hex(pc.Take(2)), "15 03");
  ASSERT_EQ(pc.Chunks().size(), 1u);
  EXPECT_GE(pc.Chunks()[0].atUs - sentAt, 55'000);

  ASSERT_EQ(emu.Units().size(), 1u);
  const zemu::Unit& poll = emu.Units()[0];
  EXPECT_EQ(poll.kind, UnitKind::Poll);
  EXPECT_EQ(Hex(poll.wire), "05 31");
  ASSERT_EQ(emu.Writes().size(), 1u);
  EXPECT_EQ(Hex(emu.Writes()[0].bytes), "15 03");
  EXPECT_GE(emu.Writes()[0].atUs - poll.atUs, 59'000);
  EXPECT_EQ(Hex(emu.Received()), "05 31");
}

TEST_F(InProcess, TimeScaleShortensTheReplyDelay) {
  emu.SetReplyDelayMs(2000);
  emu.SetTimeScale(testsupport::Stretched(0.01));
  pc.Write(FromHex("05 31"));
  EXPECT_EQ(Hex(pc.Take(2, 1000)), "15 03");
  ASSERT_EQ(emu.Writes().size(), 1u);
  const qint64 waited = emu.Writes()[0].atUs - emu.Units()[0].atUs;
  EXPECT_GE(waited, 19'000);
  EXPECT_LT(waited, 2'000'000) << "shorter than the delay at time scale 1";
}

TEST_F(InProcess, PollsThatArriveTogetherAreRecordedOneByOne) {
  emu.ExpectProtocolErrors(true);  // polls behind each other on purpose: the second answers no unit
  emu.SetReplyDelayMs(0);
  pc.Write(FromHex("05 31 05 31"));
  EXPECT_TRUE(PumpUntil([&] { return emu.CountOf(UnitKind::Poll) == 2; }, 1000));
  EXPECT_EQ(Hex(emu.Received()), "05 31 05 31");
  // The 15 03 of the first is still queued when the second is read: it answers both.
  EXPECT_EQ(Hex(pc.Collect(50)), "15 03");
}

TEST_F(InProcess, SilentEmulatorRecordsButDoesNotAnswer) {
  emu.SetReplyDelayMs(0);
  emu.SetSilent(true);
  pc.Write(FromHex("05 31"));
  EXPECT_TRUE(pc.Collect(80).isEmpty());
  EXPECT_EQ(emu.CountOf(UnitKind::Poll), 1u);
  emu.SetSilent(false);
  pc.Write(FromHex("05 31"));
  EXPECT_EQ(Hex(pc.Take(2)), "15 03");
}

struct ChunkingCase {
  const char* name;
  Chunking chunking;
  bool together;  // sent with SendCoalesced
  std::vector<const char*> expectedWrites;
};

class Chunkings : public InProcess, public ::testing::WithParamInterface<ChunkingCase> {};

TEST_P(Chunkings, WritesUnitsAsTheModeSays) {
  const ChunkingCase& c = GetParam();
  emu.SetChunking(c.chunking);
  emu.SetByteGapMs(15);
  const QList<QByteArray> units{FromHex("15 03"), FromHex("06"), FromHex("10 17 00")};
  if (c.together) {
    emu.SendCoalesced(units);
  } else {
    for (const QByteArray& u : units) emu.Send(u);
  }
  EXPECT_EQ(Hex(pc.Take(6)), "15 03 06 10 17 00");
  std::vector<QString> writes;
  for (const auto& w : emu.Writes()) writes.push_back(Hex(w.bytes));
  std::vector<QString> expected(c.expectedWrites.begin(), c.expectedWrites.end());
  EXPECT_EQ(writes, expected);
  if (c.chunking == Chunking::ByteByByte && !c.together) {
    // The gap lets the PC read every byte on its own.
    EXPECT_EQ(pc.Chunks().size(), 6u);
    for (std::size_t i = 1; i < emu.Writes().size(); ++i)
      EXPECT_GE(emu.Writes()[i].atUs - emu.Writes()[i - 1].atUs, 14'000);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Chunkings,
    ::testing::Values(ChunkingCase{"unit", Chunking::UnitPerWrite, false, {"15 03", "06", "10 17 00"}},
                      ChunkingCase{"byte", Chunking::ByteByByte, false, {"15", "03", "06", "10", "17", "00"}},
                      ChunkingCase{"coalesced", Chunking::Coalesced, false, {"15 03 06 10 17 00"}},
                      ChunkingCase{"together", Chunking::UnitPerWrite, true, {"15 03 06 10 17 00"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InProcess, ProtocolAnswersFollowTheChunkingToo) {
  emu.SetReplyDelayMs(0);
  emu.SetChunking(Chunking::ByteByByte);
  emu.SetByteGapMs(10);
  pc.Write(FromHex("05 31"));
  EXPECT_EQ(Hex(pc.Take(2)), "15 03");
  EXPECT_EQ(pc.Chunks().size(), 2u);
}

TEST_F(InProcess, SurvivesThePcClosingAndReopeningThePort) {
  emu.SetReplyDelayMs(0);
  {
    PcSide first(emu.SlavePath());
    first.Write(FromHex("05 31"));
    EXPECT_EQ(Hex(first.Take(2)), "15 03");
  }
  emutest::PumpFor(20);
  PcSide again(emu.SlavePath());
  again.Write(FromHex("05 31"));
  EXPECT_EQ(Hex(again.Take(2)), "15 03");
}

}  // namespace

// At a line rate the emulator writes no faster than the line carries the
// bytes and reads each no sooner than it would have crossed the line.
TEST_F(InProcess, LineRatePacesWritesAndReads) {
  emu.ExpectProtocolErrors(true);  // polls behind each other on purpose: the second answers no unit
  ASSERT_TRUE(pc.IsOpen());
  emu.SetReplyDelayMs(0);
  emu.SetLineRate(2000);  // 200 bytes per second: 5 ms a byte
  const QByteArray unit(40, 'A');
  const qint64 sentAt = emu.NowUs();
  emu.Send(unit);
  EXPECT_EQ(pc.Take(40, 3000).size(), 40);
  ASSERT_EQ(emu.Writes().size(), 1u);
  EXPECT_GE(emu.Writes()[0].atUs - sentAt, 195'000);

  emu.ClearLog();
  pc.Write(FromHex("05 31 05 31 05 31 05 31 05 31"));
  const qint64 wroteAt = emu.NowUs();
  ASSERT_TRUE(PumpUntil([&] { return emu.CountOf(UnitKind::Poll) == 5; }, 3000));
  EXPECT_GE(emu.Units().back().atUs - wroteAt, 45'000);

  // Off again: at once.
  ASSERT_TRUE(PumpUntil([&] { return emu.OutputIdle(); }, 3000));
  pc.Collect(50);
  emu.SetLineRate(0);
  emu.ClearLog();
  const qint64 again = emu.NowUs();
  emu.Send(unit);
  EXPECT_EQ(pc.Take(40, 3000).size(), 40);
  ASSERT_EQ(emu.Writes().size(), 1u);
  EXPECT_LT(emu.Writes()[0].atUs - again, 195'000) << "no faster than the paced line";
}

// A unit handled late (the event loop was busy when the line had carried
// it) still arrived when the line had carried it: the answer counts from
// then and goes out as soon as its own bytes would have crossed the line.
TEST_F(InProcess, LineRateAnswersCountFromTheArrivalNotTheLateHandling) {
  ASSERT_TRUE(pc.IsOpen());
  emu.SetReplyDelayMs(0);
  emu.SetLineRate(200);  // 20 bytes per second: 50 ms a byte
  pc.Write(FromHex("05 31"));
  emutest::PumpFor(10);  // read off the pty; on the line for 100 ms
  const qint64 busyFrom = emu.NowUs();
  QThread::msleep(300);  // the loop is busy while the poll arrives and long after
  const qint64 busyTo = emu.NowUs();
  ASSERT_TRUE(PumpUntil([&] { return !emu.Writes().empty(); }, 3000));

  ASSERT_EQ(emu.Arrivals().size(), 1u);
  ASSERT_LT(emu.Arrivals()[0].readUs, busyFrom) << "the emulator did not read the poll before the busy stretch";
  ASSERT_EQ(emu.Units().size(), 1u);
  const qint64 arrived = emu.Units()[0].atUs;
  EXPECT_EQ(arrived, emu.Arrivals()[0].readUs + 100'000);
  EXPECT_EQ(emu.Arrivals()[0].atUs, arrived);
  const qint64 answered = emu.Writes()[0].atUs;
  EXPECT_EQ(emu.Writes()[0].bytes, FromHex("15 03"));
  EXPECT_GE(answered - arrived, 100'000);  // never before its bytes crossed the line
  EXPECT_LT(answered - busyTo, 100'000);   // not another 100 ms after the late handling
}

// Units read together crossed the line one after the other: each arrived
// when its own last byte had, not when the read's last byte had.
TEST_F(InProcess, LineRateUnitsOfOneReadArriveEachAtItsOwnEnd) {
  emu.ExpectProtocolErrors(true);  // polls behind each other on purpose: the second answers no unit
  ASSERT_TRUE(pc.IsOpen());
  emu.SetReplyDelayMs(0);
  emu.SetLineRate(1000);  // 10 ms a byte
  pc.Write(FromHex("05 31 05 31 05 31"));
  ASSERT_TRUE(PumpUntil([&] { return emu.CountOf(UnitKind::Poll) == 3; }, 3000));
  ASSERT_EQ(emu.Arrivals().size(), 1u) << "the emulator read the polls in several reads";
  const qint64 readUs = emu.Arrivals()[0].readUs;
  ASSERT_EQ(emu.Units().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(emu.Units()[i].atUs, readUs + 20'000 * (i + 1)) << i;
}

TEST(StandaloneProgramOptions, RefusesAnInvalidBaudWithAMessage) {
  QProcess proc;
  proc.start(QStringLiteral(ZOLT_EMULATOR_EXE), {"--baud", "fast"});
  ASSERT_TRUE(proc.waitForFinished(5000));
  EXPECT_NE(proc.exitCode(), 0);
  EXPECT_TRUE(proc.readAllStandardError().contains("fast"));
}
