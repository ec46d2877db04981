// The utility units: translated message boxes, delays, conversions, error
// texts, NUL-terminated texts and the ISDN/VoIP error message.
#include <gtest/gtest.h>
#include "tests/support/TimeFactor.h"

#include <QTimer>
#include <chrono>
#include <ctime>
#include <optional>
#include <vector>

#include "device/api/ErrorCodes.h"
#include "device/util/Error_Std.h"
#include "device/util/NumberConverting.h"
#include "device/util/StrHandling.h"
#include "device/util/Timing.h"
#include "platform/Dialogs.h"
#include "platform/DialogsTranslation.h"
#include "platform/Forms.h"
#include "platform/Pump.h"
#include "platform/Timer.h"

namespace {

// Fixed names of the eleven buttons in the order dialogs show them; buttonNames keep these while
// buttons carry the displayed, translatable captions.
const QStringList AllButtonNames = {"Yes", "No", "OK", "Cancel", "Abort", "Retry",
                                    "Ignore", "All", "NoToAll", "YesToAll", "Help"};

class TranslatedDialogs : public ::testing::Test {
 protected:
  // DialogTexts is global, so it is saved before each test and restored after, keeping a
  // translation from leaking into other tests.
  void SetUp() override { FSaved = DialogTexts; }
  void TearDown() override { SetDialogTexts(FSaved); }
  // Records each dialog shown while the fixture lives and plays back scripted answers.
  plat::ScriptedDialogs Script;

