// The service calls of the command API (logs, statistics, phone book, RFPs,
// ISDN/VoIP users, CLIP) against the emulated controller over a real pty:
// the request bytes, the decoded results and the messages shown; silence,
// refusals and malformed replies; and the streams that follow some calls.
#include <gtest/gtest.h>
#include "tests/support/RecordingEvents.h"
#include "tests/support/TimeFactor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <span>
#include <vector>

#include "device/api/Comm_services_api.h"
#include "device/events/TraceFeed.h"
#include "device/flows/Comm_service.h"
#include "device/link/Comm_unit.h"
#include "tests/device/CommandApiFixture.h"
#include "tests/support/FailureTable.h"

namespace {

using namespace apitest;

class ServicesApi : public CommandApi {
 protected:
  // Returns the dialog texts recorded since the last call and clears them, so each check sees only
  // what its own call showed.
  QStringList Shown() {
    QStringList texts;
    for (const plat::DialogRecord& r : Dialogs().Records()) texts << r.text;
    Dialogs().ClearRecords();
    return texts;
  }
};

// The "x" start value shows whether ReadRfpData overwrote the text. The failure rows expect "", so
// the call clears it when it fails.
QString RfpDataText(int rfp) {
  QString s = "x";
  ReadRfpData(rfp, s);
  return s;
}

// Uses the same "x" start value as RfpDataText, for ReadDiagLogStatus.
QString DiagStatus() {
  QString s = "x";
  ReadDiagLogStatus(s);
  return s;
}

QString HexOf(const std::uint8_t* p, int n) {
  return Hex(QByteArray(reinterpret_cast<const char*>(p), n));
}

// "result:" and the first 7 + N bytes of the data area.
QString RfpRead(std::uint8_t rfp, std::uint8_t count, std::uint32_t event) {
  TRfpEventRecord rec;
  rec.FRfp = rfp;
  rec.FCount = count;
  rec.FEvent = event;
  const int r = ReadRfpEvent(rec);
  // FData[1] is the value count, so a count of 1 prints 8 bytes, for example "03 01 3A 00 00 00 00
  // 02".
  return Dec(r) + ":" + HexOf(rec.FData.data(), 7 + rec.FData[1]);
}

// Writes one value byte and reports the result together with the echoed rfp, count, event and
// write status.
QString RfpWrite(std::uint8_t rfp, std::uint32_t event, std::uint8_t value) {
  TRfpEventRecord rec;
  rec.FRfp = rfp;
  rec.FCount = 1;
  rec.FEvent = event;
  rec.FData[0] = value;
  const int r = WriteRfpEvent(rec);
  return Dec(r) + ":" + Dec(rec.FEchoRfp) + "," + Dec(rec.FEchoCount) + "," + Dec(static_cast<int>(rec.FEchoEvent)) +
         "," + Dec(rec.FWriteStatus);
}

QString RecordText(const TNicUserRecord& r) {
  return QStringList{Dec(r.FQueryKind), r.FQueryLocalNo, Dec(r.FQueryIndex), r.FQueryIpei, Dec(r.FStatus), Dec(r.FSlot),
                     Dec(r.FPpid), r.FIpei, r.FStandbyText, r.FAcNo, r.FPartNumber, r.FPcs}
      .join(';');
}

// FPcs starts as "kept". An expected string that ends in "kept" shows the read left that field
// untouched.
QString NicRead(int mode, int index, const QString& local, const QString& ipei) {
  TNicUserRecord rec;
  rec.FPcs = "kept";
  const int r = ReadNicUser(mode, index, local, ipei, rec);
  return Dec(r) + "|" + RecordText(rec);
}

// Shared by all rows. Rows that use Edit set it in their state function, because the fresh model
// of each row does not reset it.
TNicSelection Selection;

QString EventAnswer(const TRfpEventAnswer& a) {
  return QStringList{Dec(a.Replied), Dec(a.EchoRfp), Dec(a.Status), Dec(a.HasValue), Dec(a.Value)}.join(';');
}

// The new texts go in both as arguments and as TNicEditFields. The result is followed by the
// selection as the call left it, updated on success ("1|202;Standby;") and unchanged on refusal
// ("0|209;;").
QString Edit(const QString& local, const QString& newLocal, const QString& standby, const QString& ac) {
  const int r = EditNicUser(local, newLocal, standby, ac, 0, TNicEditFields{newLocal, standby, ac}, Selection);
  return Dec(r) + "|" + Selection.SelLocalNo + ";" + Selection.SelStandby + ";" + Selection.SelAcNo;
}

DeviceModel::NicUser ExampleUser() {
  DeviceModel::NicUser u;
  u.localNo = "201";
  u.ipei = "00077 0123456";
  u.standbyText = "Standby";
  u.acNo = "1234";
  u.ppid = 7;
  return u;
}

// ---- One call per row ----

struct Case {
  const char* name;
  // Runs on a fresh model before the call, to set up what the row needs.
  std::function<void(DeviceModel&)> state;
  std::function<QString()> call;
  const char* request;  // wire bytes the controller received
  QString result;
  // The dialog texts the call must show, in order. An empty list means none.
  QStringList shown = {};
  const char* reply = nullptr;  // wire bytes of the reply from its class on
  // Runs on the model after the call, to check what the request changed there.
  std::function<void(const DeviceModel&)> check = nullptr;
};

// In every request, the byte after DLE RS is the low byte of the sum of address, class, command,
// length and data. For example, 00+27+28+00 gives 0x4F for StopDiagLog.
std::vector<Case> Cases() {
  return {
      {"StartDiagLog", nullptr, [] { return Dec(StartDiagLog(1, 300, 0x20)); },
       "00 27 20 08 01 2C 01 20 00 00 00 00 10 1E 9D", "0", {}, nullptr,
       [](const DeviceModel& m) {
         // The request data is 01 2C 01 20 followed by four zeros: location 1, then 300 as the
         // little-endian 0x012C, then kind 0x20.
         EXPECT_TRUE(m.diagLog.running);
         EXPECT_EQ(m.diagLog.totalHours, 300);
         EXPECT_EQ(m.diagLog.location, 1);
         EXPECT_EQ(m.diagLog.kind, 0x20);
       }},
      {"StartDiagLogWhileRunning",
       [](DeviceModel& m) {
         // With hoursPerSecond 0 the running log never runs out, so it is still running when the
         // second start arrives, and that start gives 1 instead of 0.
         m.diagLog.running = true;
         m.diagLog.totalHours = 100;
         m.diagLog.hoursPerSecond = 0;
       },
       [] { return Dec(StartDiagLog(0, 5, 0x21)); }, "00 27 20 08 00 05 00 21 00 00 00 00 10 1E 75", "1"},
      {"StopDiagLog", [](DeviceModel& m) { m.diagLog.running = true; }, [] { return Dec(StopDiagLog()); },
       "00 27 28 00 10 1E 4F", "1", {}, nullptr, [](const DeviceModel& m) { EXPECT_FALSE(m.diagLog.running); }},
      {"ReadDiagLogStatus",
       [](DeviceModel& m) {
         // In the status reply, the hour byte 0x18 is decoded as the 24 in the third field.
         m.diagLog.running = true;
         m.diagLog.totalHours = 24;
         m.diagLog.hoursPerSecond = 0;
       },
       DiagStatus, "00 27 26 00 10 1E 4D", "0;0;24;0;0;1;0;", {}, "27 27 07 00 00 18 00 00 01 00 10 1E 6E"},
      {"ReadDiagLogStatusEnded",
       [](DeviceModel& m) {
         m.diagLog.running = true;
         m.diagLog.totalHours = 2;
         // At a million hours a second, the 2 hours are over at once. The status then differs from
         // the running one in its first and sixth fields.
         m.diagLog.hoursPerSecond = 1e6;
       },
       DiagStatus, "00 27 26 00 10 1E 4D", "2;0;2;0;0;0;0;"},
      {"RequestLogUpload", [](DeviceModel& m) { m.storedLogs[0x20] = {"first"}; },
       [] { return Dec(RequestLogUpload(32)); }, "00 27 30 01 20 10 1E 78", "1"},
      {"ResetStatistics", nullptr, [] { return Dec(ResetStatistics(0x20)); }, "00 27 32 01 20 10 1E 7A", "1", {},
       nullptr, [](const DeviceModel& m) { EXPECT_EQ(m.statistics.at(0x21), QByteArray(DeviceModel::SampleStatistics().at(0x21).size(), '\0')); }},
      {"ReadPhoneBook", nullptr, [] { return Dec(ReadPhoneBook()); }, "00 29 22 02 00 00 10 1E 4D", "0"},
      {"WritePhoneBookEntry",
       [](DeviceModel& m) {
         // Filling slots 1 to 6 puts the new entry in slot 7. The reply's 07 becomes the result.
         // The request data is 00 followed by "Bo", "Zelk" and "123", each ended by NUL: 13 = 0x0D
         // bytes.
         for (int s = 1; s <= 6; ++s) m.phoneBook[s] = {"n", "f", "1"};
       },
       [] { return Dec(WritePhoneBookEntry("Bo", "Zelk", "123")); },
       "00 29 20 0D 00 42 6F 00 5A 65 6C 6B 00 31 32 33 00 10 1E 33", "7", {}, "29 21 03 00 07 00 10 1E 54",
       [](const DeviceModel& m) { EXPECT_EQ(m.phoneBook.at(7).firm, "Zelk"); }},
      {"WritePhoneBookEntryFull", [](DeviceModel& m) { m.phoneBookCapacity = 0; },
       [] { return Dec(WritePhoneBookEntry("Bo", "Zelk", "123")); },
       "00 29 20 0D 00 42 6F 00 5A 65 6C 6B 00 31 32 33 00 10 1E 33", "-1", {}, "29 21 03 00 00 01 10 1E 4E"},
      {"DeletePhoneBookEntry", [](DeviceModel& m) { m.phoneBook[5] = {"n", "f", "1"}; },
       [] { return Dec(DeletePhoneBookEntry(5)); }, "00 29 24 03 00 00 05 10 1E 55", "5", {}, nullptr,
       [](const DeviceModel& m) { EXPECT_TRUE(m.phoneBook.empty()); }},
      {"DeletePhoneBookEntryMissing", nullptr, [] { return Dec(DeletePhoneBookEntry(5)); },
       "00 29 24 03 00 00 05 10 1E 55", "-1"},
      {"ReadRfpData", [](DeviceModel& m) { m.rfps[5] = DeviceModel::Rfp{}; }, [] { return RfpDataText(5); },
       "00 28 28 01 05 10 1E 56", "5;0;1;SW123456;PCS1;", {},
       "28 29 10 10 05 00 01 53 57 31 32 33 34 35 36 50 43 53 31 00 10 1E 5D"},
      {"ReadRfpDataNotInstalled", nullptr, [] { return RfpDataText(9); }, "00 28 28 01 09 10 1E 5A", "9;1;0;;;"},
      {"ReadRfpEvent", [](DeviceModel& m) { m.rfps[3].events[58] = QByteArray(1, 2); },
       [] { return RfpRead(3, 1, 58); }, "00 28 20 06 03 01 3A 00 00 00 10 1E 8C", "1:03 01 3A 00 00 00 00 02", {},
       "28 21 08 03 01 3A 00 00 00 00 02 10 1E 91"},
      {"ReadRfpEventNoValues", nullptr, [] { return RfpRead(3, 0, 58); }, "00 28 20 06 03 00 3A 00 00 00 10 1E 8B",
       "1:03 00 3A 00 00 00 00"},
      {"ReadRfpEventNoContact", nullptr, [] { return RfpRead(12, 1, 15); }, "00 28 20 06 0C 01 0F 00 00 00 10 1E 6A",
       "1:0C 00 0F 00 00 00 01"},
      {"ReadRfpEventWrongEcho", [](DeviceModel& m) { m.wrongRfpEcho = 4; }, [] { return RfpRead(3, 1, 58); },
       "00 28 20 06 03 01 3A 00 00 00 10 1E 8C", "1:04 01 3A 00 00 00 00 00"},
      {"WriteRfpEvent", nullptr, [] { return RfpWrite(4, 15, 1); }, "00 28 22 08 04 01 0F 00 00 00 01 10 1E 67",
       "1:4,1,15,0", {}, nullptr,
       [](const DeviceModel& m) { EXPECT_EQ(m.rfps.at(4).pendingSlotMode, QByteArray(1, 1)); }},
      {"ReadRfpEventValue", [](DeviceModel& m) { m.rfps[4].events[58] = QByteArray(1, 3); },
       [] { return EventAnswer(ReadRfpEventValue(4, RfpEventFreqHop)); }, "00 28 20 06 04 01 3A 00 00 00 10 1E 8D",
       "1;4;0;1;3", {}, "28 21 08 04 01 3A 00 00 00 00 03 10 1E 93"},
      {"ReadRfpEventValueNoContact", nullptr, [] { return EventAnswer(ReadRfpEventValue(16, RfpEventSlotMode)); },
       "00 28 20 06 10 10 01 0F 00 00 00 10 1E 6E", "1;16;1;0;0"},
      {"ReadRfpEventValueSilence", [](DeviceModel& m) { m.Silence(0x28, 0x20); },
       [] { return EventAnswer(ReadRfpEventValue(4, RfpEventFreqHop)); }, "00 28 20 06 04 01 3A 00 00 00 10 1E 8D",
       "0;0;0;0;0"},
      {"WriteRfpEventValue", nullptr, [] { return EventAnswer(WriteRfpEventValue(4, RfpEventFreqHop, 3)); },
       "00 28 22 08 04 01 3A 00 00 00 03 10 1E 94", "1;4;0;0;0", {}, "28 23 07 04 01 3A 00 00 00 00 10 1E 91",
       [](const DeviceModel& m) { EXPECT_EQ(m.rfps.at(4).events.at(58), QByteArray(1, 3)); }},
      {"CreateNicUser", nullptr,
       [] { return Dec(CreateNicUser("00077 0123456", "201", "Hi", "1234", 0, 0)); },
       "00 2D 20 1E 00 00 32 30 31 00 02 00 30 30 30 37 37 20 30 31 32 33 34 35 36 00 48 69 00 31 32 33 34 00 10 1E FE",
       "1", {}, nullptr,
       [](const DeviceModel& m) {
         // ASSERT stops this check before at(0) if the user was not created.
         ASSERT_EQ(m.nicUsers.size(), 1u);
         EXPECT_EQ(m.nicUsers.at(0).ppid, 0);
         EXPECT_EQ(m.nicUsers.at(0).standbyText, "Hi");
       }},
      {"CreateNicUserRestoresPpid", nullptr,
       [] { return Dec(CreateNicUser("00077 0123456", "201", "", "", 8, 8)); },
       "00 2D 20 18 08 00 32 30 31 00 02 08 30 30 30 37 37 20 30 31 32 33 34 35 36 00 00 00 10 1E 8D", "1", {}, nullptr,
       [](const DeviceModel& m) {
         EXPECT_EQ(m.nicUsers.at(0).ppid, 7);
         EXPECT_EQ(m.nicUsers.at(0).slot, 8);
       }},
      {"CreateNicUserSeveralFlags", [](DeviceModel& m) { m.nicForcedError = 0x09; },
       [] { return Dec(CreateNicUser("00077 0123456", "201", "", "", 0, 0)); },
       "00 2D 20 18 00 00 32 30 31 00 02 00 30 30 30 37 37 20 30 31 32 33 34 35 36 00 00 00 10 1E 7D", "0",
       {"Error!!\rLocal number not found (Error 0x01)\rNo more users allowed (Error 0x08)\r"}},
      {"ReadNicUserByPosition", [](DeviceModel& m) { m.nicUsers[5] = ExampleUser(); },
       [] { return NicRead(2, 5, "", ""); }, "00 2D 22 06 00 00 02 05 00 00 10 1E 5C",
       "1|2;;5;;0;0;7;00077 0123456;Standby;1234;PN1;P1", {},
       "2D 23 2B 00 02 05 00 00 00 00 07 00 30 30 30 37 37 20 30 31 32 33 34 35 36 00 53 74 61 6E 64 62 79 00 31 32 33 "
       "34 00 50 4E 31 00 50 31 00 10 1E FB"},
      {"ReadNicUserByLocalNo", [](DeviceModel& m) { m.nicUsers[2] = ExampleUser(); },
       [] { return NicRead(1, 0, "201", ""); }, "00 2D 22 07 00 00 01 32 30 31 00 10 1E EA",
       "1|1;201;0;;0;0;7;00077 0123456;Standby;1234;PN1;P1"},
      {"ReadNicUserByIpei", [](DeviceModel& m) { m.nicUsers[2] = ExampleUser(); },
       [] { return NicRead(3, 0, "", "00077 0123456"); },
       "00 2D 22 11 00 00 03 30 30 30 37 37 20 30 31 32 33 34 35 36 00 10 1E E6",
       "1|3;;0;00077 0123456;0;0;7;00077 0123456;Standby;1234;PN1;P1"},
      {"ReadNicUserLongStandby",
       [](DeviceModel& m) {
         // The model holds a 40-character standby text, and the expected result carries only 36 of
         // them.
         m.nicUsers[5] = ExampleUser();
         m.nicUsers[5].standbyText = QByteArray(40, 'S');
       },
       [] { return NicRead(2, 5, "", ""); }, "00 2D 22 06 00 00 02 05 00 00 10 1E 5C",
       "1|2;;5;;0;0;7;00077 0123456;" + QString(36, 'S') + ";1234;PN1;P1"},
      {"ReadNicUserNone", nullptr, [] { return NicRead(2, 5, "", ""); }, "00 2D 22 06 00 00 02 05 00 00 10 1E 5C",
       "0|2;;5;;1;0;0;;;;;kept"},
      {"EditNicUser",
       [](DeviceModel& m) {
         // The edit sends an empty AC number. The selection takes the new local number and standby
         // text, and the dialog names both the old and the new number.
         m.nicUsers[0] = ExampleUser();
         Selection = TNicSelection{"201", "Standby", "1234"};
       },
       [] { return Edit("201", "202", "Standby", ""); },
       "00 2D 24 0F 00 00 32 30 31 00 02 00 32 30 32 00 00 20 00 10 1E A9", "1|202;Standby;",
       {"Number: 201 changed to: 202 with success."}, nullptr,
       [](const DeviceModel& m) {
         EXPECT_EQ(m.nicUsers.at(0).localNo, "202");
         EXPECT_EQ(m.nicUsers.at(0).standbyText, "Standby");
         EXPECT_EQ(m.nicUsers.at(0).acNo, "");
       }},
      {"EditNicUserRefused", [](DeviceModel&) { Selection = TNicSelection{"209", "", ""}; },
       [] { return Edit("209", "", "", ""); }, "00 2D 24 0B 00 00 32 30 39 00 02 00 00 00 00 10 1E F9", "0|209;;",
       {"Error!!\rLocal number not found (Error 0x01)\r"}},
      {"DeleteNicUserByLocalNo", [](DeviceModel& m) { m.nicUsers[0] = ExampleUser(); },
       [] { return Dec(DeleteNicUser("201", 0, "")); }, "00 2D 28 07 00 00 01 32 30 31 00 10 1E F0", "1",
       {"Local number: 201 is deleted!"}, "2D 29 07 00 00 32 30 31 00 00 10 1E F0"},
      {"DeleteNicUserByPosition", [](DeviceModel& m) { m.nicUsers[5] = ExampleUser(); },
       [] { return Dec(DeleteNicUser("", 5, "")); }, "00 2D 28 06 00 00 02 05 00 00 10 1E 62", "1"},
      {"DeleteNicUserByPositionRefused", nullptr, [] { return Dec(DeleteNicUser("", 5, "")); },
       "00 2D 28 06 00 00 02 05 00 00 10 1E 62", "0"},
      {"WriteClip", nullptr, [] { return Dec(WriteClip(0x0A)); }, "00 24 68 01 0A 10 1E 97", "1", {}, nullptr,
       [](const DeviceModel& m) { EXPECT_EQ(m.clip, 0x0A); }},
      {"ReadClip", [](DeviceModel& m) { m.clip = 0x0A; }, [] { return Dec(ReadClip()); }, "00 24 6A 00 10 1E 8E", "10",
       {}, "24 6B 01 0A 10 1E 9A"},
  };
}

TEST_F(ServicesApi, EachCallSendsItsRequestAndDecodesTheReply) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Each row starts from a fresh model so that no state leaks between rows. Selection is global,
    // so rows that read it set it themselves.
    Model = DeviceModel();
    if (c.state) c.state(Model);
    Emu().ClearLog();
    Dialogs().ClearRecords();
    EXPECT_EQ(c.call(), c.result);
    // Both sides are compared as hex text, so a mismatch prints readable bytes.
    EXPECT_EQ(LastRequest().toStdString(), Hex(FromHex(c.request)).toStdString());
    EXPECT_EQ(RequestCount(), 1u);
    EXPECT_EQ(Shown(), c.shown);
    // The expected reply is searched for in all the emulator sent, from its class byte on; the
    // leading address byte is not part of it.
    if (c.reply) {
      EXPECT_TRUE(Emu().Sent().contains(FromHex(c.reply))) << Hex(Emu().Sent()).toStdString();
    }
    if (c.check) c.check(Model);
    // What the call set going (a streamed log) is over and acknowledged
    // before the next case.
    EXPECT_TRUE(plat::WaitUntil(
        [this] {
          // The next row may start only when nothing unsolicited is queued, the output is idle and
          // the emulator is no longer waiting for an acknowledgement.
          return Emu().UnsolicitedQueued() == 0 && Emu().OutputIdle() &&
                 Emu().CurrentPhase() != zemu::Emulator::Phase::AwaitingAck;
        },
        100000));
    Settle(30);
  }
}

