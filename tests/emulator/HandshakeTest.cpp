// The controller's handshake against scripted PC sides that write and read
// the pty with plain POSIX calls: replies, acceptance, refusals, command
// mode, raw transfers, unsolicited frames, wrong sums, silence and restarts.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include "tests/support/TimeFactor.h"

#include "emulator/Emulator.h"
#include "tests/emulator/PcSide.h"

using zemu::Answer;
using zemu::Chunking;
using zemu::Emulator;
using zemu::Frame;
using zemu::FromHex;
using zemu::Hex;
using zemu::Unit;
using zemu::UnitKind;
using emutest::PcSide;

namespace {

class Handshake : public ::testing::Test {
 protected:
  Handshake() {
    emu.SetReplyDelayMs(0);
    emu.SetTimeScale(testsupport::Stretched(0.02));  // the 1 s boot delay takes 20 ms
  }

  // The PC writes its bytes; returns what the emulator answers (expectLen bytes).
  QString Step(const char* pcSends, qsizetype expectLen) {
    pc.ClearChunks();
    pc.Write(FromHex(pcSends));
    return Hex(pc.Take(expectLen));
  }
  // The PC writes its bytes and the emulator must say nothing.
  QString Quiet(const char* pcSends, int ms = 40) {
    pc.Write(FromHex(pcSends));
    return Hex(pc.Collect(ms));
  }
  // Pumps until the emulator has read every byte the PC wrote (and handled
  // its units); false when it has not within a second.
  bool ReadByController() {
    return emutest::PumpUntil([&] { return emu.Received().size() == pc.Written(); }, 1000);
  }
  // A restart as the controller makes it: silent for the restart pause
  // (counted from fromUs; 300 ms, 6 ms at this scale), 10 04 in one write,
  // silent for the boot time (40 ms here), then polls are answered again.
  void ExpectRestart(qint64 fromUs, qint64 pauseUs = 6'000) {
    constexpr qint64 kBootUs = 40'000;
    pc.ClearChunks();
    ASSERT_EQ(Hex(pc.Take(2, 1000)), "10 04");
    ASSERT_EQ(pc.Chunks().size(), 1u);
    const qint64 announcedAt = pc.Chunks().back().atUs;
    EXPECT_GE(announcedAt - fromUs, pauseUs);
    EXPECT_EQ(Emulator::Phase::Booting, emu.CurrentPhase());
    EXPECT_EQ(Quiet("05 31", 15), "");  // booting
    pc.ClearChunks();
    // Polls until one is answered, for up to ten boot times of this scale.
    qint64 answeredAt = 0;
    QElapsedTimer polling;
    polling.start();
    const qint64 pollForMs = static_cast<qint64>(10 * 1000 * testsupport::Stretched(0.02)) + 200;
    while (answeredAt == 0 && polling.elapsed() < pollForMs) {
      // The next poll goes out only once the controller has read everything
      // and dropped this poll, booting: a poll behind an answer still on its
      // way (a busy machine's delivery) would answer one unit twice.
      pc.Write(FromHex("05 31"));
      ASSERT_TRUE(ReadByController());
      const bool dropped = emu.CurrentPhase() == Emulator::Phase::Booting;
      if (Hex(pc.Take(2, dropped ? 10 : 1000)) == "15 03") answeredAt = pc.Chunks().back().atUs;
    }
    ASSERT_NE(answeredAt, 0) << "no answer after the boot time";
    EXPECT_GE(answeredAt - announcedAt, kBootUs);
    EXPECT_EQ(Emulator::Phase::Idle, emu.CurrentPhase());
  }

  Emulator emu;
  PcSide pc{emu.SlavePath()};
};

struct TraceCase {
  const char* name;
  Chunking chunking;
  int replyDelayMs;
};

class ReadExchangeCodeTrace : public Handshake, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(ReadExchangeCodeTrace, MatchesTheControllerSideOfTheExchangeByteForByte) {
  emu.SetChunking(GetParam().chunking);
  emu.SetByteGapMs(50);  // scaled to 1 ms
  emu.SetReplyDelayMs(GetParam().replyDelayMs);
  emu.SetTimeScale(1.0);
  emu.SetByteGapMs(1);
  const bool wholeUnits = GetParam().chunking != Chunking::ByteByByte;
  const auto answeredAlone = [&] { return !wholeUnits || pc.Chunks().size() == 1; };

