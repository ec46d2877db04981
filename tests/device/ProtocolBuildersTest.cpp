// Request builders: the exact wire bytes of every request, DLE doubling, the
// length-byte exceptions, the frame-size refusal and the length notice.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/protocol/STD_Protocol_impl.h"
#include "device/api/NicCardStatus.h"
#include "platform/Dialogs.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// "00 24 21" -> {0x00, 0x24, 0x21}; only spells out the expected bytes.
Bytes Hex(const std::string& text) {
  // Two hex digits make one byte; blanks between bytes are skipped.
  Bytes out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

Bytes Repeat(std::size_t count, std::uint8_t b) { return Bytes(count, b); }

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Only the first FLength bytes of the fixed frame go on the wire; a negative length gives no
// bytes.
Bytes Wire(const TMsg& msg) {
  return Bytes(msg.FFrame.begin(), msg.FFrame.begin() + std::max(msg.FLength, 0));
}

// A TMsg that still holds an older request, so every field must be rebuilt.
std::unique_ptr<TMsg> UsedMsg() {
  // Every field holds a value no builder would leave, so any field a builder skips fails an EXPECT
  // below.
  auto msg = std::make_unique<TMsg>();
  msg->FSeq = 0x77;
  msg->FFrame.fill(0xEE);
  msg->FLength = 99;
  msg->FSendCount = 3;
  msg->FReplyClass = 0xAA;
  msg->FReplyCmd = 0xBB;
  // FSentTime is the one field the builders must not touch; BuildsExactWireBytes checks that it
  // keeps this value.
  msg->FSentTime = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6));
  return msg;
}

// One request: the builder under test, the sequence number handed to it, the expected wire bytes,
// and the reply class and command the message must then hold.
struct BuildCase {
  const char* name;
  std::uint8_t seq;
  // Returns what the builder returns: the frame length, or -1 on refusal.
  std::function<int(TMsg&, std::uint8_t)> build;
  Bytes wire;
  std::uint8_t replyClass;
  std::uint8_t replyCmd;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.name; }

// Text holding one DLE character, used to show that a DLE inside text data is doubled like any
// other data byte.
const QString kTen(1, QChar(0x10));  // a text character that is the byte 10