// ---- Silence, refusal, malformed replies ----

using testsupport::TFailure;
using FailCase = testsupport::TFailureCase;

// Each row gives class, command, the call and two expected results; the two results differ only
// for the phone-book write and delete (-2 and -1). The table runner applies each failure kind to
// the row's class and command.
std::vector<FailCase> FailCases() {
  return {
      {"StartDiagLog", 0x27, 0x20, [] { return Dec(StartDiagLog(1, 300, 0x20)); }, "-1", "-1"},
      {"StopDiagLog", 0x27, 0x28, [] { return Dec(StopDiagLog()); }, "-1", "-1"},
      {"RequestLogUpload", 0x27, 0x30, [] { return Dec(RequestLogUpload(32)); }, "-1", "-1", true},
      {"ReadDiagLogStatus", 0x27, 0x26, DiagStatus, "", ""},
      {"ReadStatistics", 0x27, 0x25,
       [] {
         // The buffer starts as one byte 9. "0:1" shows that a failed read returns 0 and leaves
         // the size at 1.
         std::vector<std::uint8_t> buf{9};
         const int n = ReadStatistics(buf, 0x20);
         return Dec(n) + ":" + Dec(static_cast<int>(buf.size()));
       },
       "0:1", "0:1", false, true},
      {"ResetStatistics", 0x27, 0x32, [] { return Dec(ResetStatistics(0x20)); }, "0", "0"},
      {"ReadPhoneBook", 0x29, 0x22, [] { return Dec(ReadPhoneBook()); }, "-1", "-1", true},
      {"WritePhoneBookEntry", 0x29, 0x20, [] { return Dec(WritePhoneBookEntry("a", "b", "c")); }, "-2", "-1"},
      {"DeletePhoneBookEntry", 0x29, 0x24, [] { return Dec(DeletePhoneBookEntry(3)); }, "-2", "-1"},
      {"ReadRfpData", 0x28, 0x28, [] { return RfpDataText(1); }, "", ""},
      {"ReadRfpEvent", 0x28, 0x20, [] { return RfpRead(1, 1, 58).left(2); }, "-1", "-1"},
      {"WriteRfpEvent", 0x28, 0x22, [] { return RfpWrite(1, 58, 1).left(2); }, "-1", "-1"},
      {"CreateNicUser", 0x2D, 0x20, [] { return Dec(CreateNicUser("00077 0123456", "201", "", "", 0, 0)); }, "-1",
       "-1"},
      {"ReadNicUser", 0x2D, 0x22, [] { return NicRead(2, 1, "", ""); }, "-1|0;;0;;0;0;0;;;;;kept",
       "-1|0;;0;;0;0;0;;;;;kept"},
      {"EditNicUser", 0x2D, 0x24, [] { return Edit("201", "202", "", "").left(2); }, "-1", "-1"},
      {"DeleteNicUser", 0x2D, 0x28, [] { return Dec(DeleteNicUser("", 1, "")); }, "-1", "-1"},
      {"WriteClip", 0x24, 0x68, [] { return Dec(WriteClip(1)); }, "-1", "-1"},
      {"ReadClip", 0x24, 0x6A, [] { return Dec(ReadClip()); }, "-1", "-1"},
  };
}