  EXPECT_EQ(Step("05 31", 2), "15 03");
  EXPECT_TRUE(answeredAlone());
  EXPECT_EQ(Step("05 32", 1), "06");
  EXPECT_TRUE(answeredAlone());
  EXPECT_EQ(Step("00 24 21 00 10 1E 45", 2), "00 06");
  EXPECT_TRUE(answeredAlone());
  EXPECT_EQ(Quiet("10 17 00", 10), "");
  EXPECT_EQ(Step("05 31", 10), "01 24 22 03 31 32 00 10 1E AC");
  EXPECT_TRUE(answeredAlone());
  EXPECT_EQ(Step("01 06", 3), "10 17 00");
  EXPECT_TRUE(answeredAlone());
  EXPECT_EQ(Step("05 31", 2), "15 03");

  const std::vector<Unit> requests = emu.UnitsOf(UnitKind::Request);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].cls, 0x24);
  EXPECT_EQ(requests[0].cmd, 0x21);
  EXPECT_TRUE(requests[0].sumOk);
  EXPECT_EQ(Hex(emu.Sent()), "15 03 06 00 06 01 24 22 03 31 32 00 10 1E AC 10 17 00 15 03");
  EXPECT_EQ(emu.CurrentPhase(), Emulator::Phase::Idle);
}