std::vector<BuildCase> Cases() {
  using M = TMsg&;
  using S = std::uint8_t;
  // Each frame is sequence, class, command, length, data, the trailer 10 1E and a sum. The sum is
  // class, command, length and data added modulo 256, without the sequence. ReadExchangeCode gives
  // 24 + 21 + 00 = 45 whether the sequence is 00 or 10. A 10 anywhere except the trailer's is sent
  // as 10 10 unless the request is raw. The length byte is not always the data count: writing "12"
  // has three data bytes but length 05, and raw requests carry 00.
  return {
      // Console and link mode (raw: never doubled).
      {"CommandMode", 0, [](M m, S s) { return BuildCommandModeRequest(m, s); },
       Hex("00 20 20 00 10 1E 40"), 0, 0},
      {"CommandModeSeq10Raw", 0x10, [](M m, S s) { return BuildCommandModeRequest(m, s); },
       Hex("10 20 20 00 10 1E 40"), 0, 0},
      {"Password14HasTerminator", 0,
       [](M m, S s) { return BuildPasswordRequest(m, s, "abcdefghijklmn"); },
       Hex("00 20 22 00 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 00 10 1E EB"), 0x20, 0x23},
      {"Password15NoTerminator", 0,
       [](M m, S s) { return BuildPasswordRequest(m, s, "abcdefghijklmno"); },
       Hex("00 20 22 00 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 10 1E 5A"), 0x20, 0x23},
      {"PasswordEmpty", 0, [](M m, S s) { return BuildPasswordRequest(m, s, ""); },
       Hex("00 20 22 00 00 10 1E 42"), 0x20, 0x23},
      {"UnitCommandMode1", 0, [](M m, S s) { return BuildUnitCommandModeRequest(m, s, 1); },
       Hex("00 20 4C 20 5A 4F 4C 54 20 6E 6F 2E 20 31 20 67 6F 20 69 6E 20 43 6F 6D 6D 61 6E 64 "
           "20 6D 6F 64 65 20 20 0D 10 1E 2F"),
       0, 0},
      {"UnitCommandModeOther", 0, [](M m, S s) { return BuildUnitCommandModeRequest(m, s, 0); },
       Hex("00 20 4C 20 5A 4F 4C 54 20 6E 6F 2E 20 32 20 67 6F 20 69 6E 20 43 6F 6D 6D 61 6E 64 "
           "20 6D 6F 64 65 20 20 0D 10 1E 30"),
       0, 0},
      {"ReadStatusLevel", 0, [](M m, S s) { return BuildReadStatusLevel(m, s); },
       Hex("00 25 20 00 10 1E 45"), 0x25, 0x21},
      {"SetStatusLevel0", 0, [](M m, S s) { return BuildSetStatusLevel(m, s, 0); },
       Hex("00 25 22 01 00 10 1E 48"), 0x25, 0x23},
      {"SetStatusLevel10Raw", 0, [](M m, S s) { return BuildSetStatusLevel(m, s, 0x10); },
       Hex("00 25 22 01 10 10 1E 58"), 0x25, 0x23},

      // System.
      {"SubscriptionAllow", 0, [](M m, S s) { return BuildSetSubscriptionMode(m, s, 'A'); },
       Hex("00 24 20 01 41 10 1E 86"), 0, 0},
      {"SubscriptionDisallow", 0, [](M m, S s) { return BuildSetSubscriptionMode(m, s, 'D'); },
       Hex("00 24 20 01 44 10 1E 89"), 0, 0},
      {"ReadExchangeCode", 0, [](M m, S s) { return BuildReadExchangeCode(m, s); },
       Hex("00 24 21 00 10 1E 45"), 0x24, 0x22},
      {"ReadExchangeCodeSeq10Doubled", 0x10, [](M m, S s) { return BuildReadExchangeCode(m, s); },
       Hex("10 10 24 21 00 10 1E 45"), 0x24, 0x22},
      {"WriteExchangeCodeEmpty", 0, [](M m, S s) { return BuildWriteExchangeCode(m, s, ""); },
       Hex("00 24 23 00 10 1E 47"), 0x24, 0x24},
      {"WriteExchangeCode12", 0, [](M m, S s) { return BuildWriteExchangeCode(m, s, "12"); },
       Hex("00 24 23 05 31 32 00 10 1E AF"), 0x24, 0x24},
      {"WriteExchangeCode13CharsLengthDoubled", 0,
       [](M m, S s) { return BuildWriteExchangeCode(m, s, "1234567890123"); },
       Hex("00 24 23 10 10 31 32 33 34 35 36 37 38 39 30 31 32 33 00 10 1E FA"), 0x24, 0x24},
      {"ReadRingingMode", 0, [](M m, S s) { return BuildReadRingingMode(m, s); },
       Hex("00 24 25 00 10 1E 49"), 0x24, 0x26},
      {"WriteRingingMode", 0, [](M m, S s) { return BuildWriteRingingMode(m, s, "A"); },
       Hex("00 24 27 01 41 10 1E 8D"), 0x24, 0x28},
      {"WriteRingingModeFirstCharOnly", 0,
       [](M m, S s) { return BuildWriteRingingMode(m, s, "ABC"); },
       Hex("00 24 27 01 41 10 1E 8D"), 0x24, 0x28},
      {"FlashDownload", 0, [](M m, S s) { return BuildFlashDownloadRequest(m, s); },
       Hex("00 24 2C 00 10 1E 50"), 0, 0},
      {"EepromRestore", 0, [](M m, S s) { return BuildEepromRestoreRequest(m, s); },
       Hex("00 24 2B 00 10 1E 4F"), 0, 0},
      {"ReadDateTime", 0, [](M m, S s) { return BuildReadDateTime(m, s); },
       Hex("00 24 2D 00 10 1E 51"), 0x24, 0x2E},
      {"WriteDateTimeDataDoubled", 0,
       [](M m, S s) { return BuildWriteDateTime(m, s, 0x25, 0x12, 0x10, 0x30); },
       Hex("00 24 2F 04 25 12 10 10 30 10 1E CE"), 0x24, 0x30},
      {"RestartSystem", 0, [](M m, S s) { return BuildRestartSystem(m, s); },
       Hex("00 24 31 00 10 1E 55"), 0, 0},
      {"ReadSystemInfo", 0, [](M m, S s) { return BuildReadSystemInfo(m, s); },
       Hex("00 24 32 00 10 1E 56"), 0x24, 0x33},
      {"MeasureAllCableDelays", 0, [](M m, S s) { return BuildMeasureAllCableDelays(m, s); },
       Hex("00 24 34 00 10 1E 58"), 0xFF, 0xFF},
      {"ReadStationStatus", 0, [](M m, S s) { return BuildReadStationStatus(m, s); },
       Hex("00 24 36 00 10 1E 5A"), 0x24, 0x37},
      {"ChangePassword", 0, [](M m, S s) { return BuildChangePassword(m, s, "new", "new", "old"); },
       Hex("00 24 3A 0C 6E 65 77 00 6E 65 77 00 6F 6C 64 00 10 1E 3D"), 0x24, 0x3B},
      {"ChangePasswordEmpty", 0, [](M m, S s) { return BuildChangePassword(m, s, "", "", ""); },
       Hex("00 24 3A 03 00 00 00 10 1E 61"), 0x24, 0x3B},
      {"ReadSlaveStationStatus", 0, [](M m, S s) { return BuildReadSlaveStationStatus(m, s); },
       Hex("00 24 3C 00 10 1E 60"), 0x24, 0x3D},
      {"ReadSubscriptionMode", 0, [](M m, S s) { return BuildReadSubscriptionMode(m, s); },
       Hex("00 24 3E 00 10 1E 62"), 0x24, 0x3F},
      {"AssignLinkSystem1", 0, [](M m, S s) { return BuildAssignLinkSystem(m, s, 1); },
       Hex("00 24 40 01 01 10 1E 66"), 0x24, 0x41},
      {"AssignLinkSystemABSumDoubled", 0, [](M m, S s) { return BuildAssignLinkSystem(m, s, 0xAB); },
       Hex("00 24 40 01 AB 10 1E 10 10"), 0x24, 0x41},
      {"ReadEepromHeaderRaw", 0, [](M m, S s) { return BuildReadEepromHeader(m, s); },
       Hex("00 24 42 09 00 00 00 00 00 00 00 00 00 10 1E 6F"), 0x24, 0x43},
      {"ReadEepromBlockAwaiting", 0,
       [](M m, S s) { return BuildReadEepromBlock(m, s, 3, 7, true); },
       Hex("00 24 44 05 03 00 00 00 07 10 1E 77"), 0x24, 0x43},
      {"ReadEepromBlockNoReply", 0,
       [](M m, S s) { return BuildReadEepromBlock(m, s, 0x10, 7, false); },
       Hex("00 24 44 05 10 10 00 00 00 07 10 1E 84"), 0, 0},
      {"ReadNewCallsState", 0, [](M m, S s) { return BuildReadNewCallsState(m, s); },
       Hex("00 24 4C 00 10 1E 70"), 0x24, 0x4D},
      {"SetNewCallsState", 0, [](M m, S s) { return BuildSetNewCallsState(m, s, 1); },
       Hex("00 24 4C 01 01 10 1E 72"), 0x24, 0x4D},
      {"MeasureCableDelaysSeqForcedMasksDoubled", 5,
       [](M m, S s) { return BuildMeasureCableDelays(m, s, {0x10, 0x10, 0, 0, 0, 0, 0, 0}); },
       Hex("00 24 4E 08 10 10 10 10 00 00 00 00 00 00 10 1E 9A"), 0xFF, 0xFF},
      {"ReadImpedance", 0, [](M m, S s) { return BuildReadImpedance(m, s); },
       Hex("00 24 54 00 10 1E 78"), 0x24, 0x55},
      {"WriteImpedance", 0, [](M m, S s) { return BuildWriteImpedance(m, s, 3); },
       Hex("00 24 56 01 03 10 1E 7E"), 0x24, 0x57},
      {"WriteClip", 0, [](M m, S s) { return BuildWriteClip(m, s, 1); },
       Hex("00 24 68 01 01 10 1E 8E"), 0x24, 0x69},
      {"ReadClip", 0, [](M m, S s) { return BuildReadClip(m, s); },
       Hex("00 24 6A 00 10 1E 8E"), 0x24, 0x6B},

      // IWU cards: the versions read converts the card number itself.
      {"ReadIwuVersionsCard0", 0, [](M m, S s) { return BuildReadIwuVersions(m, s, 0); },
       Hex("00 23 20 01 30 10 1E 74"), 0x23, 0x21},
      {"ReadIwuVersionsCard8", 0, [](M m, S s) { return BuildReadIwuVersions(m, s, 8); },
       Hex("00 23 20 01 88 10 1E CC"), 0x23, 0x21},
      {"ReadIwuVersionsCard9", 0, [](M m, S s) { return BuildReadIwuVersions(m, s, 9); },
       Hex("00 23 20 01 89 10 1E CD"), 0x23, 0x21},
      {"ReadIwuVersionsCard15", 0, [](M m, S s) { return BuildReadIwuVersions(m, s, 15); },
       Hex("00 23 20 01 8F 10 1E D3"), 0x23, 0x21},
      {"ReadIwuVersionsSmallerModel", 0, [](M m, S s) { return BuildReadIwuVersions(m, s, 48); },
       Hex("00 23 20 01 B0 10 1E F4"), 0x23, 0x21},
      {"WriteIwuCodes", 0,
       [](M m, S s) { return BuildWriteIwuCodes(m, s, 0x88, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}); },
       Hex("00 23 22 0D 88 FF 03 01 02 03 04 05 06 07 08 09 0A 10 1E 13"), 0x23, 0x23},
      {"WriteIwuCodesValuesDoubled", 0,
       [](M m, S s) { return BuildWriteIwuCodes(m, s, 0x30, {0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0x10}); },
       Hex("00 23 22 0D 30 FF 03 10 10 00 00 00 00 00 00 00 00 10 10 10 1E A4"), 0x23, 0x23},

      // IWU lines: card and line codes are passed in.
      {"WriteIwuLine", 0,
       [](M m, S s) { return BuildWriteIwuLine(m, s, 0x30, 0x31, "123", "45", "Ann", "S", "", "9"); },
       Hex("00 22 20 12 30 31 31 32 33 00 34 35 00 41 6E 6E 00 53 00 00 39 00 10 1E 5D"), 0x22,
       0x21},
      {"WriteIwuLineEmptyTexts", 0,
       [](M m, S s) { return BuildWriteIwuLine(m, s, 0x30, 0x30, "", "", "", "", "", ""); },
       Hex("00 22 20 08 30 30 00 00 00 00 00 00 10 1E AA"), 0x22, 0x21},
      {"ReadIwuLine00", 0, [](M m, S s) { return BuildReadIwuLine(m, s, 0x30, 0x30); },
       Hex("00 22 22 02 30 30 10 1E A6"), 0x22, 0x23},
      {"ReadIwuLineCard9Line3", 0, [](M m, S s) { return BuildReadIwuLine(m, s, 0x89, 0x33); },
       Hex("00 22 22 02 89 33 10 1E 02"), 0x22, 0x23},
      {"UpdateIwuLineEmptyTextsAsBlanks", 0,
       [](M m, S s) { return BuildUpdateIwuLine(m, s, 0x30, 0x30, "", "", "", "", ""); },
       Hex("00 22 24 0C 30 30 20 00 20 00 20 00 20 00 20 00 10 1E 52"), 0x22, 0x25},
      {"UpdateIwuLineTexts", 0,
       [](M m, S s) { return BuildUpdateIwuLine(m, s, 0x31, 0x37, "12", "Bo", "", "P", "7"); },
       Hex("00 22 24 0E 31 37 31 32 00 42 6F 00 20 00 50 00 37 00 10 1E 77"), 0x22, 0x25},
      {"MoveIwuLine", 0, [](M m, S s) { return BuildMoveIwuLine(m, s, 0x30, 0x31, 0x88, 0x37); },
       Hex("00 22 26 04 30 31 88 37 10 1E 6C"), 0x22, 0x27},
      {"DeleteIwuLine", 0, [](M m, S s) { return BuildDeleteIwuLine(m, s, 0x8F, 0x37); },
       Hex("00 22 28 02 8F 37 10 1E 12"), 0x22, 0x29},
      {"ReadUserOnLocalNo15CharsLengthDoubled", 0,
       [](M m, S s) { return BuildReadUserOnLocalNo(m, s, "123456789012345"); },
       Hex("00 22 2A 10 10 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 00 10 1E 68"), 0x22, 0x23},
      {"ReadUserOnLocalNoEmpty", 0, [](M m, S s) { return BuildReadUserOnLocalNo(m, s, ""); },
       Hex("00 22 2A 01 00 10 1E 4D"), 0x22, 0x23},
      {"ReadPpDataPlainLine", 0, [](M m, S s) { return BuildReadPpData(m, s, 0x30, 3); },
       Hex("00 22 42 02 30 03 10 1E 99"), 0x22, 0x43},
      {"ReadNicCardStatus", 0, [](M m, S s) { return BuildReadNicCardStatus(m, s); },
       Hex("00 22 45 00 10 1E 67"), 0x22, 0x46},

      // QDV: the sequence byte is always 00.
      {"QdvHeader", 9, [](M m, S s) { return BuildQdvHeader(m, s, 0x81, "12", "Hi", "34"); },
       Hex("00 21 20 0A 81 31 32 00 48 69 00 33 34 00 10 1E 47"), 0xFF, 0xFF},
      {"QdvHeaderEmptyTexts", 0, [](M m, S s) { return BuildQdvHeader(m, s, 0x10, "", "", ""); },
       Hex("00 21 20 04 10 10 00 00 00 10 1E 55"), 0xFF, 0xFF},
      {"QdvTextPart", 9, [](M m, S s) { return BuildQdvTextPart(m, s, 0x50, "12", "Hello"); },
       Hex("00 21 21 0B 50 31 32 00 48 65 6C 6C 6F 00 00 10 1E F4"), 0, 0},
      {"ReleaseQdv", 9, [](M m, S s) { return BuildReleaseQdv(m, s, "12", 0); },
       Hex("00 21 23 04 31 32 00 00 10 1E AB"), 0xFF, 0xFF},

      // Logs and statistics.
      {"StartDiagLog", 0, [](M m, S s) { return BuildStartDiagLog(m, s, 1, 0x0130, 0x22); },
       Hex("00 27 20 08 01 30 01 22 00 00 00 00 10 1E A3"), 0x27, 0x21},
      {"ReadStatistics", 0, [](M m, S s) { return BuildReadStatistics(m, s, 3); },
       Hex("00 27 25 01 03 10 1E 50"), 0x27, 0x24},
      {"ReadDiagLogStatus", 0, [](M m, S s) { return BuildReadDiagLogStatus(m, s); },
       Hex("00 27 26 00 10 1E 4D"), 0x27, 0x27},
      {"StopDiagLog", 0, [](M m, S s) { return BuildStopDiagLog(m, s); },
       Hex("00 27 28 00 10 1E 4F"), 0x27, 0x29},
      {"RequestLogUpload", 0, [](M m, S s) { return BuildRequestLogUpload(m, s, 0x20); },
       Hex("00 27 30 01 20 10 1E 78"), 0x10, 0x10},
      {"ResetStatistics", 0, [](M m, S s) { return BuildResetStatistics(m, s, 3); },
       Hex("00 27 32 01 03 10 1E 5D"), 0x27, 0x33},

      // Radio fixed parts.
      {"ReadRfpEventSet", 0, [](M m, S s) { return BuildReadRfpEvent(m, s, true, 1, 1, 58); },
       Hex("00 28 20 06 01 01 3A 00 00 00 10 1E 8A"), 0x28, 0x21},
      {"ReadRfpEventOther", 0, [](M m, S s) { return BuildReadRfpEvent(m, s, false, 1, 1, 58); },
       Hex("00 28 24 06 01 01 3A 00 00 00 10 1E 8E"), 0x28, 0x25},
      {"WriteRfpEventLengthPlusOne", 0,
       [](M m, S s) {
         // Only the first of the 128 values is set and only that one is sent. The length byte 08
         // is the seven data bytes plus one.
         const std::array<std::uint8_t, 128> values{5};
         return BuildWriteRfpEvent(m, s, true, 1, 1, 58, values);
       },
       Hex("00 28 22 08 01 01 3A 00 00 00 05 10 1E 93"), 0x28, 0x23},
      {"WriteRfpEventOther", 0,
       [](M m, S s) {
         // Both values follow the six header bytes, and the length byte is again one more than the
         // data count, 9 for 8.
         const std::array<std::uint8_t, 2> values{7, 8};
         return BuildWriteRfpEvent(m, s, false, 2, 2, 15, values);
       },
       Hex("00 28 26 09 02 02 0F 00 00 00 07 08 10 1E 79"), 0x28, 0x27},
      {"ReadRfpData", 0, [](M m, S s) { return BuildReadRfpData(m, s, 2); },
       Hex("00 28 28 01 02 10 1E 53"), 0x28, 0x29},
      {"RfpFlashLoadSeqForced", 7,
       [](M m, S s) { return BuildRfpFlashLoadRequest(m, s, {1, 2, 4, 8, 0, 0, 0, 0}); },
       Hex("00 28 2A 08 01 02 04 08 00 00 00 00 10 1E 69"), 0xFF, 0xFF},

      // Phone book.
      {"WritePhoneBookEntrySeqForced", 3,
       [](M m, S s) { return BuildWritePhoneBookEntry(m, s, "Al", "Co", "12"); },
       Hex("00 29 20 0A 00 41 6C 00 43 6F 00 31 32 00 10 1E 15"), 0x29, 0x21},
      {"ReadPhoneBook", 0, [](M m, S s) { return BuildReadPhoneBook(m, s); },
       Hex("00 29 22 02 00 00 10 1E 4D"), 0xFF, 0xFF},
      {"DeletePhoneBookEntry", 0, [](M m, S s) { return BuildDeletePhoneBookEntry(m, s, 5); },
       Hex("00 29 24 03 00 00 05 10 1E 55"), 0x29, 0x25},

      // ISDN/VoIP users.
      {"CreateNicUser", 0,
       [](M m, S s) { return BuildCreateNicUser(m, s, "ABC", "12", "S", "", 8, 0x0102); },
       Hex("00 2D 20 0E 02 01 31 32 00 02 08 41 42 43 00 53 00 00 10 1E E4"), 0x2D, 0x21},
      {"ReadNicUserByLocalNo", 0,
       [](M m, S s) { return BuildReadNicUser(m, s, 1, 0, "12", "X"); },
       Hex("00 2D 22 06 00 00 01 31 32 00 10 1E B9"), 0x2D, 0x23},
      {"ReadNicUserByIndex", 0,
       [](M m, S s) { return BuildReadNicUser(m, s, 2, 0x1234, "12", "X"); },
       Hex("00 2D 22 06 00 00 02 34 12 00 10 1E 9D"), 0x2D, 0x23},
      {"ReadNicUserByIpei", 0,
       [](M m, S s) { return BuildReadNicUser(m, s, 3, 0, "12", "ABC"); },
       Hex("00 2D 22 07 00 00 03 41 42 43 00 10 1E 1F"), 0x2D, 0x23},
      {"ReadNicUserOtherMode", 0,
       [](M m, S s) { return BuildReadNicUser(m, s, 7, 0x1234, "12", "ABC"); },
       Hex("00 2D 22 03 00 00 07 10 1E 59"), 0x2D, 0x23},
      {"EditNicUserStandbyEqualAcCleared", 0,
       [](M m, S s) { return BuildEditNicUser(m, s, "12", "34", "S", "", 0, "S", "9"); },
       Hex("00 2D 24 0D 00 00 31 32 00 02 00 33 34 00 00 20 00 10 1E 4A"), 0x2D, 0x25},
      {"EditNicUserStandbyChangedAcEqualNoNewLocal", 0,
       [](M m, S s) { return BuildEditNicUser(m, s, "12", "", "T", "", 8, "S", ""); },
       Hex("00 2D 24 0B 00 00 31 32 00 02 08 00 54 00 00 10 1E 1D"), 0x2D, 0x25},
      {"DeleteNicUserByLocalNo", 0,
       [](M m, S s) { return BuildDeleteNicUser(m, s, "12", 0x0105, "ABC"); },
       Hex("00 2D 28 06 00 00 01 31 32 00 10 1E BF"), 0x2D, 0x29},
      {"DeleteNicUserByIpei", 0,
       [](M m, S s) { return BuildDeleteNicUser(m, s, "", 0x0105, "ABC"); },
       Hex("00 2D 28 07 00 00 03 41 42 43 00 10 1E 25"), 0x2D, 0x29},
      {"DeleteNicUserByIndex", 0, [](M m, S s) { return BuildDeleteNicUser(m, s, "", 0x0105, ""); },
       Hex("00 2D 28 06 00 00 02 05 01 00 10 1E 63"), 0x2D, 0x29},

      // A DLE in a text is doubled like any other data byte.
      {"TextDleDoubled", 0, [](M m, S s) { return BuildReadUserOnLocalNo(m, s, kTen); },
       Hex("00 22 2A 02 10 10 00 10 1E 5E"), 0x22, 0x23},
  };
}

