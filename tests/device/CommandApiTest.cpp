// The command API against the emulated controller over a real pty: the
// request bytes the controller received and the decoded results, and the
// failure results for silence, refusals, command mode and short replies.
#include <gtest/gtest.h>
#include "tests/support/TimeFactor.h"

#include <QByteArray>
#include <QTimer>
#include <functional>
#include <memory>

#include "device/api/Comm_commands.h"
#include "device/flows/Comm_service.h"
#include "device/link/Comm_exchange.h"
#include "device/api/Comm_services_api.h"
#include "device/link/Comm_unit.h"
#include "device/util/NumberConverting.h"
#include "device/model/ZOLT_Classes.h"
#include "emulator/DeviceModel.h"
#include "emulator/Emulator.h"
#include "device/api/NicCardStatus.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Pump.h"
#include "tests/device/CommandApiFixture.h"
#include "tests/support/FailureTable.h"
#include "tests/support/TestScene.h"

namespace {

using namespace apitest;

// ---- One call per row: a representative device state, the request bytes and
// the decoded result. ----

struct ApiCase {
  // Passed to SCOPED_TRACE, so a failing comparison names the row it came from.
  const char* name;
  // Sets up only what the row needs. The loop gives every row a freshly constructed DeviceModel
  // first, so a null state means the model's defaults.
  std::function<void(DeviceModel&)> state;
  // Makes the one API call and turns its outcome into text. Integer results and filled strings can
  // then be compared the same way against result.
  std::function<QString()> call;
  QByteArray request;  // wire bytes the controller received
  // The exact text the call must give. Suffixes such as "+handler" or "+wiped" are added by the
  // call lambda itself.
  QString result;
  std::function<void(const DeviceModel&)> check;  // the model after a write
};

// Rows run in order inside one fixture. EachCallSendsItsRequestAndDecodesTheReply resets Model and
// SmallSystem before every row, so no row depends on what an earlier one wrote.
std::vector<ApiCase> Cases() {
  const QByteArray unsetCodes = QByteArray(10, char(0xFF));
  std::vector<ApiCase> cases = {
      {"CheckPassword", nullptr, [] { return Dec(CheckPassword("secret")); },
       FromHex("00 20 22 00 73 65 63 72 65 74 00 10 1E C8"), "1", nullptr},
      {"ReadStatusMessageLevel", [](DeviceModel& m) { m.statusLevel = 2; },
       [] { return Dec(ReadStatusMessageLevel()); }, FromHex("00 25 20 00 10 1E 45"), "2", nullptr},
      {"SetStatusMessageLevel", nullptr,
       [] {
         // The empty lambda is the event-frame handler. A successful set is expected to leave
         // OnEventFrame installed, so "0+handler" checks both the result and that side effect.
         const int r = SetStatusMessageLevel(3, [](const std::uint8_t*, int) {});
         // OnEventFrame is tested as a boolean: with no handler left installed, only the number
         // remains.
         return Dec(r) + (OnEventFrame ? "+handler" : "");
       },
       FromHex("00 25 22 01 03 10 1E 4B"), "0+handler", [](const DeviceModel& m) { EXPECT_EQ(m.statusLevel, 3); }},
      {"SetSubscriptionMode", nullptr, [] { return Dec(SetSubscriptionMode('A')); },
       FromHex("00 24 20 01 41 10 1E 86"), "1", [](const DeviceModel& m) { EXPECT_EQ(m.subscription, 'A'); }},
      {"ReadExchangeCode", [](DeviceModel& m) { m.exchangeCode = "4711"; }, [] { return Text(ReadExchangeCode); },
       FromHex("00 24 21 00 10 1E 45"), "4711", nullptr},
      {"WriteExchangeCode", nullptr, [] { return Dec(WriteExchangeCode("123")); },
       FromHex("00 24 23 06 31 32 33 00 10 1E E3"), "0", [](const DeviceModel& m) { EXPECT_EQ(m.exchangeCode, "123"); }},
      {"WriteExchangeCodeEmpty", nullptr, [] { return Dec(WriteExchangeCode("")); }, FromHex("00 24 23 00 10 1E 47"),
       "0", [](const DeviceModel& m) { EXPECT_EQ(m.exchangeCode, ""); }},
      {"ReadRingingMode", [](DeviceModel& m) { m.ringingMode = 'C'; }, [] { return Text(ReadRingingMode); },
       FromHex("00 24 25 00 10 1E 49"), "C", nullptr},
      {"WriteRingingMode", nullptr, [] { return Dec(WriteRingingMode("Bxyz")); }, FromHex("00 24 27 01 42 10 1E 8E"),
       "0", [](const DeviceModel& m) { EXPECT_EQ(m.ringingMode, 'B'); }},
      {"ReadDateTimeHex", nullptr, [] { return Text(ReadDateTimeHex); }, FromHex("00 24 2D 00 10 1E 51"),
       "25;12;13;45;", nullptr},
      {"ReadDateTime", nullptr, [] { return Dec(ReadDateTime()); }, FromHex("00 24 2D 00 10 1E 51"),
       Dec(25 + (12 << 8) + (13 << 16) + (45 << 24)), nullptr},
      {"WriteDateTime", nullptr, [] { return Dec(WriteDateTime("25", "12", "13", "45")); },
       FromHex("00 24 2F 04 25 12 13 45 10 1E E6"), "0",
       [](const DeviceModel& m) { EXPECT_EQ(m.dateTimeBcd, (std::array<std::uint8_t, 4>{0x25, 0x12, 0x13, 0x45})); }},
      {"ReadSystemInfoFlashModel",
       [](DeviceModel& m) {
         m.identity = {"71640021", "E1", "B1", "ARI", "D", "T"};
         // In the Solo layout the decoded text puts a 0 after the fourth identity field, before
         // "D". The MasterSlave row shows 1 and 2 in that place, and the Small row shows no
         // marker.
         m.layout = DeviceModel::Layout::Solo;
       },
       [] { return Text(ReadSystemInfo); }, FromHex("00 24 32 00 10 1E 56"), "71640021;E1;B1;ARI;0;D;T;", nullptr},
      {"ReadSystemInfoMasterSlave",
       [](DeviceModel& m) {
         m.identity = {"72810300", "F2", "B2", "MARI", "0101", "1200"};
         m.slave = {"72810301", "F3", "B3", "SARI", "0202", "1300"};
         // MasterSlave gives the master's group and then the slave's, each with its marker after
         // the fourth field: "MARI;1" and "SARI;2".
         m.layout = DeviceModel::Layout::MasterSlave;
       },
       [] { return Text(ReadSystemInfo); }, FromHex("00 24 32 00 10 1E 56"),
       "72810300;F2;B2;MARI;1;0101;1200;72810301;F3;B3;SARI;2;0202;1300;", nullptr},
      {"ReadSystemInfoSmallModel",
       [](DeviceModel& m) {
         m.identity = {"60417700", "F4", "B4", "BARI", "3112", "2359"};
         // Small layout: six fields with no marker, so "3112;2359" directly follow "BARI".
         m.layout = DeviceModel::Layout::Small;
       },
       [] { return Text(ReadSystemInfo); }, FromHex("00 24 32 00 10 1E 56"), "60417700;F4;B4;BARI;3112;2359;", nullptr},
      {"MeasureAllCableDelays", nullptr, [] { return Dec(MeasureAllCableDelays()); }, FromHex("00 24 34 00 10 1E 58"),
       "1", nullptr},
      {"MeasureCableDelays", nullptr, [] { return Dec(MeasureCableDelays(0x10, 0x10, 0, 0, 0, 0, 0, 0)); },
       FromHex("00 24 4E 08 10 10 10 10 00 00 00 00 00 00 10 1E 9A"), "1", nullptr},
      {"ReadStationStatus", [](DeviceModel& m) { m.stationStatus = Bytes({1, 1, 0x2C, 0, 0xFF, 0xFF}); },
       [] { return Text(ReadStationStatus); }, FromHex("00 24 36 00 10 1E 5A"), "1;1;44;0;255;255;", nullptr},
      {"ReadSlaveStationStatus", [](DeviceModel& m) { m.slaveStationStatus = Bytes({0, 0xFF, 0xFF}); },
       [] { return Text(ReadSlaveStationStatus); }, FromHex("00 24 3C 00 10 1E 60"), "0;255;255;", nullptr},
      {"ChangePassword", nullptr,
       [] {
         // Both new entries match, and "secret" is the old password the request carries.
         const int r = ChangePassword("new1", "new1", "secret");
         // After the call the link's outgoing message must no longer hold the password. Its length
         // is 0 and byte 5 of its frame reads 0.
         const bool wiped = Link.LinkMsg.FLength == 0 && Link.LinkMsg.FFrame[5] == 0;
         return Dec(r) + (wiped ? "+wiped" : "+kept");
       },
       PcFrame(0x24, 0x3A, QByteArray("new1\0new1\0secret\0", 17)), "1+wiped",
       [](const DeviceModel& m) { EXPECT_EQ(m.password, "new1"); }},
      {"ReadSubscriptionMode", [](DeviceModel& m) { m.subscription = 'A'; },
       [] { return QString(ReadSubscriptionMode()); }, FromHex("00 24 3E 00 10 1E 62"), "A", nullptr},
      {"ReadNewCallsState", [](DeviceModel& m) { m.newCallsBlocked = 1; }, [] { return Dec(ReadNewCallsState()); },
       FromHex("00 24 4C 00 10 1E 70"), "1", nullptr},
      {"SetNewCallsState", nullptr, [] { return Dec(SetNewCallsState(1)); }, FromHex("00 24 4C 01 01 10 1E 72"), "0",
       [](const DeviceModel& m) { EXPECT_EQ(m.newCallsBlocked, 1); }},
      {"ReadEepromHeader",
       [](DeviceModel& m) {
         // The second entry starts right after the first entry's three bytes: 0x12345 + 3 =
         // 0x12348.
         m.eeprom = {{0x00012345, QByteArray("abc")}, {0x00012348, QByteArray("de")}};
       },
       [] {
         // Zero-initialised, so any byte the reply does not fill compares as 0.
         TReplyBuffer buf{};
         // The expected "24" is buf[0], the count byte. The 3 at data offset 9 matches the length
         // of "abc", and the three bytes at data offset 14 are that entry's contents.
         const int r = ReadEepromHeader(buf);
         // Buf: n, seq, class, command, L, data ...
         return Dec(r) + ";" + Dec(buf[0]) + ";" + Dec(buf[5 + 4]) + ";" + Dec(buf[5 + 9]) + ";" +
                QString::fromLatin1(reinterpret_cast<const char*>(&buf[5 + 14]), 3);
       },
       FromHex("00 24 42 09 00 00 00 00 00 00 00 00 00 10 1E 6F"), "0;24;1;3;abc", nullptr},
      {"ReadEepromBlock",
       [](DeviceModel& m) {
         // The same two entries as the header row, so the block reply can be checked against the
         // second of them.
         m.eeprom = {{0x00012345, QByteArray("abc")}, {0x00012348, QByteArray("de")}};
       },
       [] {
         TReplyBuffer buf{};
         // The expected 2 at data offset 9 is the length of "de". The 72 at offset 10 equals 0x48,
         // the low byte of 0x12348, the second entry's address.
         const int r = ReadEepromBlock(buf, 0, 0, true);
         return Dec(r) + ";" + Dec(buf[5 + 9]) + ";" + Dec(buf[5 + 10]) + ";" +
                QString::fromLatin1(reinterpret_cast<const char*>(&buf[5 + 14]), 2);
       },
       FromHex("00 24 44 05 00 00 00 00 00 10 1E 6D"), "0;2;72;de", nullptr},
      {"WriteImpedance", nullptr, [] { return Dec(WriteImpedance(5)); }, FromHex("00 24 56 01 05 10 1E 80"), "0",
       [](const DeviceModel& m) { EXPECT_EQ(m.impedance, 5); }},
      {"ReadImpedance", [](DeviceModel& m) { m.impedance = 9; }, [] { return Dec(ReadImpedance()); },
       FromHex("00 24 54 00 10 1E 78"), "9", nullptr},
      {"ReadIwuVersions",
       [](DeviceModel& m) {
         m.cards[3].present = true;
         // A present card reports the type code set here, followed by ten 255s for its settings in
         // the default model.
         m.cards[3].typeCode = 7;
       },
       [] {
         QString s;
         ReadIwuVersions(3, s);
         return s;
       },
       FromHex("00 23 20 01 33 10 1E 77"), "0;3;7;255;255;255;255;255;255;255;255;255;255;", nullptr},
      {"ReadIwuVersionsAbsentCard", nullptr,
       [] {
         QString s;
         // Card 12 was never made present, so its type field reads 0 while the ten settings still
         // read 255.
         ReadIwuVersions(12, s);
         return s;
       },
       FromHex("00 23 20 01 8C 10 1E D0"), "0;12;0;255;255;255;255;255;255;255;255;255;255;", nullptr},
      {"ReadIwuVersionsSmallModel",
       [](DeviceModel&) { SmallSystem = true; },
       [] {
         QString s;
         ReadIwuVersions(5, s);
         return s;
       },
       FromHex("00 23 20 01 B0 10 1E F4"), "0;0;7;255;255;255;255;255;255;255;255;255;255;", nullptr},
      {"WriteIwuCodes", [](DeviceModel& m) { m.cards[8].present = true; },
       [] { return Dec(WriteIwuCodes(8, TIwuValues{2, 255, 17, 1, 255, 2, 1, 1, 2, 12})); },
       FromHex("00 23 22 0D 88 FF 03 02 FF 11 01 FF 02 01 01 02 0C 10 1E 00"), "0",
       [](const DeviceModel& m) {
         // The model ends with exactly the ten values passed. The length byte 0D covers the card
         // byte and the rest of the wire form of these values.
         EXPECT_EQ(m.cards[8].values, (std::array<std::uint8_t, 10>{2, 255, 17, 1, 255, 2, 1, 1, 2, 12}));
       }},
      {"WriteIwuCodesSmallModel", [](DeviceModel&) { SmallSystem = true; },
       [] { return Dec(WriteIwuCodes(0, TIwuValues{2, 255, 17, 1, 255, 2, 1, 1, 2, 12})); },
       FromHex("00 23 22 0D B0 FF 03 02 FF 11 01 FF 02 01 01 02 0C 10 1E 28"), "0", nullptr},
      {"WriteIwuLine", nullptr,
       [] { return Dec(WriteIwuLine(0, 2, TUserTexts{"Carl", "301", "Stb", "Pres", "IPEI9", "55"})); },
       PcFrame(0x22, 0x20, QByteArray("02IPEI9\0" "301\0Carl\0Stb\0Pres\0" "55\0", 29)), "0",
       [](const DeviceModel& m) {
         // The expected request puts the serial first after the "02" prefix, then the second,
         // first, third, fourth and sixth TUserTexts entries: 2+6+4+5+4+5+3 = 29 bytes. The model
         // must still file each text under its own field.
         ASSERT_TRUE(m.cards[0].users[2].has_value());
         EXPECT_EQ(m.cards[0].users[2]->serialNo, "IPEI9");
         EXPECT_EQ(m.cards[0].users[2]->name, "Carl");
         EXPECT_EQ(m.cards[0].users[2]->acNo, "55");
       }},
      {"WriteIwuLinePlaceTaken",
       [](DeviceModel& m) { m.cards[0].users[2] = DeviceModel::User{"Old", "300", "", "", "S", ""}; },
       [] { return Dec(WriteIwuLine(0, 2, TUserTexts{"Carl", "301", "", "", "IPEI9", ""})); },
       PcFrame(0x22, 0x20, QByteArray("02IPEI9\0" "301\0Carl\0\0\0\0", 20)), "2", nullptr},
      {"ReadIwuLine",
       [](DeviceModel& m) {
         m.cards[9].present = true;
         // Blanks come back trimmed: " " gives an empty field and "12  " gives "12". The 51 in the
         // text is the place byte as sent, 0x33.
         m.cards[9].users[3] = DeviceModel::User{"Anna", " ", "12  ", "Pres", "IPEI1", ""};
       },
       [] {
         QString s;
         ReadIwuLine(9, 3, s);
         return s;
       },
       FromHex("00 22 22 02 89 33 10 1E 02"), "0;9;51;Anna;;12;Pres;IPEI1;;", nullptr},
      {"ReadIwuLineEmptyLine", nullptr,
       [] {
         QString s;
         // An empty place gives status 1, the place byte 0x37 = 55, and every user field empty.
         ReadIwuLine(0, 7, s);
         return s;
       },
       FromHex("00 22 22 02 30 37 10 1E AD"), "1;0;55;;;;;;;", nullptr},
      {"ReadUserOnLocalNo",
       [](DeviceModel& m) { m.cards[0].users[4] = DeviceModel::User{"Bo", "201", "S", "P", "IPEI2", "7"}; },
       [] {
         QString s;
         // The number goes out NUL-terminated. The result's 52 is the character '4', for users[4]
         // where "201" sits.
         ReadUserOnLocalNo("201", s);
         return s;
       },
       FromHex("00 22 2A 04 32 30 31 00 10 1E E3"), "0;0;52;Bo;201;S;P;IPEI2;7;", nullptr},
      {"UpdateIwuLine",
       [](DeviceModel& m) { m.cards[0].users[2] = DeviceModel::User{"Old", "300", "s", "p", "IPEI3", "1"}; },
       [] { return Dec(UpdateIwuLine(0, 2, TUserTexts{})); },
       FromHex("00 22 24 0C 30 32 20 00 20 00 20 00 20 00 20 00 10 1E 54"), "0",
       [](const DeviceModel& m) {
         // With default TUserTexts the update sends five texts, each as a single blank after "02".
         // The name therefore becomes " ", while the serial, which is not among them, keeps
         // "IPEI3".
         ASSERT_TRUE(m.cards[0].users[2].has_value());
         EXPECT_EQ(m.cards[0].users[2]->name, " ");
         EXPECT_EQ(m.cards[0].users[2]->serialNo, "IPEI3");
       }},
      {"DeleteIwuLine",
       [](DeviceModel& m) { m.cards[0].users[1] = DeviceModel::User{"X", "1", "", "", "S", ""}; },
       [] { return Dec(DeleteIwuLine(0, 1)); }, FromHex("00 22 28 02 30 31 10 1E AD"), "0",
       [](const DeviceModel& m) { EXPECT_FALSE(m.cards[0].users[1].has_value()); }},
      {"DeleteIwuLineNoUser", nullptr, [] { return Dec(DeleteIwuLine(0, 6)); }, FromHex("00 22 28 02 30 36 10 1E B2"),
       "1", nullptr},
      {"MoveIwuLine",
       [](DeviceModel& m) {
         m.cards[8].present = true;
         m.cards[0].users[1] = DeviceModel::User{"X", "1", "", "", "S", ""};
       },
       [] { return Dec(MoveIwuLine(0, 1, 8, 5)); }, FromHex("00 22 26 04 30 31 88 35 10 1E 6A"), "0",
       [](const DeviceModel& m) {
         // A move both empties the source place and fills the destination on card 8.
         EXPECT_FALSE(m.cards[0].users[1].has_value());
         EXPECT_TRUE(m.cards[8].users[5].has_value());
       }},
      {"ReadPpData",
       [](DeviceModel& m) {
         m.cards[8].present = true;
         // The leading 136 in the result is the card byte 0x88 as sent for card 8.
         m.cards[8].pp[3] = {true, "PN123456", "PCS1"};
       },
       [] {
         QString s;
         ReadPpData(8, 3, s);
         return s;
       },
       FromHex("00 22 42 02 88 03 10 1E F1"), "136;3;PN123456;PCS1;", nullptr},
      {"ReadPpDataNotPresent", [](DeviceModel& m) { m.cards[8].present = true; },
       [] {
         // The place has no PP data, so the text ends with the controller's notice and no trailing
         // separator.
         QString s;
         ReadPpData(8, 3, s);
         return s;
       },
       FromHex("00 22 42 02 88 03 10 1E F1"), "136;3;Data not present", nullptr},
      {"ReadNicCardStatusSolo",
       [](DeviceModel& m) {
         m.nicMaster = false;
         // The result's 320 is 0x140 and 16909060 is 0x01020304, taken from this part's second and
         // third values. A non-master reads no slave part, hence FSlaveRead 0.
         m.nicMasterPart = {1, 0x140, 0x01020304, 7};
       },
       [] {
         const int r = ReadNicCardStatus();
         const TNicCardStatus& s = NicCardStatus;
         return Dec(r) + ";" + Dec(s.FIsMaster) + ";" + Dec(s.FMasterUsers) + ";" + Dec(int(s.FMasterInfo1)) + ";" +
                Dec(s.FMasterRead) + ";" + Dec(s.FSlaveRead);
       },
       FromHex("00 22 45 00 10 1E 67"), "1;0;320;16909060;1;0", nullptr},
      {"ReadNicCardStatusMaster",
       [](DeviceModel& m) {
         m.nicMaster = true;
         m.nicMasterPart = {1, 64, 0, 0};
         // As master, both parts are read, so the user counts of both (64 and 32) and FSlaveRead 1
         // are expected.
         m.nicSlavePart = {1, 32, 0, 0};
       },
       [] {
         const int r = ReadNicCardStatus();
         const TNicCardStatus& s = NicCardStatus;
         return Dec(r) + ";" + Dec(s.FIsMaster) + ";" + Dec(s.FMasterUsers) + ";" + Dec(s.FSlaveUsers) + ";" +
                Dec(s.FSlaveRead);
       },
       FromHex("00 22 45 00 10 1E 67"), "1;1;64;32;1", nullptr},
      {"DeleteNicUserByLocalNo", [](DeviceModel& m) { m.nicUsers[3] = {"201", "IPEI1", "", "", 0}; },
       [] { return Dec(DeleteNicUser("201", 0, QString())); },
       FromHex("00 2D 28 07 00 00 01 32 30 31 00 10 1E F0"), "1",
       [](const DeviceModel& m) { EXPECT_TRUE(m.nicUsers.empty()); }},
      {"DeleteNicUserNobody", [](DeviceModel& m) { m.nicUsers[3] = {"201", "IPEI1", "", "", 0}; },
       [] { return Dec(DeleteNicUser("202", 0, QString())); },
       FromHex("00 2D 28 07 00 00 01 32 30 32 00 10 1E F1"), "0",
       [](const DeviceModel& m) { EXPECT_EQ(m.nicUsers.size(), 1u); }},
      {"DeleteNicUserByPosition", [](DeviceModel& m) { m.nicUsers[5] = {"201", "IPEI1", "", "", 0}; },
       [] { return Dec(DeleteNicUser(QString(), 5, QString())); },
       FromHex("00 2D 28 06 00 00 02 05 00 00 10 1E 62"), "1",
       [](const DeviceModel& m) { EXPECT_TRUE(m.nicUsers.empty()); }},
  };
  return cases;
}

// The emulator's log is cleared per row, so LastRequest and RequestCount see only that row's
// traffic.
TEST_F(CommandApi, EachCallSendsItsRequestAndDecodesTheReply) {
  for (const ApiCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Assigning a new model drops every write an earlier row made. SmallSystem is a global that
    // the small-model rows set, so it is cleared here too.
    Model = DeviceModel();
    SmallSystem = false;
    if (c.state) c.state(Model);
    // Cleared before the call so RequestCount() == 1 also catches retries or extra requests made
    // by the call.
    Emu().ClearLog();
    const QString result = c.call();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(LastRequest().toStdString(), Hex(c.request).toStdString());
    EXPECT_EQ(RequestCount(), 1u);
    // Runs after the call, on the emulator's model as the write left it.
    if (c.check) c.check(Model);
    // A short pump so the link is idle again before the next row's call starts.
    Settle(20);
  }
}

// ---- Failure results: silence, refusal, command mode, short replies ----

// Every failure gives the call's no-reply result.
struct NoReplyCase {
  const char* name;
  // The request each failure is applied to, matched by class and command.
  std::uint8_t cls, cmd;
  std::function<QString()> call;
  // Expected on every failure kind. It is "" for most text reads and "unchanged" for
  // ReadSystemInfo, which leaves its text untouched, while "0" and " " come from ReadDateTime and
  // ReadSubscriptionMode.
  QString noReply;
  bool ackOnly = false;  // ends with the controller's 00 06
};

using testsupport::TFailure;
using FailCase = testsupport::TFailureCase;

std::vector<NoReplyCase> NoReplyCases() {
  // The texts start as "x", so an expected "" proves the call cleared its output rather than
  // leaving it as it was.
  auto line = [] {
    QString s = "x";
    ReadIwuLine(0, 0, s);
    return s;
  };
  auto versions = [] {
    QString s = "x";
    ReadIwuVersions(0, s);
    return s;
  };
  auto pp = [] {
    QString s = "x";
    ReadPpData(0, 0, s);
    return s;
  };
  return {
      {"ReadStatusMessageLevel", 0x25, 0x20, [] { return Dec(ReadStatusMessageLevel()); }, "-1"},
      {"SetSubscriptionMode", 0x24, 0x20, [] { return Dec(SetSubscriptionMode('D')); }, "-1", true},
      {"ReadExchangeCode", 0x24, 0x21, [] { return Text(ReadExchangeCode); }, ""},
      {"WriteExchangeCode", 0x24, 0x23, [] { return Dec(WriteExchangeCode("1")); }, "-1"},
      {"ReadRingingMode", 0x24, 0x25, [] { return Text(ReadRingingMode); }, ""},
      {"ReadDateTimeHex", 0x24, 0x2D, [] { return Text(ReadDateTimeHex); }, ""},
      {"ReadDateTime", 0x24, 0x2D, [] { return Dec(ReadDateTime()); }, "0"},
      {"ReadSystemInfo", 0x24, 0x32, [] { return Text(ReadSystemInfo); }, "unchanged"},
      {"ReadStationStatus", 0x24, 0x36, [] { return Text(ReadStationStatus); }, ""},
      {"ReadSubscriptionMode", 0x24, 0x3E, [] { return QString(ReadSubscriptionMode()); }, " "},
      {"SetNewCallsState", 0x24, 0x4C, [] { return Dec(SetNewCallsState(0)); }, "-1", true},
      {"ReadImpedance", 0x24, 0x54, [] { return Dec(ReadImpedance()); }, "-1"},
      {"ReadIwuVersions", 0x23, 0x20, versions, ""},
      {"WriteIwuCodes", 0x23, 0x22,
       [] { return Dec(WriteIwuCodes(0, TIwuValues{1, 2, 3, 4, 5, 6, 7, 8, 9, 10})); }, "-1"},
      {"ReadIwuLine", 0x22, 0x22, line, ""},
      {"DeleteIwuLine", 0x22, 0x28, [] { return Dec(DeleteIwuLine(0, 0)); }, "-1"},
      {"ReadPpData", 0x22, 0x42, pp, ""},
      {"ReadNicCardStatus", 0x22, 0x45, [] { return Dec(ReadNicCardStatus()); }, "-1"},
      {"DeleteNicUser", 0x2D, 0x28, [] { return Dec(DeleteNicUser("201", 0, QString())); }, "-1"},
  };
}

// noReply fills both expected results of TFailureCase, one of which is read as silent in
// CommandModeAnswerIsNoReply. Silence, refusal and command mode must therefore all give the same
// text.
std::vector<FailCase> FailCases() {
  std::vector<FailCase> cases;
  for (const NoReplyCase& c : NoReplyCases())
    cases.push_back({c.name, c.cls, c.cmd, c.call, c.noReply, c.noReply, c.ackOnly});
  return cases;
}

TEST_F(CommandApi, SilenceGivesTheNoReplyResult) {
  // Every case runs into the reply time-out: 0.1 s here.
  UseTimeScale(0.01);
  testsupport::RunFailureTable(Model, FailCases(), TFailure::Silent);
}

TEST_F(CommandApi, RefusalGivesTheNoReplyResult) {
  // Both refusal kinds use the same expected results. After each case a 20 ms pump lets the
  // refusal's traffic finish before the next case.
  for (const TFailure failure : {TFailure::RefusedAtOnce, TFailure::RefusedAfterAcceptance})
    testsupport::RunFailureTable(Model, FailCases(), failure, [this](const FailCase&) { Settle(20); });
}

TEST_F(CommandApi, CommandModeAnswerIsNoReply) {
  for (const FailCase& c : FailCases()) {
    SCOPED_TRACE(c.name);
    // Drops the previous case's override so only this case's request gets the command-mode answer.
    Model.ClearOverrides();
    Model.AnswerInCommandMode(c.cls, c.cmd);
    EXPECT_EQ(c.call(), c.silent);
    // A command-mode answer must switch the link into command mode as well as giving the no-reply
    // result.
    EXPECT_TRUE(Link.CommandMode);
    // Back to the framed protocol for the next case.
    Link.CommandMode = false;
    // Clears the receive count and restarts the emulator, then sends the same ENQ the fixture
    // sends after opening the link.
    Link.RcvCount = 0;
    Emu().Reset();
    SendEnq();
    Settle(20);
  }
}

TEST_F(CommandApi, ShortAndMalformedReplies) {
  struct Case {
    const char* name;
    std::uint8_t cls, cmd;
    // Given by ReplyWith as the controller's answer to cls/cmd, in place of what the model would
    // reply.
    Frame reply;
    std::function<QString()> call;
    QString want;
  };
  auto frame = [](std::uint8_t cls, std::uint8_t cmd, const QByteArray& data) {
    Frame f;
    f.cls = cls;
    f.cmd = cmd;
    f.data = data;
    return f;
  };
  // Starts as "x" so an expected "" shows that the read cleared its text.
  auto line = [] {
    QString s = "x";
    ReadIwuLine(0, 0, s);
    return s;
  };
  // Each row shows a decoding rule. A NUL ends a text, and a byte after a terminator in the
  // identity list becomes its own number field. An unterminated last field is still emitted, runs
  // of blanks collapse to one, and a status other than 0 or a too-short reply gives an empty text.
  // A reply with an unexpected command byte gives -1.
  const Case cases[] = {
      {"level without data", 0x25, 0x20, frame(0x25, 0x21, {}), [] { return Dec(ReadStatusMessageLevel()); }, "-1"},
      {"refused status level", 0x25, 0x22, frame(0x25, 0x23, Bytes({1})),
       [] {
         // Cleared first, so a handler left by an earlier call cannot make the refused set look as
         // if it installed one.
         OnEventFrame = nullptr;
         const int r = SetStatusMessageLevel(1, [](const std::uint8_t*, int) {});
         return Dec(r) + (OnEventFrame ? "+handler" : "");
       },
       "-1"},
      {"date of three bytes", 0x24, 0x2D, frame(0x24, 0x2E, Bytes({0x25, 0x12, 0x13})),
       [] { return Text(ReadDateTimeHex); }, ""},
      {"exchange code with NUL inside", 0x24, 0x21, frame(0x24, 0x22, QByteArray("12\0" "99", 5)),
       [] { return Text(ReadExchangeCode); }, "12"},
      {"exchange code without NUL", 0x24, 0x21, frame(0x24, 0x22, QByteArray("345")),
       [] { return Text(ReadExchangeCode); }, "345"},
      {"identity list: digit after terminator", 0x24, 0x32,
       frame(0x24, 0x33, Bytes({'A', 'B', 'C', 0, 1, 'D', 'E', 'F', 0})), [] { return Text(ReadSystemInfo); },
       "ABC;1;DEF;"},
      {"identity list: last field unterminated", 0x24, 0x32, frame(0x24, 0x33, Bytes({'A', 0, 'B', 'C'})),
       [] { return Text(ReadSystemInfo); }, "A;BC;"},
      {"line reply with status 10", 0x22, 0x22, frame(0x22, 0x23, Bytes({0x30, 0x30, 10, 'A', 0})), line, ""},
      {"line reply cut after the name", 0x22, 0x22, frame(0x22, 0x23, Bytes({0x30, 0x30, 0, 'A', 'n', 0})), line,
       "0;0;48;An;;;;;;"},
      {"line reply of two bytes", 0x22, 0x22, frame(0x22, 0x23, Bytes({0x30, 0x30})), line, ""},
      {"line reply: runs of blanks", 0x22, 0x22,
       frame(0x22, 0x23, Bytes({0x30, 0x30, 0, 'A', ' ', ' ', 'B', 0, ' ', 0, 'C', ' '})), line, "0;0;48;A B;;C;;;;"},
      {"versions shorter than their type", 0x23, 0x20, frame(0x23, 0x21, Bytes({0x30, 0})),
       [] {
         // Starts as "x": the two-byte reply is shorter than the type field, and the expected ""
         // shows the text was cleared.
         QString s = "x";
         ReadIwuVersions(0, s);
         return s;
       },
       ""},
      {"pp data shorter than the part number", 0x22, 0x42, frame(0x22, 0x43, Bytes({0x88, 3, 0, 'P', 'N'})),
       [] {
         // The reply stops two bytes into the part number, so "PN" is kept and the following
         // fields come out empty.
         QString s;
         ReadPpData(8, 3, s);
         return s;
       },
       "136;3;PN;;"},
      {"reply of another command", 0x24, 0x54, frame(0x24, 0x57, Bytes({3})), [] { return Dec(ReadImpedance()); },
       "-1"},
      {"code write without result byte", 0x23, 0x22, frame(0x23, 0x23, Bytes({0x30})),
       [] { return Dec(WriteIwuCodes(0, TIwuValues{1, 2, 3, 4, 5, 6, 7, 8, 9, 10})); }, "-1"},
      {"link system result", 0x24, 0x40, frame(0x24, 0x41, Bytes({0})), [] { return Dec(AssignLinkSystem(1)); },
       "-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model.ClearOverrides();
    // The override lasts until the next ClearOverrides, so it also answers any retry inside the
    // call.
    Model.ReplyWith(c.cls, c.cmd, c.reply);
    EXPECT_EQ(c.call(), c.want);
    // Cleared after every case, so a restart expectation left by a request such as
    // AssignLinkSystem does not carry into the next case.
    Link.RestartExpected = false;
    Settle(20);
  }
}

TEST_F(CommandApi, RequestsThatDoNotFitAFrameAreRefused) {
  Dialogs().ClearRecords();
  // 300 characters cannot fit in one frame, so the call returns -1 before anything is sent.
  EXPECT_EQ(WriteExchangeCode(QString(300, QLatin1Char('1'))), -1);
  // Two 130-character texts together overflow the frame in the same way.
  EXPECT_EQ(WriteIwuLine(0, 1, TUserTexts{"N", QString(130, 'L'), "", "", QString(130, 'S'), ""}), -1);
  // One dialog per over-long request: two records for the two refusals above.
  ASSERT_EQ(Dialogs().Records().size(), 2u);
  EXPECT_EQ(Dialogs().Records()[0].text, FrameTooLongText());
  // An empty ringing mode has nothing to send.
  EXPECT_EQ(WriteRingingMode(""), -1);
  EXPECT_EQ(Dialogs().Records().size(), 2u);
  Settle(20);
  // None of the three refused requests reached the controller.
  EXPECT_EQ(RequestCount(), 0u);
}

TEST_F(CommandApi, NonBcdDateRaises) {
  Frame f;
  f.cls = 0x24;
  f.cmd = 0x2E;
  // 0x9A is not a BCD byte, since its high digit A is above 9.
  f.data = Bytes({0x9A, 0x12, 0x13, 0x45});
  Model.ReplyWith(0x24, 0x2D, f);
  EXPECT_THROW(ReadDateTime(), ENumberConvertingError);
  // The hexadecimal form shows it as it is.
  QString s;
  // The same override answers this read too, because both date reads send command 0x2D.
  ReadDateTimeHex(s);
  EXPECT_EQ(s, QStringLiteral("9A;12;13;45;"));
}

TEST_F(CommandApi, LoginFailures) {
  // A wrong password: the controller accepts the frame but gives no reply;
  // the polls' answers count as other data.
  EXPECT_EQ(CheckPassword("wrong"), 0);
  EXPECT_EQ(Link.LinkMsg.FLength, 0);  // the frame that carried it is wiped
  // Now the controller answers nothing at all. Even the right password then gives -1, against 0
  // for the wrong one above.
  Emu().SetSilent(true);
  Settle(50);
  EXPECT_EQ(CheckPassword("secret"), -1);
}

TEST_F(CommandApi, ARequestAfterASilenceGoesOutWhileTheKeepAliveIsOff) {
  // A form's own traffic with the keep-alive off: one request goes
  // unanswered, and the next still goes out and gets its reply.
  Model.statusLevel = 2;
  // Each pass repeats one silenced read followed by one answered read, first with the keep-alive
  // paused and then with it running.
  for (const bool keepAlive : {false, true}) {
    SCOPED_TRACE(keepAlive);
    std::unique_ptr<TKeepAlivePause> pause;
    // The pause lives until the end of this pass, so the second pass runs with the keep-alive
    // active.
    if (!keepAlive) pause = std::make_unique<TKeepAlivePause>();
    Model.Silence(0x25, 0x20);
    EXPECT_EQ(ReadStatusMessageLevel(), -1);
    Model.Normal(0x25, 0x20);
    // Cleared so RequestCount sees only the second read's request, with no leftover retry of the
    // silenced one.
    Emu().ClearLog();
    EXPECT_EQ(ReadStatusMessageLevel(), 2);
    EXPECT_EQ(RequestCount(), 1u);
  }
}

TEST_F(CommandApi, AReplyThatCameWhileABoxHeldTheWaitCountsAfterTheReplyTime) {
  // A message box opened during the wait (a press refused as busy) and left
  // up past the 10 s reply time: the reply that came meanwhile is the result.
  Model.statusLevel = 2;
  bool held = false;
  // Acts on the first request only. The held flag keeps the nested wait from being posted again
  // for later traffic.
  Emu().SetUnitObserver([&held](const zemu::Unit& u) {
    if (u.kind != zemu::UnitKind::Request || held) return;
    held = true;
    // Posted to the event loop that the call's own wait runs, so this 12 s wait nests inside it
    // and outlasts the reply time-out.
    QTimer::singleShot(0, [] { plat::WaitFor(12000); });  // scaled as every delay
  });
  EXPECT_EQ(ReadStatusMessageLevel(), 2);
  Emu().SetUnitObserver(nullptr);
  EXPECT_TRUE(held);
  // The wait must be recorded as ended by the reply, not by the time-out that passed while the
  // nested wait held it.
  EXPECT_EQ(Link.LastWaitEnd, TWaitEnd::Reply);
}

TEST_F(CommandApi, OneCommandAtATime) {
  Model.exchangeCode = "77";
  QString nested = "unchanged";
  int nestedLevel = 0;
  // Fires inside the outer ReadExchangeCode's wait. Both nested calls are refused: the nested read
  // still clears its text to "" and the level read gives -1.
  QTimer::singleShot(1, [&] {
    ReadExchangeCode(nested);  // runs inside the outer call's wait
    nestedLevel = ReadStatusMessageLevel();
  });
  QString s;
  ReadExchangeCode(s);
  EXPECT_EQ(s, QStringLiteral("77"));
  EXPECT_EQ(nested, QString());
  EXPECT_EQ(nestedLevel, -1);
  // Only the outer request went out, so neither nested call reached the wire.
  EXPECT_EQ(RequestCount(), 1u);

  // Holds the one command slot for the rest of the test. Every call below must find it taken.
  TCommandGuard held;
  ASSERT_TRUE(held);
  // Snapshot of the outgoing message, compared after the refused calls to show they wrote nothing
  // into it.
  const TMsg before = Link.LinkMsg;
  EXPECT_EQ(WriteIwuCodes(3, TIwuValues{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), -1);
  // RestartSystem is refused while the guard is held: no restart is expected and the frame stays
  // as it was.
  RestartSystem();
  EXPECT_FALSE(Link.RestartExpected);
  EXPECT_EQ(Link.LinkMsg.FFrame, before.FFrame);
  // The log was not cleared since the first part, so 1 means no further request went out.
  EXPECT_EQ(RequestCount(), 1u);
}

TEST_F(CommandApi, RestartRequestsExpectTheRestartBeforeTheyGoOut) {
  // A live model whose release by the announced restart can be observed.
  ZoltSystem = std::make_unique<TZOLT>();
  Emu().SetBootDelayMs(0);  // the announcement follows the acceptance at once
  RestartSystem();
  EXPECT_EQ(LastRequest(), QStringLiteral("00 24 31 00 10 1E 55"));
  // Restarts are announced asynchronously, so this waits up to 2000 ms (scaled) for the
  // announcement.
  ASSERT_TRUE(plat::WaitUntil([] { return Link.RestartSeen; }, 2000));
  EXPECT_FALSE(Link.RestartExpected);
  EXPECT_EQ(ZoltSystem, nullptr);  // an announced restart releases the model

  // Refused or unanswered: nothing is expected any more.
  Settle(100);
  Emu().ClearLog();
  // The restart request is now rejected with code 1.
  Model.AnswerWith(0x24, 0x31, zemu::Answer::RejectWith(1));
  RestartSystem();
  EXPECT_EQ(LastRequest().toStdString(), "00 24 31 00 10 1E 55");
  // A rejection ends the wait as Refused, and it too leaves no restart expected.
  EXPECT_EQ(Link.LastWaitEnd, TWaitEnd::Refused);
  EXPECT_FALSE(Link.RestartExpected);
  Settle(20);
  // Silence for the link-system request: no answer within the time-out gives -1, and the restart
  // expectation is cleared as well.
  Model.Silence(0x24, 0x40);
  EXPECT_EQ(AssignLinkSystem(0xAB), -1);
  EXPECT_EQ(LastRequest(), QStringLiteral("00 24 40 01 AB 10 1E 10 10"));
  EXPECT_FALSE(Link.RestartExpected);
}

TEST_F(CommandApi, AssignLinkSystemAwaitsTheRestart) {
  Link.RestartSeen = false;
  Emu().SetBootDelayMs(0);
  // Result 0 from the model means the assignment was accepted, after which the controller
  // announces a restart.
  Model.linkSystemResult = 0;
  EXPECT_EQ(AssignLinkSystem(2), 0);
  // The call's 0 comes before the restart announcement, which arrives later and is waited for
  // here.
  ASSERT_TRUE(plat::WaitUntil([] { return Link.RestartSeen; }, 2000));
  EXPECT_FALSE(Link.RestartExpected);
}

TEST_F(CommandApi, EepromBlockWithoutAwaitedReply) {
  Model.eeprom = {{0, QByteArray("a")}};
  TReplyBuffer buf{};
  // A marker value: since no reply is awaited, nothing may write into the buffer.
  buf[0] = 99;
  EXPECT_EQ(ReadEepromBlock(buf, 0, 0, false), 0);  // accepted, no reply awaited
  EXPECT_EQ(LastRequest(), QStringLiteral("00 24 44 05 00 00 00 00 00 10 1E 6D"));
  EXPECT_EQ(buf[0], 99);  // untouched
}

TEST_F(CommandApi, ReadUserOnUnknownLocalNumber) {
  QString s = "x";
  // An unknown number leaves the text cleared from "x" rather than untouched.
  ReadUserOnLocalNo("999", s);
  EXPECT_EQ(s, QString());
}

TEST_F(CommandApi, DeleteNicUserSaysWhatBecameOfTheUser) {
  Model.nicUsers[0] = {"201", "IPEI1", "", "", 0};
  Model.nicUsers[1] = {"202", "IPEI2", "", "", 0};
  // Collects the dialog texts shown since the last call and clears the records, so each check sees
  // one call's dialogs only.
  const auto shown = [this] {
    QStringList texts;
    for (const plat::DialogRecord& r : Dialogs().Records()) texts << r.text;
    Dialogs().ClearRecords();
    return texts;
  };
  EXPECT_EQ(DeleteNicUser("201", 0, QString()), 1);
  EXPECT_EQ(shown(), QStringList{"Local number: 201 is deleted!"});
  // The same number a second time: the user is gone, so 0 and the not-found message.
  EXPECT_EQ(DeleteNicUser("201", 0, QString()), 0);
  EXPECT_EQ(shown(), QStringList{"Error!!\rLocal number not found (Error 0x01)\r"});
  // By position: the outcome is returned and nothing is shown.
  EXPECT_EQ(DeleteNicUser(QString(), 1, QString()), 1);
  EXPECT_EQ(shown(), QStringList{});
  EXPECT_EQ(DeleteNicUser(QString(), 1, QString()), 0);
  EXPECT_EQ(shown(), QStringList{});
  // Both users are gone, one removed by local number and one by position.
  EXPECT_TRUE(Model.nicUsers.empty());
}

TEST_F(CommandApi, NicCardStatusWithoutSlavePart) {
  // A master's part, and the slave's part never comes.
  Frame master;
  master.cls = 0x22;
  master.cmd = 0x46;
  master.data = Bytes({1, 1, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Model.ReplyWith(0x22, 0x45, master);
  // The call fails as a whole, but the master part it did receive is still marked as read.
  EXPECT_EQ(ReadNicCardStatus(), -1);
  EXPECT_TRUE(NicCardStatus.FMasterRead);
}

TEST_F(CommandApi, ConsoleModes) {
  // Protocol mode: the controller answers the default-mode text.
  EXPECT_EQ(ProbeLinkMode([](const QString&) {}), 1);
  EXPECT_EQ(Hex(Emu().UnitsOf(zemu::UnitKind::DefaultModeText).back().wire),
            Hex(zemu::DefaultModeText()));

  // Command mode entry: accepted, then the PC writes a lone CR.
  Emu().ClearLog();
  bool installed = false;
  EXPECT_EQ(EnterCommandMode([&](const QString&) { installed = true; }), 1);
  EXPECT_EQ(LastRequest(), QStringLiteral("00 20 20 00 10 1E 40"));
  EXPECT_TRUE(Link.CommandMode);
  // Entering command mode installs the line handler, but only after the acceptance.
  ASSERT_TRUE(OnCmdLine);
  Settle(50);
  // At least one text line reached the controller, the lone CR written after the acceptance.
  EXPECT_GE(Emu().CountOf(zemu::UnitKind::TextLine), 1u);

  // The probe now finds the controller in command mode: its echo begins with a blank.
  Emu().SetTextHandler([](const QByteArray&) { return QByteArray(); });
  Emu().SetUnitObserver([this](const zemu::Unit& u) {
    const bool text = u.kind == zemu::UnitKind::DefaultModeText ||
                      (u.kind == zemu::UnitKind::TextLine && u.data.startsWith(" V Default mode entered"));
    // The echo begins with a blank, which the probe takes as the sign of command mode.
    if (text) Emu().SendRaw(" V Default mode entered\r\n");
  });
  Emu().SetSilent(true);
  // 2 means command mode.
  EXPECT_EQ(ProbeLinkMode([](const QString&) {}), 2);
  Emu().SetUnitObserver(nullptr);
  Emu().SetSilent(false);
  Emu().Reset();
  // Returns the link and the emulator to framed mode for the next part.
  Link.CommandMode = false;

  // Unit command mode for the slave.
  Emu().ClearLog();
  // Unit 2's entry goes out as a framed text request naming that unit.
  EXPECT_EQ(EnterUnitCommandMode([](const QString&) {}, 2), 1);
  EXPECT_EQ(LastRequest(), Hex(QByteArray("\x00\x20\x4C\x20", 4) + "ZOLT no. 2 go in Command mode  \r" +
                               QByteArray("\x10\x1E\x30", 3)));
  Emu().Reset();
  Link.CommandMode = false;
  Link.RcvCount = 0;

  // A refused entry installs nothing.
  OnCmdLine = nullptr;
  // The entry request goes unanswered, so the call gives -1, no handler is installed and no entry
  // is pending.
  Model.Silence(0x20, 0x20);
  EXPECT_EQ(EnterCommandMode([](const QString&) {}), -1);
  EXPECT_FALSE(OnCmdLine);
  EXPECT_FALSE(Link.EnterCmdMode);
}

TEST_F(CommandApi, ProbeWithoutAnswer) {
  // Silent for the 7 s: the PC asks for the end of a stream; one that comes gives 1.
  Emu().SetUnitObserver([this](const zemu::Unit& u) {
    if (u.kind == zemu::UnitKind::DleEsc) Emu().SendRaw(zemu::EndOfExchange(0));
  });
  Emu().SetSilent(true);
  Settle(50);
  // With the controller silent, the end-of-stream answer alone is enough for 1.
  EXPECT_EQ(ProbeLinkMode([](const QString&) {}), 1);
  EXPECT_GE(Emu().CountOf(zemu::UnitKind::DleEsc), 1u);
  // The probe must not leave the link in bulk mode.
  EXPECT_FALSE(Link.BulkMode);

  // Only a lone 00 arrives: still nothing.
  Emu().SetUnitObserver([this](const zemu::Unit& u) {
    // Only a single zero byte answers the probe text, which is not accepted as an answer.
    if (u.kind == zemu::UnitKind::DefaultModeText) Emu().SendRaw(QByteArray(1, '\0'));
  });
  Emu().ClearLog();
  EXPECT_EQ(ProbeLinkMode([](const QString&) {}), -1);
  EXPECT_GE(Emu().CountOf(zemu::UnitKind::DleEsc), 1u);
  EXPECT_FALSE(Link.BulkMode);
}

TEST_F(CommandApi, RawTransferRequests) {
  // The download request is accepted with 0, and the link then waits for a raw acknowledgement.
  EXPECT_EQ(RequestFlashDownload(), 0);
  EXPECT_EQ(LastRequest(), QStringLiteral("00 24 2C 00 10 1E 50"));
  EXPECT_TRUE(Link.RawAck);
  // Returns link and emulator to framed mode, as the fixture did when opening the link.
  Emu().Reset();
  Link.RawAckMode = false;
  Link.RcvCount = 0;
  SendEnq();
  Settle(20);
  // The restore request is silenced, so it gives -1 after its time-out.
  Model.Silence(0x24, 0x2B);
  EXPECT_EQ(RequestEepromRestore(), -1);
  EXPECT_EQ(LastRequest(), QStringLiteral("00 24 2B 00 10 1E 4F"));
}

// ---- The model's default settings write ----

TEST_F(CommandApi, UnconfiguredCardGetsDefaults) {
  // Type code 7 followed by ten 255s: a present card whose settings were never set.
  const QString unset = "7;255;255;255;255;255;255;255;255;255;255";
  TZOLT sys;
  Model.cards[9].present = true;
  // An unset card gets IwuDefaultValues written to it, and its name is taken from the type field,
  // hence "7".
  sys.SetCard(9, unset);
  EXPECT_EQ(LastRequest(), QStringLiteral("00 23 22 0D 89 FF 03 02 FF 11 01 FF 02 01 01 02 0C 10 1E 01"));
  ASSERT_NE(sys.Card(9), nullptr);
  EXPECT_EQ(sys.Card(9)->GetValues(), IwuDefaultValues);
  EXPECT_EQ(sys.Card(9)->GetName(), QStringLiteral("7"));

  // Refused: the card keeps its unset settings.
  Frame refused;
  refused.cls = 0x23;
  refused.cmd = 0x23;
  // The reply carries result byte 1, so the write is refused.
  refused.data = Bytes({0x37, 1});
  Model.ReplyWith(0x23, 0x22, refused);
  // A trailing separator is accepted, so card 7 is parsed and written the same way as card 9.
  sys.SetCard(7, unset + ";");
  EXPECT_EQ(LastRequest(), QStringLiteral("00 23 22 0D 37 FF 03 02 FF 11 01 FF 02 01 01 02 0C 10 1E AF"));
  EXPECT_TRUE(sys.Card(7)->IsUnconfigured());

  // An absent card, or one with fewer than ten settings: nothing is written.
  Emu().ClearLog();
  // Type 0 means the card is absent, so no defaults are written.
  sys.SetCard(3, "0;255;255;255;255;255;255;255;255;255;255;");
  // Only two settings are given, so nothing is written. The card keeps those two values, and the
  // remaining eight read 0.
  sys.SetCard(4, "7;255;255;");
  EXPECT_EQ(RequestCount(), 0u);
  EXPECT_EQ(sys.Card(4)->GetValues(), (TIwuValues{255, 255, 0, 0, 0, 0, 0, 0, 0, 0}));

  // The smaller model's card is written as card 48.
  Model.Normal(0x23, 0x22);
  SmallSystem = true;
  sys.SetCard(0, unset);
  // The same card byte as WriteIwuCodesSmallModel, since in the small model card 0 goes out under
  // that number.
  EXPECT_EQ(LastRequest(), QStringLiteral("00 23 22 0D B0 FF 03 02 FF 11 01 FF 02 01 01 02 0C 10 1E 28"));
  EXPECT_EQ(sys.Card(0)->GetValues(), IwuDefaultValues);
}

TEST_F(CommandApi, ModelFreedDuringTheDefaultWrite) {
  // The global model, which ReleaseDeviceModel frees.
  ZoltSystem = std::make_unique<TZOLT>();
  Model.cards[2].present = true;
  // Fires after a scaled 20 ms, while SetCard is still waiting inside its write, so the model is
  // freed under the running call.
  QTimer::singleShot(plat::ScaledMs(20), [] { ReleaseDeviceModel(); });
  ZoltSystem->SetCard(2, "7;255;255;255;255;255;255;255;255;255;255;");
  EXPECT_EQ(ZoltSystem, nullptr);  // nothing touched the freed object (ASan)
}

}  // namespace