INSTANTIATE_TEST_SUITE_P(Chunkings, ReadExchangeCodeTrace,
                         ::testing::Values(TraceCase{"unit_default_delay", Chunking::UnitPerWrite, 20},
                                           TraceCase{"unit", Chunking::UnitPerWrite, 0},
                                           TraceCase{"byte", Chunking::ByteByByte, 0},
                                           TraceCase{"coalesced", Chunking::Coalesced, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Handshake, RequestWithoutReplyEndsAtTheAcceptance) {
  EXPECT_EQ(Step("05 31", 2), "15 03");
  EXPECT_EQ(Step("05 32", 1), "06");
  EXPECT_EQ(Step("00 24 20 01 44 10 1E 89", 2), "00 06");
  EXPECT_EQ(Quiet("10 17 00"), "");
  EXPECT_EQ(Step("05 31", 2), "15 03");
}

TEST_F(Handshake, APollRightBehindTheRequestFrameWaitsForTheEndOfTheExchange) {
  // A poll at once behind the frame: the 00 06 answers that poll, and the
  // reply follows the PC's end of exchange. Outside the one case where the PC
  // does it on purpose (its next frame after an RFP code load), the poll is
  // a protocol error; so is a poll while the go-ahead is out.
  emu.ExpectProtocolErrors(true);
  EXPECT_EQ(Step("05 32", 1), "06");
  EXPECT_EQ(Step("00 24 21 00 10 1E 45 05 31", 2), "00 06");
  EXPECT_EQ(Quiet("", 20), "");
  EXPECT_EQ(Step("10 17 00 05 31", 10), "01 24 22 03 31 32 00 10 1E AC");
  EXPECT_EQ(Step("01 06", 3), "10 17 00");
  EXPECT_EQ(Step("05 31", 2), "15 03");
  ASSERT_EQ(emu.ProtocolErrors().size(), 1u);
  EXPECT_EQ(emu.ProtocolErrors()[0], "poll inside an exchange, before the PC ended it");
  EXPECT_EQ(Step("05 32 05 31", 1), "06");
  ASSERT_EQ(emu.ProtocolErrors().size(), 3u);
  EXPECT_EQ(emu.ProtocolErrors()[1], "poll while the go-ahead for a request was out");
  EXPECT_TRUE(emu.ProtocolErrors()[2].startsWith("second answer to one unit: 05 31")) << emu.ProtocolErrors()[2].toStdString();
}

TEST_F(Handshake, ASecondAnswerToOneUnitIsAProtocolError) {
  // Each poll that waits for its answer is one answer to the unit before it;
  // a poll and an enquiry behind it, before the 15 03 went out, answer the
  // controller's last unit twice.
  emu.ExpectProtocolErrors(true);
  EXPECT_EQ(Step("05 31", 2), "15 03");
  EXPECT_EQ(Step("05 31", 2), "15 03");
  EXPECT_TRUE(emu.ProtocolErrors().empty());
  EXPECT_EQ(Step("05 31 05 32", 3), "15 03 06");
  ASSERT_EQ(emu.ProtocolErrors().size(), 1u);
  EXPECT_TRUE(emu.ProtocolErrors()[0].startsWith("second answer to one unit: 05 32")) << emu.ProtocolErrors()[0].toStdString();
}

TEST_F(Handshake, ReplyFramesDoubleEveryDleButTheTrailersAndUseCyclingSequences) {
  emu.SetRequestHandler([](const Unit& r) {
    if (r.cls == 0x24 && r.cmd == 0x21) return Answer::WithReply(0x24, 0x22, FromHex("10 B8"));  // sum 10
    return zemu::DefaultAnswer(r);
  });
  std::vector<QString> seqs;
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(Step("05 32", 1), "06");
    ASSERT_EQ(Step("00 24 21 00 10 1E 45", 2), "00 06");
    const QString reply = Step("10 17 00 05 31", 11);
    ASSERT_EQ(reply.mid(2), " 24 22 02 10 10 B8 10 1E 10 10");
    seqs.push_back(reply.left(2));
    ASSERT_EQ(Step((reply.left(2) + " 06").toLatin1().constData(), 3), "10 17 00");
  }
  EXPECT_EQ(seqs, (std::vector<QString>{"01", "02", "03", "04", "05", "06", "07", "08", "09", "01"}));
}

TEST_F(Handshake, RepeatedAcknowledgementsAreTolerated) {
  emu.QueueUnsolicited(Frame{0x25, 0x24, "Link 3 down", {}, {}});
  EXPECT_EQ(Step("05 31", 18), "01 25 24 0B 4C 69 6E 6B 20 33 20 64 6F 77 6E 10 1E 0D");
  EXPECT_EQ(Step("01 06 01 06", 3), "10 17 00");
  EXPECT_EQ(Quiet("01 06"), "");
  EXPECT_EQ(Step("05 31", 2), "15 03");
}

TEST_F(Handshake, UnsolicitedFramesGoOneAtATimeEachAfterTheAckOfTheLast) {
  emu.QueueUnsolicited(Frame{0x21, 0x38, {}, {}, {}});
  emu.QueueUnsolicited(Frame{0x21, 0x38, {}, {}, 0x03});
  EXPECT_EQ(Step("05 31", 7), "01 21 38 00 10 1E 59");
  EXPECT_EQ(Step("01 06", 3), "10 17 00");
  EXPECT_EQ(Step("05 31", 7), "03 21 38 00 10 1E 59");
  EXPECT_EQ(Step("03 06", 3), "10 17 00");
  EXPECT_EQ(Step("05 31", 2), "15 03");
  EXPECT_EQ(emu.UnsolicitedQueued(), 0u);
}

TEST_F(Handshake, AFrameThePcDoesNotAcknowledgeIsGivenUpAtTheNextPoll) {
  emu.QueueUnsolicited(Frame{0x21, 0x38, {}, {}, {}});
  EXPECT_EQ(Step("05 31", 7), "01 21 38 00 10 1E 59");
  EXPECT_EQ(Step("05 31", 2), "15 03");
  EXPECT_EQ(Quiet("01 06"), "");  // too late: nothing more
}

TEST_F(Handshake, WrongSumGoesOnTheNextFrameOnly) {
  emu.CorruptNextSum();
  for (const char* expected : {"01 24 22 03 31 32 00 10 1E AD", "02 24 22 03 31 32 00 10 1E AC"}) {
    ASSERT_EQ(Step("05 32", 1), "06");
    ASSERT_EQ(Step("00 24 21 00 10 1E 45", 2), "00 06");
    const QString reply = Step("10 17 00 05 31", 10);
    EXPECT_EQ(reply, expected);
    ASSERT_EQ(Step((reply.left(2) + " 06").toLatin1().constData(), 3), "10 17 00");
  }
}

TEST_F(Handshake, RefusalAcceptsThenEndsTheExchangeWithItsStatus) {
  emu.SetRequestHandler([](const Unit&) { return Answer::RefuseWith(0x05); });
  EXPECT_EQ(Step("05 32", 1), "06");
  EXPECT_EQ(Step("00 22 2A 04 32 30 31 00 10 1E E3", 2), "00 06");
  EXPECT_EQ(Step("10 17 00 05 31", 3), "10 17 05");
  EXPECT_EQ(Step("05 31", 2), "15 03");
}

TEST_F(Handshake, RejectionSendsTheStatusInsteadOfTheAcceptance) {
  emu.SetRequestHandler([](const Unit&) { return Answer::RejectWith(0x02); });
  EXPECT_EQ(Step("05 32", 1), "06");
  EXPECT_EQ(Step("00 24 4C 01 00 10 1E 71", 3), "10 17 02");
  EXPECT_EQ(Step("05 31", 2), "15 03");
}

TEST_F(Handshake, SilenceLeavesTheRequestUnansweredAndTheLinkUsable) {
  emu.SetRequestHandler([](const Unit&) { return Answer::Silent(); });
  EXPECT_EQ(Step("05 32", 1), "06");
  EXPECT_EQ(Quiet("00 24 21 00 10 1E 45"), "");
  EXPECT_EQ(Step("05 31", 2), "15 03");
}

TEST_F(Handshake, GoingSilentStopsEveryAnswer) {
  emu.SetSilent(true);
  EXPECT_EQ(Quiet("05 31"), "");
  EXPECT_EQ(Quiet("05 32"), "");
  emu.SetSilent(false);
  EXPECT_EQ(Step("05 31", 2), "15 03");
}

TEST_F(Handshake, DleEscEndsTheExchange) {
  EXPECT_EQ(Step("10 1B", 3), "10 17 00");
}

struct CommandEntryCase {
  const char* name;
  const char* request;
};

class CommandModeEntry : public Handshake, public ::testing::WithParamInterface<CommandEntryCase> {};

TEST_P(CommandModeEntry, SwitchesToTextAfterTheAcceptanceAndBackAtTheDefaultModeText) {
  EXPECT_EQ(Step("05 32", 1), "06");
  EXPECT_EQ(Step(GetParam().request, 2), "00 06");
  EXPECT_EQ(emu.LinkMode(), zemu::Recogniser::Mode::Text);
  pc.Write(FromHex("10 17 00"));
  EXPECT_EQ(Step("0D", 3), "0D 0A 3E");
  EXPECT_EQ(Quiet("05 31"), "");  // polls are ignored in text mode
  EXPECT_EQ(Step("\"ver\" 0D", 3), "0D 0A 3E");
  const std::vector<Unit> lines = emu.UnitsOf(UnitKind::TextLine);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].data, QByteArray("ver"));

  pc.ClearChunks();
  pc.Write(zemu::DefaultModeText());
  EXPECT_EQ(Hex(pc.Take(2)), "15 03");
  EXPECT_EQ(emu.LinkMode(), zemu::Recogniser::Mode::Framed);
  EXPECT_EQ(Step("05 31", 2), "15 03");
}