// Runs BuildsExactWireBytes once for each entry of Cases().
class BuilderTable : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BuilderTable, BuildsExactWireBytes) {
  const BuildCase& c = GetParam();
  auto msg = UsedMsg();
  // Kept before the build so the last check can tell whether the builder touched the send time.
  const QDateTime sentTime = msg->FSentTime;
  // The builder returns the frame length after any DLE doubling, and FLength must hold the same
  // number.
  const int result = c.build(*msg, c.seq);
  EXPECT_EQ(result, static_cast<int>(c.wire.size()));
  EXPECT_EQ(msg->FLength, result);
  EXPECT_EQ(Wire(*msg), c.wire);
  // FSeq records the sequence handed in, even where the wire carries 00 in its place, as in the
  // QDV and SeqForced cases.
  EXPECT_EQ(msg->FSeq, c.seq);
  // A fresh build resets the send count from the 3 that UsedMsg left.
  EXPECT_EQ(msg->FSendCount, 0);
  EXPECT_EQ(msg->FReplyClass, c.replyClass);
  EXPECT_EQ(msg->FReplyCmd, c.replyCmd);
  EXPECT_EQ(msg->FSentTime, sentTime);
}

// Test names come from the case names, so each name must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Requests, BuilderTable, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

TEST(ProtocolFrames, CardAndLineCodes) {
  // Card numbers 0 to 7 map to 30 to 37, and 8 to 15 map to 88 to 8F. 48 maps to B0, as
  // ReadIwuVersionsSmallerModel also relies on.
  const std::uint8_t expected[16] = {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37,
                                     0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F};
  for (int n = 0; n < 16; ++n) EXPECT_EQ(CardLineCode(n), expected[n]) << "n = " << n;
  EXPECT_EQ(CardLineCode(48), 0xB0);
}