TEST_F(ServicesApi, SilenceGivesTheNoReplyResult) {
  // The scale shortens the reply waits, so each silent row ends quickly.
  UseTimeScale(0.01);
  testsupport::RunFailureTable(Model, FailCases(), TFailure::Silent,
                               [this](const FailCase&) { EXPECT_EQ(Shown(), QStringList{}); });
}

// A controller slower than the reply time: its acceptance of the status read
// and the reply behind it come while the next call still waits to write its
// request. They end the exchange the PC gave up and accept nothing of the
// next request, which goes out afterwards and gets no answer.
TEST_F(ServicesApi, LateAcceptanceOfAGivenUpRequestAcceptsNothingOfTheNext) {
  struct LateCase {
    const char* name;
    std::uint8_t cls, cmd;
    std::function<QString()> call;
    QString noReply;
  };
  const LateCase cases[] = {
      {"statistics read", 0x27, 0x25,
       [] {
         std::vector<std::uint8_t> buf{9};
         const int n = ReadStatistics(buf, 0x20);
         return Dec(n) + ":" + Dec(static_cast<int>(buf.size()));
       },
       "0:1"},
      {"command-mode entry", 0x20, 0x20, [] { return Dec(EnterCommandMode(nullptr)); }, "-1"},
      {"raw transfer request", 0x28, 0x2A, [] { return Dec(RequestRfpFlashLoad(0x81, 0x01, 0, 0, 0, 0, 0, 0)); },
       "-1"},
  };
  UseTimeScale(0.01);
  // The status read is answered one and a half reply times after it came.
  Emu().SetRequestHandler([this](const zemu::Unit& request) {
    // The delay is set again on every status read. It also applies to the read in each later case.
    if (request.cls == 0x27 && request.cmd == 0x26) Emu().SetReplyDelayMs(15000);
    return Model.Respond(request);
  });
  for (const LateCase& c : cases) {
    SCOPED_TRACE(c.name);
    Model.ClearOverrides();
    // The next call's own request is silenced, so it can only end by timing out.
    Model.Silence(c.cls, c.cmd);
    EXPECT_EQ(DiagStatus(), "");
    EXPECT_EQ(Link.LastWaitEnd, TWaitEnd::TimedOut);
    // The delay is lowered after the late status read, so the emulator's later replies come
    // quickly again.
    Emu().SetReplyDelayMs(20);
    // Only bytes sent after this point are searched for the late reply.
    const qsizetype sentBefore = Emu().Sent().size();
    // The model's request list is cleared, so it then shows only what the next call put on the
    // wire.
    Model.ClearRequests();
    EXPECT_EQ(c.call(), c.noReply);
    EXPECT_EQ(Link.LastWaitEnd, TWaitEnd::TimedOut);
    EXPECT_TRUE(Emu().Sent().mid(sentBefore).contains(FromHex("27 27 07"))) << "the late reply came meanwhile";
    const std::vector<zemu::Unit>& requests = Model.Requests();
    EXPECT_TRUE(requests.size() == 1 && requests.front().cmd == c.cmd)
        << requests.size() << " requests taken: the request goes out after the late exchange";
    EXPECT_FALSE(Link.BulkMode || Link.CommandMode || Link.RawAck || Link.RawAckMode);
    EXPECT_EQ(Shown(), QStringList{});
    // A case that failed leaves no mode behind for the next one.
    Link.CommandMode = Link.RawAck = Link.RawAckMode = false;
    // The emulator is reset and polling is started again, so each case begins from the same link
    // state.
    Emu().Reset();
    SendEnq();
  }
}

