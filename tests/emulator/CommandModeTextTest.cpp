// The emulated controller's text command mode against a scripted PC side:
// entered on its own with a greeting, answers with CR LF or LF line ends,
// the flash download it asks for (LF DLE 05) and the blocks it then takes.
#include <gtest/gtest.h>
#include "tests/support/TimeFactor.h"

#include "emulator/DeviceModel.h"
#include "emulator/Emulator.h"
#include "tests/emulator/PcSide.h"

using zemu::FromHex;
using zemu::Hex;
using emutest::PcSide;

namespace {

TEST(CommandModeText, GreetingLineEndsFlashRequestAndItsBlocks) {
  zemu::Emulator emu;
  emu.SetReplyDelayMs(0);
  emu.SetTimeScale(testsupport::Stretched(0.02));
  zemu::DeviceModel model;
  model.Attach(emu);
  PcSide pc{emu.SlavePath()};
  ASSERT_TRUE(pc.IsOpen());

  emu.EnterTextMode("\r\n>");
  EXPECT_EQ(Hex(pc.Take(3)), "0D 0A 3E");
  EXPECT_EQ(emu.LinkMode(), zemu::Recogniser::Mode::Text);
  for (const QByteArray& end : {QByteArray("\r\n"), QByteArray("\n")}) {
    emu.SetTextLineEnd(end);
    pc.ClearChunks();
    pc.Write("Y 5\r");
    const QByteArray text = end + "Ring delay 100 ms" + end + ">";
    EXPECT_EQ(pc.Take(text.size()), text) << end.toHex(' ').toStdString();
  }

  pc.ClearChunks();
  model.RequestFlashDownload();
  EXPECT_EQ(Hex(pc.Take(3)), "0A 10 05");
  // The PC's ACK commits the controller: blocks follow, each answered.
  pc.Write(FromHex("06"));
  pc.ClearChunks();
  pc.Write(FromHex("01 00 05 00 00 00 31 10 1E 37"));
  EXPECT_EQ(Hex(pc.Take(1)), "06");
  pc.ClearChunks();
  pc.Write(FromHex("01 00 05 00 00 00 31 10 1E 38"));  // a wrong checksum
  EXPECT_EQ(Hex(pc.Take(1)), "15");
  ASSERT_EQ(model.transferBlocks.size(), 1u);
  EXPECT_EQ(model.blockVerdicts, 2);
  // The end sequence: the controller restarts.
  pc.ClearChunks();
  pc.Write(FromHex("10 04 00"));
  EXPECT_EQ(Hex(pc.Take(2, 1000)), "10 04");
  EXPECT_EQ(emu.LinkMode(), zemu::Recogniser::Mode::Framed);
}

}  // namespace