TEST(ProtocolFrames, DefaultModeTextIsPlainConsoleText) {
  auto msg = UsedMsg();
  // The default-mode text has no header, trailer or sum. It is text padded with blanks and ended
  // by 0D, 35 bytes in all.
  const int result = BuildDefaultModeText(*msg, 0);
  const Bytes expected = Cat({Hex("20 56 20 44 65 66 61 75 6C 74 20 6D 6F 64 65 20 65 6E 74 65 72 65 64"),
                              Repeat(11, 0x20), Hex("0D")});
  EXPECT_EQ(result, 35);
  EXPECT_EQ(Wire(*msg), expected);
  EXPECT_EQ(msg->FSendCount, 0);
  EXPECT_EQ(msg->FReplyClass, 0);
  EXPECT_EQ(msg->FReplyCmd, 0);
}

TEST(ProtocolFrames, ControlSequences) {
  struct Seq {
    const char* name;
    std::function<int(std::span<std::uint8_t>)> build;
    Bytes bytes;
  };
  const std::vector<Seq> table = {
      {"ENQ 1", [](std::span<std::uint8_t> b) { return BuildEnq1(b); }, Hex("05 31")},
      {"ENQ 2", [](std::span<std::uint8_t> b) { return BuildEnq2(b); }, Hex("05 32")},
      {"DLE ETB", [](std::span<std::uint8_t> b) { return BuildDleEtb(b); }, Hex("10 17 00")},
      {"DLE ESC", [](std::span<std::uint8_t> b) { return BuildDleEsc(b); }, Hex("10 1B")},
      {"ACK", [](std::span<std::uint8_t> b) { return BuildAck(b, 0x10); }, Hex("10 06")},
  };
  for (const Seq& s : table) {
    SCOPED_TRACE(s.name);
    // The buffer is pre-filled with EE so any write past the returned count shows up.
    std::array<std::uint8_t, 8> buf;
    buf.fill(0xEE);
    const int n = s.build(buf);
    ASSERT_EQ(n, static_cast<int>(s.bytes.size()));
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + n), s.bytes);
    EXPECT_EQ(buf[n], 0xEE);  // nothing written beyond

    // A buffer too small for the sequence gets nothing: the builder returns 0 and leaves the byte
    // as it was.
    std::array<std::uint8_t, 1> tiny{0xEE};
    EXPECT_EQ(s.build(tiny), 0);
    EXPECT_EQ(tiny[0], 0xEE);
  }
}