TEST_F(ServicesApi, RefusalGivesTheRefusedResult) {
  // Both refusal kinds run the same table. Settle lets any trailing exchange end before the
  // dialogs are checked.
  for (const TFailure failure : {TFailure::RefusedAtOnce, TFailure::RefusedAfterAcceptance})
    testsupport::RunFailureTable(Model, FailCases(), failure, [this](const FailCase&) {
      Settle(20);
      EXPECT_EQ(Shown(), QStringList{});
    });
}

TEST_F(ServicesApi, ShortAndMalformedReplies) {
  struct Malformed {
    const char* name;
    std::uint8_t cls, cmd, replyCmd;
    const char* data;
    std::function<QString()> call;
    QString want;
    QStringList shown = {};
  };
  // The reply announces 0xC8 = 200 values, but the decoded record shows a count of 0x79 = 121 and
  // exactly 121 value bytes.
  const QString longValues = "1:03 79 3A 00 00 00 00 " + Hex(QByteArray(121, 'v'));
  // Each row answers its call with its own data under the reply command. "fewer values than its
  // count" is decoded with count 2. "several flags" 0xC0 = 0x40|0x80 shows one error line per bit.
  const Malformed cases[] = {
      {"status of six bytes", 0x27, 0x26, 0x27, "00 00 18 00 00 01", DiagStatus, ""},
      {"rfp data of ten bytes", 0x28, 0x28, 0x29, "05 00 01 \"SW12345\"", [] { return RfpDataText(5); }, ""},
      {"rfp data without pcs NUL", 0x28, 0x28, 0x29, "05 00 01 \"SW123456PC\"", [] { return RfpDataText(5); },
       "5;0;1;SW123456;PC;"},
      {"rfp event of six bytes", 0x28, 0x20, 0x21, "03 01 3A 00 00 00", [] { return RfpRead(3, 1, 58); },
       "-1:00 00 00 00 00 00 00"},
      {"rfp event with fewer values than its count", 0x28, 0x20, 0x21, "03 05 3A 00 00 00 00 AA BB",
       [] { return RfpRead(3, 5, 58); }, "1:03 02 3A 00 00 00 00 AA BB"},
      {"rfp event with 200 values", 0x28, 0x20, 0x21, nullptr, [] { return RfpRead(3, 200, 58); }, ""},
      {"rfp write echo of six bytes", 0x28, 0x22, 0x23, "04 01 0F 00 00 00", [] { return RfpWrite(4, 15, 1); },
       "-1:0,0,0,0"},
      {"phone book write of two bytes", 0x29, 0x20, 0x21, "00 07", [] { return Dec(WritePhoneBookEntry("a", "b", "c")); },
       "-2"},
      {"user read: local number without NUL", 0x2D, 0x22, 0x23, "00 01 \"201\"", [] { return NicRead(1, 0, "201", ""); },
       "-1|0;;0;;0;0;0;;;;;kept"},
      {"user read: no slot", 0x2D, 0x22, 0x23, "00 02 05 00 00 00", [] { return NicRead(2, 5, "", ""); },
       "-1|0;;0;;0;0;0;;;;;kept"},
      {"user read: texts without NULs", 0x2D, 0x22, 0x23, "00 02 05 00 00 00 08 07 00 \"00077 0123456789\"",
       [] { return NicRead(2, 5, "", ""); }, "1|2;;5;;0;8;7;00077 0123456;;;;"},
      {"user read: another kind reads no key", 0x2D, 0x22, 0x23, "00 07 01", [] { return NicRead(2, 5, "", ""); },
       "0|7;;0;;1;0;0;;;;;kept"},
      {"create without error byte", 0x2D, 0x20, 0x21, "00 00 \"201\" 00",
       [] { return Dec(CreateNicUser("00077 0123456", "201", "", "", 0, 0)); }, "-1"},
      {"delete text without NUL", 0x2D, 0x28, 0x29, "00 00 \"201\"", [] { return Dec(DeleteNicUser("201", 0, "")); },
       "-1"},
      {"delete with several flags", 0x2D, 0x28, 0x29, "00 00 00 C0", [] { return Dec(DeleteNicUser("201", 0, "")); },
       "0", {"Error!!\rLocal number not valid (Error 0x40)\rIPEI not valid (Error 0x80)\r"}},
      {"clip without data", 0x24, 0x6A, 0x6B, "", [] { return Dec(ReadClip()); }, "-1"},
  };
  for (const Malformed& c : cases) {
    SCOPED_TRACE(c.name);
    Model.ClearOverrides();
    Frame f;
    f.cls = c.cls;
    f.cmd = c.replyCmd;
    // A row without data gets the 200-value reply built here.
    f.data = c.data ? FromHex(QString::fromLatin1(c.data)) : FromHex("03 C8 3A 00 00 00 00") + QByteArray(200, 'v');
    Model.ReplyWith(c.cls, c.cmd, f);
    Dialogs().ClearRecords();
    // Rows without data expect longValues, whatever their own want field says.
    EXPECT_EQ(c.call(), c.data ? c.want : longValues);
    EXPECT_EQ(Shown(), c.shown);
    Settle(20);
  }
}