INSTANTIATE_TEST_SUITE_P(
    Requests, CommandModeEntry,
    ::testing::Values(CommandEntryCase{"master", "00 20 20 00 10 1E 40"},
                      CommandEntryCase{"unit", "00 20 4C 20 \"ZOLT no. 1 go in Command mode\" 20 20 0D 10 1E 2F"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Handshake, ProbeTextAndPollTogetherGetOneAnswer) {
  pc.Write(zemu::DefaultModeText() + FromHex("05 31"));
  EXPECT_EQ(Hex(pc.Collect(60)), "15 03");
}

TEST_F(Handshake, RawTransferAcknowledgesEachBlockThenRestarts) {
  EXPECT_EQ(Step("05 32", 1), "06");
  EXPECT_EQ(Step("00 24 2C 00 10 1E 50", 2), "00 06");
  EXPECT_EQ(emu.LinkMode(), zemu::Recogniser::Mode::RawBlocks);
  // A block split like the transfer's 200-byte pieces: only its end is answered.
  pc.Write(FromHex("02 00 00 10 10 00 00"));
  EXPECT_EQ(Hex(pc.Collect(20)), "");
  EXPECT_EQ(Step("41 42 10 1E 10 10", 1), "06");
  EXPECT_EQ(Step("01 00 05 00 00 00 31 10 1E 77", 1), "06");
  emu.SetBootDelayMs(2000);
  pc.Write(FromHex("10 04 00 05 31"));
  ExpectRestart(pc.NowUs());
  EXPECT_EQ(emu.CountOf(UnitKind::RawBlock), 2u);
}

TEST_F(Handshake, FlashDownloadAskedForInCommandModeStartsWithALoneAck) {
  EXPECT_EQ(Step("05 32", 1), "06");
  EXPECT_EQ(Step("00 20 20 00 10 1E 40", 2), "00 06");
  pc.Write(FromHex("10 17 00 06"));
  EXPECT_EQ(Step("01 00 05 00 00 00 31 10 1E 77", 1), "06");
  EXPECT_EQ(Step("10 04 00", 2), "10 04");
}

TEST_F(Handshake, RestartCommandPausesAfterTheExchangeThenAnnouncesAndBoots) {
  emu.SetBootDelayMs(2000);     // 40 ms at this scale
  emu.SetRestartPauseMs(1500);  // 30 ms
  EXPECT_EQ(Step("05 32", 1), "06");
  EXPECT_EQ(Step("00 24 31 00 10 1E 55", 2), "00 06");
  // The PC ends the exchange late: the pause counts from its 10 17 00.
  EXPECT_EQ(Hex(pc.Collect(15)), "");
  const qint64 endedAt = pc.NowUs();
  pc.Write(FromHex("10 17 00 05 31"));  // unanswered while restarting
  ExpectRestart(endedAt, 30'000);
}

TEST_F(Handshake, InjectedRestartPausesThenAnnouncesInOneWriteAndBoots) {
  emu.SetChunking(Chunking::ByteByByte);
  emu.SetBootDelayMs(2000);
  const qint64 startedAt = pc.NowUs();
  emu.Restart();
  EXPECT_EQ(emu.CurrentPhase(), Emulator::Phase::Booting);
  // A poll in the restart pause is read and dropped (the pause may end
  // meanwhile on a busy machine: its 10 04 is left for the check below).
  pc.Write(FromHex("05 31"));
  ASSERT_TRUE(ReadByController());
  EXPECT_EQ(emu.CurrentPhase(), Emulator::Phase::Booting);
  EXPECT_FALSE(emu.Sent().contains(FromHex("15 03")));
  ExpectRestart(startedAt);
}

TEST_F(Handshake, AStreamOfReplyFramesGoesFrameByFrameOnAcks) {
  emu.SetRequestHandler([](const Unit&) {
    return Answer::WithFrames({Frame{0x27, 0x24, FromHex("20 20"), {}, {}}, Frame{0x27, 0x24, FromHex("20 21"), {}, {}}});
  });
  EXPECT_EQ(Step("05 32", 1), "06");
  EXPECT_EQ(Step("00 27 25 01 20 10 1E 6C", 2), "00 06");
  EXPECT_EQ(Step("10 17 00 05 31", 9), "01 27 24 02 20 20 10 1E 8D");
  EXPECT_EQ(Step("01 06", 9), "02 27 24 02 20 21 10 1E 8E");
  EXPECT_EQ(Step("02 06", 3), "10 17 00");
}

}  // namespace