TEST(ProtocolFrames, SumIsModulo256) {
  // 24 + 40 + 01 + AB is 110 hex, which wraps to 10; AssignLinkSystemABSumDoubled sends that sum
  // doubled as 10 10. FF + FF + 03 wraps to 01, and no bytes sum to 0.
  EXPECT_EQ(FrameSum(Hex("24 40 01 AB")), 0x10);
  EXPECT_EQ(FrameSum(Hex("FF FF 03")), 0x01);
  EXPECT_EQ(FrameSum(Bytes{}), 0x00);
}

TEST(ProtocolFrames, DoubleDleKeepsTrailerDleSingle) {
  struct Case {
    Bytes plain;
    Bytes doubled;
  };
  // In the first frame every 10 is doubled except the one directly before 1E, so eight bytes
  // become twelve. A frame with no 10 outside its trailer comes back unchanged.
  const std::vector<Case> table = {
      {Hex("10 24 10 01 10 10 1E 10"), Hex("10 10 24 10 10 01 10 10 10 1E 10 10")},
      {Hex("00 24 21 00 10 1E 45"), Hex("00 24 21 00 10 1E 45")},
  };
  for (const Case& c : table) {
    TMsg msg;
    std::copy(c.plain.begin(), c.plain.end(), msg.FFrame.begin());
    msg.FLength = static_cast<int>(c.plain.size());
    // DoubleDle returns the new length and also stores it in FLength, which Wire reads.
    EXPECT_EQ(DoubleDle(msg), static_cast<int>(c.doubled.size()));
    EXPECT_EQ(Wire(msg), c.doubled);
  }

  // A frame that would overflow after doubling is wiped, not cut.
  TMsg full;
  // 256 DLE bytes cannot fit in the 256-byte frame once doubled. DoubleDle then returns -1, zeroes
  // FLength and clears the frame.
  full.FFrame.fill(0x10);
  full.FLength = 256;
  EXPECT_EQ(DoubleDle(full), -1);
  EXPECT_EQ(full.FLength, 0);
  EXPECT_EQ(full.FFrame[0], 0);
}

