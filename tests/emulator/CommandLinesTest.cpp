// The emulated controller's command-mode lines: the diagnostics of the unit
// the command mode was entered for, the erase with its code check, the unit
// restarts and lines left unanswered.
#include <gtest/gtest.h>

#include "emulator/DeviceModel.h"

namespace {

// A command-mode request as the model reads it: plain, or for unit n.
zemu::Unit Entry(int unit) {
  zemu::Unit u;
  u.kind = zemu::UnitKind::Request;
  u.cls = 0x20;
  u.cmd = unit == 0 ? 0x20 : 0x4C;
  if (unit != 0) u.data = "ZOLT no. " + QByteArray::number(unit) + " go in Command mode  \r";
  return u;
}

TEST(CommandLinesTest, LinesAnswerAsTheControllerDoes) {
  struct Case {
    const char* name;
    int unit;
    QList<QByteArray> lines;
    QByteArray lastAnswer;  // what the last line gets
    int clears;
    std::vector<int> restarts;
  };
  const std::vector<Case> cases{
      {"t lists the master's RFPs", 1, {"t"}, "\r\nRFP diagnostics\r\nRFP 03: status 2 sync 1\r\n>", 0, {}},
      {"t lists the slave's RFPs", 2, {"t"}, "\r\nRFP diagnostics\r\nRFP 20: status 0 sync 1\r\n>", 0, {}},
      {"v gives the PCS versions", 0, {"v"}, "\r\nRFP PCS versions\r\nRFP 03: PCS3\r\n>", 0, {}},
      {"E asks for the code", 0, {"E"}, "\r\nErase EEPROM, code:", 0, {}},
      {"the right code erases", 0, {"E", "4711"}, "4711\r\nEEPROM cleared\r\n>", 1, {}},
      {"a wrong code is refused", 0, {"E", "1234"}, "1234\r\nWrong code, EEPROM not cleared\r\n>", 0, {}},
      {"a code without E is just a line", 0, {"4711"}, "\r\n>", 0, {}},
      {"R1 and R2 restart their units", 0, {"R1", "R2"}, "\r\nUnit 2 restart\r\n>", 0, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zemu::DeviceModel model;
    model.rfps.clear();
    model.rfps[3].status = 2;
    model.rfps[3].pcs = "PCS3";
    model.rfps[20].pcs = "PCS20";
    model.Respond(Entry(c.unit));
    QByteArray answer;
    for (const QByteArray& line : c.lines) answer = model.CommandLine(line);
    EXPECT_EQ(answer, c.lastAnswer);
    EXPECT_EQ(model.eepromClears, c.clears);
    EXPECT_EQ(model.unitRestarts, c.restarts);
  }
}

TEST(CommandLinesTest, ASilentLineGetsNothingAndANewEntryForgetsTheErase) {
  zemu::DeviceModel model;
  model.silentLines = {"E"};
  EXPECT_TRUE(model.CommandLine("E").isEmpty());
  EXPECT_FALSE(model.eraseCodeAwaited);
  model.silentLines.clear();
  model.CommandLine("E");
  model.Respond(Entry(0));
  EXPECT_EQ(model.CommandLine("4711"), "\r\n>");
  EXPECT_EQ(model.eepromClears, 0);
}

}  // namespace