TEST_F(ServicesApi, ShortReplyIsTraced) {
  // The recorder takes every trace line, and TraceActive always returns true, so the short reply
  // is traced.
  struct Recorder : ITraceSink {
    QStringList lines;
    bool TraceActive() const override { return true; }
    void AddTraceLine(const QString& line) override { lines << line; }
  } recorder;
  Frame f;
  f.cls = 0x2D;
  f.cmd = 0x23;
  f.data = FromHex("00 02 05 00 00 00 08");  // slot, but no PPID
  Model.ReplyWith(0x2D, 0x22, f);
  TraceSink = &recorder;
  const QString result = NicRead(2, 5, "", "");
  // The sink is unhooked before the local recorder goes out of scope.
  TraceSink = nullptr;
  EXPECT_EQ(result, "-1|0;;0;;0;0;0;;;;;kept");
  // The short reply must be traced exactly once, with the reply frame from its class byte through
  // DLE RS in hex.
  EXPECT_EQ(recorder.lines.filter("short reply").filter("2D 23 07 00 02 05 00 00 00 08 10 1E").size(), 1)
      << recorder.lines.join('\n').toStdString();
}

TEST_F(ServicesApi, LongRequests) {
  // Over the controller's length: the notice, and the request goes out all the same.
  Model.nicUsers.clear();
  Dialogs().ClearRecords();
  const QString standby(60, QLatin1Char('S'));  // a frame of 99 bytes
  // The call still returns 1 and the model stores the whole text. Only the notice marks the
  // length.
  EXPECT_EQ(CreateNicUser("00077 0123456", "201", standby, "12345678", 0, 0), 1);
  EXPECT_EQ(Shown(), QStringList{MaxReachedText()});
  EXPECT_EQ(Model.nicUsers.at(0).standbyText, standby.toLatin1());
  // Beyond one frame: refused before anything is written.
  Emu().ClearLog();
  // The name alone is too long for one frame. The call returns PhoneBookNoReply, shows the frame
  // notice and writes no request.
  EXPECT_EQ(WritePhoneBookEntry(QString(300, QLatin1Char('n')), "f", "1"), PhoneBookNoReply);
  EXPECT_EQ(Shown(), QStringList{FrameTooLongText()});
  EXPECT_EQ(RequestCount(), 0u);
}