// ---------------------------------------------------------------------------
// Frame-size refusal: the largest request that fits is built, one byte more is
// refused with nothing left to send.

void ExpectRefused(TMsg& msg, int result) {
  // A refusal returns -1 and leaves the message like a new one: zero length, send count and reply
  // pair, and a zeroed frame. None of UsedMsg's stale bytes can then be sent.
  EXPECT_EQ(result, -1);
  EXPECT_EQ(msg.FLength, 0);
  EXPECT_EQ(msg.FSendCount, 0);
  EXPECT_EQ(msg.FReplyClass, 0);
  EXPECT_EQ(msg.FReplyCmd, 0);
  EXPECT_EQ(msg.FFrame, (std::array<std::uint8_t, 256>{}));  // no stale request left
}

TEST(ProtocolFrameSize, DataLimitWithoutDle) {
  // 248 characters + terminator = 249 data bytes, 256 frame bytes.
  auto msg = UsedMsg();
  // The length byte F9 is the 249 data bytes; with four header and three trailer bytes the frame
  // is exactly 256. The sum 3D is 22 + 2A + F9 + 248 × 61 modulo 256.
  EXPECT_EQ(BuildReadUserOnLocalNo(*msg, 0, QString(248, 'a')), 256);
  EXPECT_EQ(Wire(*msg), Cat({Hex("00 22 2A F9"), Repeat(248, 0x61), Hex("00 10 1E 3D")}));

  msg = UsedMsg();
  // One more character makes 257 bytes and is refused.
  ExpectRefused(*msg, BuildReadUserOnLocalNo(*msg, 0, QString(249, 'a')));
}

