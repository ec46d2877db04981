// The controller's cable-delay measurement: it accepts, reports its status
// lines once the PC has set a status level, and restarts after a set time.
#include <gtest/gtest.h>
#include "tests/support/TimeFactor.h"

#include "emulator/DeviceModel.h"
#include "emulator/Emulator.h"
#include "tests/emulator/PcSide.h"

using zemu::Answer;
using zemu::Emulator;
using zemu::FromHex;
using zemu::Hex;
using zemu::Unit;

namespace {

// Builds a request with the length byte taken from the data size, so the length only matches for
// data of up to 255 bytes.
Unit Request(std::uint8_t cls, std::uint8_t cmd, const QByteArray& data = {}) {
  Unit u;
  u.kind = zemu::UnitKind::Request;
  u.cls = cls;
  u.cmd = cmd;
  u.length = static_cast<std::uint8_t>(data.size());
  u.data = data;
  return u;
}

TEST(CableDelayModel, StatusLinesFollowTheStatusLevelOfAMeasurementThatStarted) {
  // Both start commands are checked: 0x4E carries eight mask bytes (all zero here), 0x34 carries
  // none.
  for (const std::uint8_t cmd : {std::uint8_t(0x34), std::uint8_t(0x4E)}) {
    zemu::DeviceModel model;
    model.restartAfterCableDelays = true;
    model.cableDelayRestartMs = 2500;
    std::vector<zemu::Frame> sent;
    const auto collect = [&sent](const zemu::Frame& f) { sent.push_back(f); };
    const Answer accepted = model.Respond(Request(0x24, cmd, cmd == 0x4E ? QByteArray(8, '\0') : QByteArray()), collect);
    EXPECT_EQ(accepted.kind, Answer::Kind::Accept);
    // The acceptance carries the model's cableDelayRestartMs, so the emulator can schedule the
    // restart.
    EXPECT_EQ(accepted.restartAfterMs, 2500);
    EXPECT_TRUE(sent.empty());
    // Setting status level 3 releases the held status lines through collect: a frame of class 0x25
    // command 0x24, then the finished text.
    model.Respond(Request(0x25, 0x22, QByteArray(1, '\x03')), collect);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].cls, 0x25);
    EXPECT_EQ(sent[0].cmd, 0x24);
    EXPECT_EQ(sent[1].data, "Cable delay measurement finished");
    // A later level set reports nothing more.
    sent.clear();
    // The lines go out only once; a repeated level set finds nothing pending.
    model.Respond(Request(0x25, 0x22, QByteArray(1, '\x03')), collect);
    EXPECT_TRUE(sent.empty());
  }
}

// Station status of 16 RFPs per unit: RFPs 0-2 linked, not measured; RFP 3
// down, not measured; the rest absent (the master reports four RFPs only).
QByteArray FourStations() { return FromHex("01 FF FF 01 FF FF 01 FF FF 00 FF FF"); }

TEST(CableDelayModel, AMeasurementStoresTheDelaysOfTheLinkedRfpsItCovers) {
  struct Case {
    const char* name;
    std::uint8_t cmd;
    QByteArray masks;
    const char* master;
    const char* slave;
  };
  // Going by the case names, bit n of the masks selects RFP n: 0A sets RFPs 1 and 3, and 01 in the
  // third byte selects RFP 16 on the slave. Only linked RFPs get a delay, so RFP 3 (down) keeps FF
  // FF, and in "all" RFPs 0-2 get 01 80, 01 91 and 01 A2.
  const Case cases[] = {
      {"all", 0x34, {}, "01 01 80 01 01 91 01 01 A2 00 FF FF", "01 02 90 00 FF FF"},
      {"RFPs 1 and 3, slave 16", 0x4E, FromHex("0A 00 01 00 00 00 00 00"), "01 FF FF 01 01 91 01 FF FF 00 FF FF",
       "01 02 90 00 FF FF"},
      {"RFP 17 (down) and absent ones", 0x4E, FromHex("F0 00 FE FF 00 00 00 00"), "01 FF FF 01 FF FF 01 FF FF 00 FF FF",
       "01 FF FF 00 FF FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zemu::DeviceModel model;
    model.stationStatus = FourStations();
    model.slaveStationStatus = FromHex("01 FF FF 00 FF FF");
    EXPECT_EQ(model.Respond(Request(0x24, c.cmd, c.masks)).kind, Answer::Kind::Accept);
    EXPECT_EQ(Hex(model.Respond(Request(0x24, 0x36)).frames.at(0).data), c.master);
    EXPECT_EQ(Hex(model.Respond(Request(0x24, 0x3C)).frames.at(0).data), c.slave);
  }
}

TEST(CableDelayModel, WithoutRestartTheAnswerIsAPlainAcceptance) {
  zemu::DeviceModel model;
  // A fresh model does not restart after a measurement, so the acceptance asks for no delay.
  EXPECT_EQ(model.Respond(Request(0x24, 0x34)).restartAfterMs, 0);
}

TEST(CableDelayEmulator, AcceptedRequestKeepsAnsweringUntilItsDelayedRestart) {
  Emulator emu;
  emu.SetReplyDelayMs(0);
  // At scale 0.02 the 1000 ms boot takes 20 ms and the 5000 ms restart 100 ms.
  emu.SetTimeScale(testsupport::Stretched(0.02));
  emu.SetBootDelayMs(1000);  // 20 ms
  emu.SetRequestHandler([](const Unit&) {
    Answer a = Answer::AcceptOnly();
    a.restartAfterMs = 5000;  // 100 ms
    return a;
  });
  emutest::PcSide pc{emu.SlavePath()};
  pc.Write(FromHex("05 32"));
  EXPECT_EQ(Hex(pc.Take(1)), "06");
  pc.ClearChunks();
  pc.Write(FromHex("00 24 34 00 10 1E 58"));
  EXPECT_EQ(Hex(pc.Take(2)), "00 06");
  const qint64 acceptedAt = pc.NowUs();
  pc.Write(FromHex("10 17 00"));
  pc.ClearChunks();
  // While the restart is pending the controller still answers polls with 15 03.
  pc.Write(FromHex("05 31"));
  EXPECT_EQ(Hex(pc.Take(2)), "15 03");
  pc.ClearChunks();
  EXPECT_EQ(Hex(pc.Take(2, 2000)), "10 04");
  // 100 ms of scaled delay plus the 6 ms restart pause; the bound allows 1 ms of slack.
  EXPECT_GE(pc.Chunks().back().atUs - acceptedAt, 105'000);  // the delay, then the 6 ms restart pause
}

}  // namespace