 private:
  TDialogTexts FSaved;
};

TEST_F(TranslatedDialogs, ShowMessageIsCaptionedInfoWithOneOkButton) {
  TranslatedShowMessage("Hello");
  // Exactly one dialog, of message kind, under the Info caption with a single OK button.
  ASSERT_EQ(Script.Records().size(), 1u);
  const plat::DialogRecord& r = Script.Records()[0];
  EXPECT_EQ(r.kind, plat::DialogRecord::Kind::Message);
  EXPECT_EQ(r.caption, "Info");
  EXPECT_EQ(r.text, "Hello");
  EXPECT_EQ(r.buttons, QStringList{"OK"});
  EXPECT_EQ(r.buttonNames, QStringList{"OK"});
}

TEST_F(TranslatedDialogs, EveryButtonInItsFixedOrderWithBuiltInCaptions) {
  // 2047 has the low eleven bits set and yields all eleven buttons; only No to All and Yes to All
  // differ from their names.
  TranslatedMessageDlg("all", mtWarning, 2047);
  ASSERT_EQ(Script.Records().size(), 1u);
  EXPECT_EQ(Script.Records()[0].buttonNames, AllButtonNames);
  EXPECT_EQ(Script.Records()[0].buttons,
            (QStringList{"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "No to All",
                         "Yes to All", "Help"}));
}

TEST_F(TranslatedDialogs, NoToAllBeforeYesToAll) {
  // No to All comes first, following the fixed order.
  TranslatedMessageDlg("q", mtConfirmation, mbNoToAll | mbYesToAll);
  ASSERT_EQ(Script.Records().size(), 1u);
  EXPECT_EQ(Script.Records()[0].buttons, (QStringList{"No to All", "Yes to All"}));
}

TEST_F(TranslatedDialogs, CaptionAndIconByKind) {
  struct Case {
    std::uint8_t kind;
    QString caption;
    plat::MessageIcon icon;
  };
  // The four named kinds get their own caption and icon; mtCustom and an out-of-range kind such as
  // 200 both fall back to Info with no icon.
  const std::vector<Case> cases = {
      {mtWarning, "Warning", plat::MessageIcon::Warning},
      {mtError, "Error", plat::MessageIcon::Error},
      {mtInformation, "Information", plat::MessageIcon::Information},
      {mtConfirmation, "Confirmation", plat::MessageIcon::Question},
      {mtCustom, "Info", plat::MessageIcon::None},
      {200, "Info", plat::MessageIcon::None},
  };
  for (const Case& c : cases) {
    // TranslatedMessageRequest builds the request without showing it.
    const plat::MessageBoxRequest request = TranslatedMessageRequest("m", c.kind, mbOK);
    EXPECT_EQ(request.caption, c.caption) << int(c.kind);
    EXPECT_EQ(request.icon, c.icon) << int(c.kind);
  }
}

TEST_F(TranslatedDialogs, ButtonSetsOfTheProgram) {
  struct Case {
    int set;
    QStringList names;
    std::vector<int> results;  // of the buttons in order
    int escape;
    int defaultIndex;
  };
  // For Yes|OK both escape and default go to OK, the second button (index 1); for
  // Retry|Ignore|Help escape gives Retry and Help's result is mrNone.
  const std::vector<Case> cases = {
      {mbYes | mbNo, {"Yes", "No"}, {mrYes, mrNo}, mrNo, 0},
      {mbOK, {"OK"}, {mrOk}, mrOk, 0},
      {mbOK | mbCancel, {"OK", "Cancel"}, {mrOk, mrCancel}, mrCancel, 0},
      {mbAbort, {"Abort"}, {mrAbort}, mrAbort, 0},
      {mbYes | mbOK, {"Yes", "OK"}, {mrYes, mrOk}, mrOk, 1},
      {mbRetry | mbIgnore | mbHelp, {"Retry", "Ignore", "Help"}, {mrRetry, mrIgnore, mrNone}, mrRetry, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    const plat::MessageBoxRequest request = TranslatedMessageRequest("m", mtWarning, c.set);
    EXPECT_EQ(request.escapeResult, c.escape);
    EXPECT_EQ(request.defaultIndex, c.defaultIndex);
    ASSERT_EQ(request.buttons.size(), c.results.size());
    for (std::size_t i = 0; i < c.results.size(); ++i) {
      EXPECT_EQ(request.buttons[i].name, c.names[int(i)]);
      EXPECT_EQ(request.buttons[i].result, c.results[i]);
    }
    // Through the shown box: each closing button returns its result, Escape its own.
    for (std::size_t i = 0; i < c.results.size(); ++i) {
      // Help returns mrNone, so it is not scripted as a closing answer.
      if (c.results[i] == mrNone) continue;
      // The scripted answer is taken by the next dialog, which returns that button's result.
      Script.AnswerButton(c.names[int(i)]);
      EXPECT_EQ(TranslatedMessageDlg("m", mtWarning, c.set), c.results[i]) << c.names[int(i)].toStdString();
    }
    // With no answer scripted, the dialog ends with the escape result.
    EXPECT_EQ(TranslatedMessageDlg("m", mtWarning, c.set), c.escape);
  }
}

TEST_F(TranslatedDialogs, SetDialogTextsTranslatesCaptionsAndButtons) {
  TDialogTexts texts = DialogTexts;
  texts.FConfirmation = "Bestaetigung";
  texts.FCustom = "Hinweis";
  texts.FYes = "Ja";
  texts.FNo = "Nein";
  texts.FOk = "Gut";
  // FConfirmation becomes the confirmation caption, FCustom the caption of TranslatedShowMessage,
  // and FOk its button text.
  SetDialogTexts(texts);
  TranslatedMessageDlg("q", mtConfirmation, mbYes | mbNo);
  TranslatedShowMessage("m");
  ASSERT_EQ(Script.Records().size(), 2u);
  EXPECT_EQ(Script.Records()[0].caption, "Bestaetigung");
  EXPECT_EQ(Script.Records()[0].buttons, (QStringList{"Ja", "Nein"}));
  // Only displayed captions are translated; buttonNames stay fixed.
  EXPECT_EQ(Script.Records()[0].buttonNames, (QStringList{"Yes", "No"}));
  EXPECT_EQ(Script.Records()[1].caption, "Hinweis");
  EXPECT_EQ(Script.Records()[1].buttons, QStringList{"Gut"});
}

TEST(ErrorStd, LinesBrokenByCrAlone) {
  QString text;
  // Message, blank line, then unit and function lines, separated by CR alone with no LF and no
  // trailing CR.
  FormatStdError("Msg", "UnitX", "F(a: byte)", text);
  EXPECT_EQ(text, "Msg\r\rUnit: UnitX\rFunction: F(a: byte)");
}

// The message of the conversion error raised by f, or nothing when none is raised.
template <class F>
std::optional<QString> ConversionError(F f) {
  try {
    f();
  } catch (const ENumberConvertingError& e) {
    return e.Message();
  }
  return std::nullopt;
}

TEST(NumberConverting, ByteBcdToByteDec) {
  // Each nibble is one decimal digit: 0x25 gives 2 * 10 + 5 = 25.
  const std::vector<std::pair<std::uint8_t, int>> valid = {{0x00, 0}, {0x25, 25}, {0x09, 9}, {0x10, 10}, {0x99, 99}};
  for (auto [bcd, dec] : valid) EXPECT_EQ(ByteBCDToByteDec(bcd), dec) << int(bcd);
  // Each invalid byte has a nibble above 9: the low one in 0x9A and 0x0F, the high one in 0xA0,
  // both in 0xFF.
  for (std::uint8_t bcd : {0x9A, 0xA0, 0x0F, 0xFF}) {
    QString hex;
    // Dec2Hex gives two uppercase digits, so the expected text reads like 0x9A BCD.
    Dec2Hex(bcd, hex);
    EXPECT_EQ(ConversionError([=] { ByteBCDToByteDec(bcd); }),
              "\"0x" + hex + " BCD\" cannot be converted from BCD !\r\rUnit: NumberConverting\r"
                             "Function: ByteBCDToByteDec(BCD: byte): byte");
  }
}

TEST(NumberConverting, IsHex) {
  struct Case {
    QString text;
    std::uint8_t mode;
    bool hex;
  };
  // Mode 0 refuses the space in 12 AB, mode 1 accepts it even alone, mode 2 accepts xyz; an empty
  // text is refused in every mode.
  const std::vector<Case> cases = {
      {"12 AB", 0, false}, {"12 AB", 1, true}, {"aF09", 0, true}, {"G1", 0, false}, {"G1", 1, false},
      {"xyz", 2, true},    {"", 0, false},     {"", 1, false},    {"", 2, false},   {" ", 1, true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsHex(c.text, c.mode), c.hex) << c.text.toStdString() << " " << int(c.mode);
}

TEST(NumberConverting, Hex2Dec) {
  // Either letter case and leading zeros are accepted: 00FF gives 255.
  const std::vector<std::pair<QString, int>> valid = {{"ff", 0xFF}, {"FF", 0xFF}, {"0", 0}, {"7f", 0x7F},
                                                       {"a", 10},   {"00FF", 0xFF}};
  for (const auto& [text, value] : valid) EXPECT_EQ(Hex2Dec(text), value) << text.toStdString();

  const QString where = "\r\rUnit: NumberConverting\rFunction: Hex2Dec(s: string):byte";
  // Empty text, non-hex letters and spaces are not valid; valid values above 0xFF, such as 100 =
  // 256, do not fit in a byte.
  const std::vector<std::pair<QString, QString>> invalid = {
      {"", "\"\" is not a valid Hex value" + where},
      {"XY", "\"XY\" is not a valid Hex value" + where},
      {"1 2", "\"1 2\" is not a valid Hex value" + where},
      {"1FF", "\"1FF\" does not fit in a byte" + where},
      {"100", "\"100\" does not fit in a byte" + where},
      {"FFFFFFFFFFFF", "\"FFFFFFFFFFFF\" does not fit in a byte" + where},
  };
  for (const auto& [text, message] : invalid)
    EXPECT_EQ(ConversionError([&] { Hex2Dec(text); }), message) << text.toStdString();
}

TEST(NumberConverting, ConversionErrorIsAProgramException) {
  // The conversion error can be caught as plat::Exception.
  EXPECT_THROW(Hex2Dec("XY"), plat::Exception);
}

TEST(NumberConverting, Dec2Hex) {
  const std::vector<std::pair<std::uint8_t, QString>> cases = {{0x00, "00"}, {0x0A, "0A"}, {0x5C, "5C"}, {0xFF, "FF"}};
  for (const auto& [b, text] : cases) {
    // Starting from old shows that Dec2Hex overwrites its output; one-digit values get a leading
    // zero.
    QString s = "old";
    Dec2Hex(b, s);
    EXPECT_EQ(s, text);
  }
}

TEST(StrHandling, ReadStringToNull) {
  struct Case {
    std::vector<std::uint8_t> buf;
    std::uint16_t pos;
    std::uint16_t maxLen;
    std::optional<QString> text;  // nothing: EEndOfBuf
    std::uint16_t newPos;
  };
  // maxLen counts characters before the NUL and success moves pos past the NUL: ABC with maxLen 3
  // ends at 4, ABCD fails; from 2 AB ends at 5; 0x80 0xE9 give one character per byte; a start at
  // or past the end, or an empty buffer, fails.
  const std::vector<Case> cases = {
      {{0x41, 0x42, 0x43, 0x44, 0x00}, 0, 3, std::nullopt, 0},
      {{0x41, 0x42, 0x00}, 0, 3, "AB", 3},
      {{0x41, 0x42, 0x43, 0x00}, 0, 3, "ABC", 4},
      {{0x41, 0x42, 0x43}, 0, 10, std::nullopt, 0},
      {{0x00}, 0, 0, "", 1},
      {{0x58, 0x00, 0x41, 0x42, 0x00, 0x5A}, 2, 5, "AB", 5},
      {{0x80, 0xE9, 0x00}, 0, 5, QString::fromUtf8("\u20AC\u00E9"), 3},
      {{0x41, 0x42, 0x00}, 3, 5, std::nullopt, 3},
      {{0x41, 0x42, 0x00}, 7, 5, std::nullopt, 7},
      {{}, 0, 5, std::nullopt, 0},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    std::uint16_t pos = c.pos;
    QString s = "unchanged";
    if (c.text) {
      ReadStringToNull(c.buf, pos, c.maxLen, s);
      EXPECT_EQ(s, *c.text);
      EXPECT_EQ(pos, c.newPos);
    } else {
      // On EEndOfBuf neither pos nor the output string may change.
      try {
        ReadStringToNull(c.buf, pos, c.maxLen, s);
        ADD_FAILURE() << "no EEndOfBuf";
      } catch (const EEndOfBuf& e) {
        EXPECT_EQ(e.Message(), "End of Buffer reached while searching for Null");
      }
      EXPECT_EQ(pos, c.pos);
      EXPECT_EQ(s, "unchanged");
    }
  }
}

TEST(ErrorCodes, ShowIwuErrorsOneLinePerFlag) {
  // Each set bit gives one CR-terminated line after the Error!! line, lowest bit first: 0x05 is
  // 0x01 and 0x04.
  const std::vector<std::pair<std::uint8_t, QString>> cases = {
      {0x05, "Error!!\rLocal number not found (Error 0x01)\rInternal use (Error 0x04)\r"},
      {0xA2, "Error!!\rIPEI not found (Error 0x02)\rInternal Use (Error 0x20)\rIPEI not valid (Error 0x80)\r"},
      {0x58, "Error!!\rNo more users allowed (Error 0x08)\rNo card present (Error 0x10)\r"
             "Local number not valid (Error 0x40)\r"},
  };
  for (const auto& [flags, text] : cases) {
    // A fresh script per case, so each case sees only its own dialog.
    plat::ScriptedDialogs script;
    EXPECT_TRUE(ShowIwuErrors(flags));
    ASSERT_EQ(script.Records().size(), 1u);
    EXPECT_EQ(script.Records()[0].caption, "Info");
    EXPECT_EQ(script.Records()[0].text, text);
    EXPECT_EQ(script.Records()[0].buttons, QStringList{"OK"});
  }
}

class Delays : public ::testing::Test {
 protected:
  // Time scale and terminated state are global, so both are reset, above all after Terminate.
  void TearDown() override {
    plat::SetTimeScale(1.0);
    plat::ResetTerminated();
  }
  static double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  }
  // Process CPU time in ms, compared around a delay to tell waiting from spinning.
  static double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
  }
};

TEST_F(Delays, DelayProcessMessagesOfZeroReturnsAtOnce) {
  // One program millisecond takes seconds here: a delay that waited at all shows.
  plat::SetTimeScale(testsupport::Stretched(1000.0));
  const auto start = std::chrono::steady_clock::now();
  DelayProcessMessages(0);
  DelayProcessMessages(-5);
  // ScaledMs(1) is the wall time of one program millisecond, so both calls together must take
  // less.
  EXPECT_LT(Ms(std::chrono::steady_clock::now() - start), plat::ScaledMs(1));
}

TEST_F(Delays, TickDelayWaitsAtLeastItsTimeWithoutSpinning) {
  const double cpu0 = CpuMs();
  const std::uint32_t tick0 = plat::GetTickCount();
  const auto start = std::chrono::steady_clock::now();
  TickDelay(300);
  const double wall = Ms(std::chrono::steady_clock::now() - start);
  // At scale 1 the tick count must advance by at least 300 and wall time stay under a second.
  EXPECT_GE(plat::GetTickCount() - tick0, 300u);
  EXPECT_GE(wall, 299.0);
  EXPECT_LT(wall, 1000.0);
  // A busy loop for 300 ms would use far more than 100 ms of CPU.
  EXPECT_LT(CpuMs() - cpu0, 100.0);
}

TEST_F(Delays, EachDelayKeepsItsScaledTimeAndRunsTimers) {
  plat::SetTimeScale(testsupport::Stretched(0.01));
  struct Case {
    const char* name;
    void (*delay)(int);
  };
  const std::vector<Case> cases = {
      {"TickDelay", TickDelay}, {"DelayProcessMessages", DelayProcessMessages}, {"PreciseDelay", PreciseDelay}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int ticks = 0;
    TTimer timer(nullptr, 100, true);  // 1 ms under the scale
    timer.OnTimer = [&] { ++ticks; };
    const auto start = std::chrono::steady_clock::now();
    c.delay(3000);  // 30 ms under the scale
    const double wall = Ms(std::chrono::steady_clock::now() - start);
    EXPECT_GE(wall, 29.0);
    EXPECT_LT(wall, 1000.0);
    // At least two timer ticks during the delay show that it runs the event loop.
    EXPECT_GE(ticks, 2);
  }
}

TEST_F(Delays, EndWhenTheProgramTerminates) {
  plat::Terminate();
  const auto start = std::chrono::steady_clock::now();
  // After Terminate, three 60-second delays together must end within 500 ms.
  TickDelay(60000);
  DelayProcessMessages(60000);
  PreciseDelay(60000);
  EXPECT_LT(Ms(std::chrono::steady_clock::now() - start), 500.0);
}

TEST_F(Delays, NonPositiveTickAndPreciseDelaysRunPendingMessagesOnce) {
  for (void (*delay)(int) : {TickDelay, PreciseDelay}) {
    bool ran = false;
    // The zero-time shot is pending when delay(0) starts, so ran being true shows the call
    // processed it.
    QTimer::singleShot(0, [&] { ran = true; });
    delay(0);
    EXPECT_TRUE(ran);
  }
}

}  // namespace