TEST(ProtocolFrameSize, LimitCountsDoubledDle) {
  // 124 DLE characters: 132 bytes before doubling, exactly 256 after.
  auto msg = UsedMsg();
  // The length byte 7D counts the 125 data bytes before doubling. Each of the 124 DLE characters
  // adds one byte on the wire, taking 132 bytes to 256.
  EXPECT_EQ(BuildReadUserOnLocalNo(*msg, 0, kTen.repeated(124)), 256);
  EXPECT_EQ(Wire(*msg), Cat({Hex("00 22 2A 7D"), Repeat(248, 0x10), Hex("00 10 1E 89")}));

  msg = UsedMsg();
  // 125 DLE characters would give 258 bytes after doubling.
  ExpectRefused(*msg, BuildReadUserOnLocalNo(*msg, 0, kTen.repeated(125)));
}

TEST(ProtocolFrameSize, RawRequestIsNotDoubledSoOnlyTheDataLimitApplies) {
  auto msg = UsedMsg();
  // A password this long gets no terminator, as with 15 characters in the table. Raw means no
  // doubling, so 4 + 249 + 3 = 256, and the length byte stays 00.
  EXPECT_EQ(BuildPasswordRequest(*msg, 0, QString(249, 'a')), 256);
  EXPECT_EQ(Wire(*msg), Cat({Hex("00 20 22 00"), Repeat(249, 0x61), Hex("10 1E 9B")}));

  msg = UsedMsg();
  ExpectRefused(*msg, BuildPasswordRequest(*msg, 0, QString(250, 'a')));
}