// ---- Streams ----

TEST_F(ServicesApi, StatisticsOfSeveralFramesEachAcknowledged) {
  Model.layout = DeviceModel::Layout::MasterSlave;
  Model.statisticsFramesPerUnit = 3;
  // The keep-alive timer is switched off so that no polls mix into the stream; SendEnq starts
  // polling by hand.
  CheckTimer->SetEnabled(false);
  Settle(50);
  Emu().ClearLog();
  std::vector<std::uint8_t> buf;
  SendEnq();
  const int n = ReadStatistics(buf, 0x23);
  // Two units of 3 frames give 6 frames of 17 bytes each, plus the 3-byte ending "10 17 00": n =
  // 105. Data starts at buf[1].
  ASSERT_EQ(n, 6 * 17 + 3);
  ASSERT_EQ(buf.size(), static_cast<std::size_t>(n) + 1);
  EXPECT_EQ(LastRequest(), Hex(FromHex("00 27 25 01 23 10 1E 70")));
  const auto acks = Emu().UnitsOf(zemu::UnitKind::Ack);
  ASSERT_EQ(acks.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const std::uint8_t* frame = buf.data() + 1 + 17 * i;
    // Each acknowledgement carries the sequence byte that is the first byte of its frame.
    EXPECT_EQ(acks[i].seq, frame[0]);
    // Frames 0 to 2 carry unit 0x21 and frames 3 to 5 unit 0x22.
    EXPECT_EQ(HexOf(frame + 1, 5), Hex(FromHex("27 24 0A ") + (i < 3 ? "\x21" : "\x22") + "\x23"));
  }
  // The buffer holds n + 1 bytes, so indexes n-2 to n are its last three bytes.
  EXPECT_EQ(HexOf(buf.data() + n - 2, 3), "10 17 00");
}

TEST_F(ServicesApi, StatisticsOfAThousandBytesGiveNothing) {
  Model.layout = DeviceModel::Layout::MasterSlave;
  Model.statistics[0x20] = QByteArray(200, 'x');
  Model.statisticsFramesPerUnit = 3;
  CheckTimer->SetEnabled(false);
  Settle(50);
  std::vector<std::uint8_t> buf{7};
  SendEnq();
  EXPECT_EQ(ReadStatistics(buf, 0x20), 0);
  // The read returns 0, the buffer keeps its single 7, and the wait ended on the stream's end, not
  // on a time-out.
  EXPECT_EQ(buf, std::vector<std::uint8_t>{7});
  EXPECT_EQ(Link.LastWaitEnd, TWaitEnd::StreamEnd);
}

TEST_F(ServicesApi, LogUploadOfSeveralBlocksReachesTheLogFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("upload.log");
  ASSERT_TRUE(DiagLogFile.Open(path));
  // The flags are cleared here and again at the end, so that no other test sees them set.
  Link.DiagLogDone = Streams.DiagLogFailed = false;
  Model.storedLogs[0x21] = {"first", "second", "last"};
  ASSERT_EQ(RequestLogUpload(33), 1);
  EXPECT_EQ(LastRequest(), Hex(FromHex("00 27 30 01 21 10 1E 79")));
  ASSERT_TRUE(plat::WaitUntil([] { return Link.DiagLogDone; }, 5000));
  // The extra wait lets the last blocks reach the file before the failure flag and the file are
  // checked.
  plat::WaitFor(200);
  EXPECT_FALSE(Streams.DiagLogFailed);
  DiagLogFile.Close();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray file = f.readAll();
  // Each stored log reaches the file framed as 20 22, its text, then 10 1E.
  EXPECT_TRUE(file.startsWith(FromHex("20 22 \"first\" 10 1E")));
  EXPECT_TRUE(file.contains(FromHex("20 22 \"second\" 10 1E")));
  EXPECT_TRUE(file.contains(FromHex("20 22 \"last\" 10 1E")));
  Link.DiagLogDone = Streams.DiagLogFailed = false;
}

TEST_F(ServicesApi, LogKeptOnThePcStreamsWhileItRuns) {
  QTemporaryDir dir;
  const QString path = dir.filePath("streamed.log");
  ASSERT_TRUE(DiagLogFile.Open(path));
  DiagLogFileRef = &DiagLogFile;
  Link.DiagLogDone = Link.DiagLogFinished = Streams.DiagLogFailed = false;
  Model.layout = DeviceModel::Layout::MasterSlave;
  Model.streamedLog = {"hour1", "hour2"};
  Model.diagLog.hoursPerSecond = 5;  // the two hours take 400 ms (before the emulator's time scale)
  Dialogs().ClearRecords();
  QElapsedTimer clock;
  clock.start();
  ASSERT_EQ(StartDiagLog(1, 2, 0x20), 0);
  ASSERT_TRUE(plat::WaitUntil([] { return Link.DiagLogFinished; }, 5000));
  // Two hours at 5 per second take 400 ms on the emulator's scale. The 20 ms allowance is for
  // timer granularity.
  EXPECT_GE(clock.elapsed(), 400 * Emu().TimeScale() - 20) << "the log ends when its hours are over";
  plat::WaitFor(100);
  DiagLogFileRef = nullptr;
  // When the log ends, exactly one dialog is shown, naming the end.
  EXPECT_EQ(Shown(), QStringList{"The Diagnostic log is finished"});
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray file = f.readAll();
  EXPECT_TRUE(file.startsWith(FromHex("21 20 \"hour1\" 10 1E")));
  EXPECT_TRUE(file.contains(FromHex("21 20 \"hour2\" 10 1E")));
  Link.DiagLogDone = Link.DiagLogFinished = false;
}

TEST_F(ServicesApi, LogUploadWithoutStoredLogIsNotAnswered) {
  UseTimeScale(0.01);
  EXPECT_EQ(RequestLogUpload(32), -1);
  EXPECT_EQ(Link.LastWaitEnd, TWaitEnd::TimedOut);
}

TEST_F(ServicesApi, PhoneBookEntriesReachThePhoneBook) {
  QStringList entries;
  testsupport::TRecordingEvents events;
  // The entry is recorded without the frame's first byte.
  events.phoneBookEntry = [&entries](const std::uint8_t* frame, int count) { entries << HexOf(frame + 1, count - 1); };
  Model.phoneBook[2] = {"Bo", "Zelk", "123"};
  Model.phoneBook[4] = {"Al", "", "9"};
  ASSERT_EQ(ReadPhoneBook(), 0);
  ASSERT_TRUE(plat::WaitUntil([&entries] { return entries.size() == 3; }, 5000));
  events.phoneBookEntry = nullptr;
  // Each entry holds name, firm and number, each ended by NUL, and then its slot as two bytes (02
  // 00). After the two entries comes a third one with empty texts and slot 0.
  EXPECT_TRUE(entries[0].startsWith(Hex(FromHex("29 23 0E \"Bo\" 00 \"Zelk\" 00 \"123\" 00 02 00 10 1E"))));
  EXPECT_TRUE(entries[1].startsWith(Hex(FromHex("29 23 08 \"Al\" 00 00 \"9\" 00 04 00 10 1E"))));
  EXPECT_TRUE(entries[2].startsWith(Hex(FromHex("29 23 05 00 00 00 00 00 10 1E"))));
}