TEST(ProtocolFrameSize, OtherRefusals) {
  auto msg = UsedMsg();
  // The ringing mode sends only the first character, so an empty text is refused.
  ExpectRefused(*msg, BuildWriteRingingMode(*msg, 0, ""));

  msg = UsedMsg();
  const std::array<std::uint8_t, 2> twoValues{1, 2};
  // The 3 where the cases above pass the count of values sent asks for one more value than
  // twoValues holds, and is refused.
  ExpectRefused(*msg, BuildWriteRfpEvent(*msg, 0, true, 1, 3, 58, twoValues));

  msg = UsedMsg();
  // Three 100-character texts plus terminators exceed the 249 data bytes a frame can hold.
  ExpectRefused(*msg, BuildChangePassword(*msg, 0, QString(100, 'n'), QString(100, 'n'),
                                          QString(100, 'o')));
  // FrameTooLongText is the message left for the caller to show; a builder only returns -1.
  EXPECT_FALSE(FrameTooLongText().isEmpty());
}

// ---------------------------------------------------------------------------
// "Max reached !!!": the builders only build; MaxReached tells the caller.

TEST(ProtocolLengthNotice, IwuLineWriteAtExactly93Bytes) {
  // 2 codes + 6 terminators + the name's characters + 7 framing bytes.
  struct Case {
    int nameLength;
    bool notice;
  };
  // The write is name + 15 bytes. Only 78 characters, giving exactly 93 bytes, set the notice; 92
  // and 94 bytes do not.
  for (const Case& c : {Case{77, false}, Case{78, true}, Case{79, false}}) {
    SCOPED_TRACE(c.nameLength);
    // An empty record of dialogs afterwards shows the builder opened none.
    plat::ScriptedDialogs dialogs;
    TMsg msg;
    const int result =
        BuildWriteIwuLine(msg, 0, 0x30, 0x30, "", "", QString(c.nameLength, 'N'), "", "", "");
    EXPECT_EQ(result, c.nameLength + 15);  // built and returned in every case
    // MaxReached reads the notice from the built message, leaving it to the caller to tell the
    // user.
    EXPECT_EQ(MaxReached(msg), c.notice);
    EXPECT_TRUE(dialogs.Records().empty()) << "a builder shows nothing";
  }
}

TEST(ProtocolLengthNotice, NicUserCreateAndEditAbove93Bytes) {
  // Create: 2 + 1 + 2 + 1 + 1 + 1 data bytes around the texts, 7 framing.
  for (const auto& [ipeiLength, notice] : {std::pair{78, false}, std::pair{79, true}}) {
    SCOPED_TRACE(ipeiLength);
    plat::ScriptedDialogs dialogs;
    TMsg msg;
    EXPECT_EQ(BuildCreateNicUser(msg, 0, QString(ipeiLength, '1'), "", "", "", 0, 0),
              ipeiLength + 15);
    EXPECT_EQ(MaxReached(msg), notice);
    EXPECT_TRUE(dialogs.Records().empty());
  }
  // Edit: the changed standby text carries the length.
  for (const auto& [standbyLength, notice] : {std::pair{78, false}, std::pair{79, true}}) {
    SCOPED_TRACE(standbyLength);
    plat::ScriptedDialogs dialogs;
    TMsg msg;
    EXPECT_EQ(BuildEditNicUser(msg, 0, "", "", QString(standbyLength, 'S'), "", 0, "", ""),
              standbyLength + 15);
    EXPECT_EQ(MaxReached(msg), notice);
    EXPECT_TRUE(dialogs.Records().empty());
  }
  // Other requests of that length carry no notice.
  TMsg other;
  // 100 digits, a terminator and 7 framing bytes make 108 bytes, above 93, yet this request sets
  // no notice.
  BuildReadUserOnLocalNo(other, 0, QString(100, '1'));
  EXPECT_FALSE(MaxReached(other));
}

TEST(ProtocolLengthNotice, RefusedRequestShowsOnlyTheCallersMessage) {
  plat::ScriptedDialogs dialogs;
  TMsg msg;
  // 300 characters overflow the frame, so the builder returns -1 and opens no dialog of its own.
  EXPECT_EQ(BuildCreateNicUser(msg, 0, QString(300, '1'), "", "", "", 0, 0), -1);
  EXPECT_TRUE(dialogs.Records().empty());
}

// ---------------------------------------------------------------------------

TEST(ProtocolCardStatus, BuildLeavesTheCardStatusAlone) {
  // NicCardStatus is a global, so it is reset before and after this test to keep other tests from
  // seeing these flags.
  NicCardStatus = {};
  NicCardStatus.FMasterRead = true;
  NicCardStatus.FSlaveRead = true;
  TMsg msg;
  BuildReadNicCardStatus(msg, 0);
  EXPECT_TRUE(NicCardStatus.FMasterRead) << "the read clears the flags, not its builder";
  EXPECT_TRUE(NicCardStatus.FSlaveRead);
  NicCardStatus = {};
}

}  // namespace