TEST_F(ServicesApi, RfpFlashLoadLeavesTheLinkInRawMode) {
  // A reply deadline of 500 ms: the answered request still meets it on a loaded machine.
  UseTimeScale(0.05);
  Model.Silence(0x28, 0x2A);
  // The request is silenced, then refused. Both give -1 and leave RawAck off; only an accepted
  // request sets it.
  EXPECT_EQ(RequestRfpFlashLoad(0x81, 0x01, 0, 0, 0, 0, 0, 0), -1);
  Model.AnswerWith(0x28, 0x2A, zemu::Answer::RejectWith(3));
  EXPECT_EQ(RequestRfpFlashLoad(0x81, 0x01, 0, 0, 0, 0, 0, 0), -1);
  EXPECT_FALSE(Link.RawAck);
  Model.Normal(0x28, 0x2A);
  EXPECT_EQ(RequestRfpFlashLoad(0x81, 0x01, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(LastRequest(), Hex(FromHex("00 28 2A 08 81 01 00 00 00 00 00 00 10 1E DC")));
  EXPECT_TRUE(Link.RawAck);
  // Once the request is accepted, the emulator reads raw blocks instead of frames.
  EXPECT_EQ(Emu().LinkMode(), zemu::Recogniser::Mode::RawBlocks);
  const std::uint8_t block[] = {'R', 'F', 'P', 0x10, 0x1E, 0x33};
  EXPECT_EQ(SendBlockWaitAck(block, sizeof block), BlockAcked);
}

TEST_F(ServicesApi, RfpCodeLoadTakesTheBlocksThenRestartsOncePerChosenRfp) {
  UseTimeScale(0.01);
  // 20000 ms at scale 0.01 is 200 ms per RFP.
  Model.rfpLoadMsPerRfp = 20000;  // 200 ms each at this scale
  Model.refuseRfpBlocks = {1};
  ASSERT_EQ(RequestRfpFlashLoad(0x81, 0x01, 0, 0, 0, 0, 0, 0), 0);
  ASSERT_TRUE(Model.rfpCodeLoad);
  // The masks 0x81 and 0x01 have three bits set, one per RFP, which is why three loads are timed
  // below.
  EXPECT_EQ(Model.rfpCodeLoad->masks, (std::array<std::uint8_t, 8>{0x81, 0x01, 0, 0, 0, 0, 0, 0}));
  // The boot image's record and two code records; the second block read is
  // refused once and taken when sent again.
  const std::vector<QByteArray> blocks{FromHex("\"Tavik\" 10 10 10 1E 11"), FromHex("\"code1\" 10 1E 22"),
                                       FromHex("\"code2\" 10 1E 33")};
  std::size_t next = 0;
  int acked = 0;
  Link.RawAckMode = true;
  const TRawTransferResult sent = SendRawBlocks(
      [&] {
        if (next == blocks.size()) return std::span<const std::uint8_t>();
        const QByteArray& b = blocks[next++];
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(b.constData()),
                                             static_cast<std::size_t>(b.size()));
      },
      [&] { ++acked; }, TRawPacing{0, 0});
  EXPECT_EQ(sent, TRawTransferResult::Acked);
  EXPECT_EQ(acked, 3);
  // Three blocks were taken in four reads, because the refused second read was sent again.
  EXPECT_EQ(Model.rfpCodeLoad->blocksRead, 4);
  // The first block is stored as "Tavik" and one 0x10: its doubled 0x10 is taken once, and DLE RS
  // and the last byte are not stored.
  EXPECT_EQ(Model.rfpCodeLoad->blocks, (std::vector<QByteArray>{FromHex("\"Tavik\" 10"), "code1", "code2"}));
  // The end sequence; the controller loads its three RFPs, then restarts.
  Link.RawAckMode = Link.RawAck = Link.RawAckWait = false;
  const qsizetype sentBefore = Emu().Sent().size();
  ASSERT_EQ(VACom->WriteText(FromHex("10 04 00")), 3);
  ASSERT_TRUE(plat::WaitUntil([&] { return Model.rfpCodeLoad->ended; }, 100000));
  EXPECT_EQ(Emu().LinkMode(), zemu::Recogniser::Mode::Framed);
  QElapsedTimer clock;
  clock.start();
  const auto restarted = [&] { return Emu().Sent().mid(sentBefore).contains(FromHex("10 04")); };
  ASSERT_TRUE(plat::WaitUntil(restarted, 300000));  // 3 s at this scale
  // Three loads of 200 ms each, less 50 ms for timing slack.
  EXPECT_GE(clock.elapsed(), 3 * 200 - 50);
}

TEST_F(ServicesApi, TheOtherRfpEventPairIsAnswered) {
  Model.rfps[2].events[58] = QByteArray(1, 1);
  TMsg& m = Link.LinkMsg;
  std::array<std::uint8_t, 1 + proto::MaxFrameLength> buf{};
  {
    TCommandGuard guard;
    // The false argument makes the controller answer with command 0x25, and the write below with
    // 0x27, instead of 0x21 and 0x23.
    ASSERT_GT(BuildReadRfpEvent(m, 0, false, 2, 1, 58), 0);
    ASSERT_TRUE(WaitReply(buf.data(), static_cast<int>(buf.size())));
  }
  // The reply's class byte is at buf[2].
  EXPECT_EQ(HexOf(buf.data() + 2, 10), Hex(FromHex("28 25 08 02 01 3A 00 00 00 00")));
  const std::uint8_t value = 0;
  {
    TCommandGuard guard;
    ASSERT_GT(BuildWriteRfpEvent(m, 0, false, 2, 1, 58, std::span<const std::uint8_t>(&value, 1)), 0);
    ASSERT_TRUE(WaitReply(buf.data(), static_cast<int>(buf.size())));
  }
  EXPECT_EQ(HexOf(buf.data() + 2, 10), Hex(FromHex("28 27 07 02 01 3A 00 00 00 00")));
  // The write of 0 reached the model's event 58.
  EXPECT_EQ(Model.rfps.at(2).events.at(58), QByteArray(1, 0));
}

}  // namespace
