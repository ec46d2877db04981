// The ZOLT Setup page against the controller emulator: the IWU card settings
// (shown, written, refused by edition, defaults for an unconfigured card), the
// exchange code, the ringing mode, the date and time, the smaller model's
// ring delay, and one controller exchange at a time.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QTimer>

#include "platform/DialogsTranslation.h"
#include "service/Diag_Old.h"
#include "frame/language.h"
#include "tests/mainwin/MainWindowFixture.h"

using namespace mainwintest;

namespace {

using TCodes = std::array<std::uint8_t, 10>;
// Ten card codes that every card-setting test starts from; the tests below show how they appear in
// the lists, as T70, EP2, F50, PA2, D2 and S12.
const TCodes Configured{0x02, 0x00, 0x11, 0x02, 0xFF, 0x01, 0x01, 0x02, 0x02, 0x0C};

// Fixture for the Setup page: a window connected to the controller emulator, with helpers that
// pick a card, select list items by code and count the requests sent.
class SetupTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    // Runs after the base fixture's setup, so the prgdef file is in place before any test connects
    // the window.
    WritePrgdef(AllOn(), QString::fromLatin1(CardSettingLists));
  }

  // Connects with card 2 present (edition Edition, codes Codes) and shows the page.
  void Connected(int Edition = 7, const TCodes& Codes = Configured) {
    // The card is set in the emulator's model before ConnectWindow, because the connection reads
    // the cards as it comes up.
    Model.cards[2].present = true;
    Model.cards[2].typeCode = std::uint8_t(Edition);
    Model.cards[2].values = Codes;
    ConnectWindow();
    ASSERT_FALSE(plat::Terminated());
    ASSERT_TRUE(ZoltSystem);
    Form1->PageControl1->SetActivePage(Form1->ZOLT);
    // Dialog records and requests from the connection are cleared, so a test counts only what its
    // own actions cause.
    Dialogs().ClearRecords();
    Model.ClearRequests();
  }

  void ChooseCard(const QString& Card) {
    Form1->ZOLTIWUCombo->SetItemIndex(Form1->ZOLTIWUCombo->Items().IndexOf(Card));
    // The change handler is called directly after the index is set, so the chosen card's settings
    // are loaded as if the user had picked it.
    Form1->ZOLTIWUComboChange();
  }

  // Selects the item whose text starts with Name followed by '=', so "P1" cannot match "P10=". The
  // loop does not stop at a hit, so the last match wins. With no match the index is left as it
  // was.
  static void Choose(TComboBox* Combo, const QString& Name) {
    for (int i = 0; i < Combo->Items().Count(); ++i)
      if (Combo->Items().Strings(i).startsWith(Name + '=')) Combo->SetItemIndex(i);
  }

  // The code part of the shown text, before the first '=': for example "Normal=A" gives "Normal".
  static QString Chosen(const TComboBox* Combo) { return Combo->Text().section('=', 0, 0); }

  QStringList Texts() const { return MessageTexts(); }

  // The requests of one class and command.
  int Sent(const QString& ClassCmd) const {
    // Counts by prefix, so "23 22" also counts a write addressed to one card, such as "23 22 b0".
    int n = 0;
    for (const QString& r : RequestCodes())
      if (r.startsWith(ClassCmd)) ++n;
    return n;
  }
};

}  // namespace

TEST_F(SetupTest, ChosenCardShowsItsSettingsAndAnAbsentCardDisablesThem) {
  Connected();
  ChooseCard("2");
  EXPECT_EQ(Form1->Label25->Caption(), "7");
  EXPECT_EQ(Form1->RadioGroup1->ItemIndex(), 0);  // DTMF
  EXPECT_EQ(Chosen(Form1->DTMFCombo), "T70");
  EXPECT_EQ(Form1->RadioGroup2->ItemIndex(), 1);  // Earth Pulse
  EXPECT_EQ(Chosen(Form1->EarthCombo), "EP2");
  EXPECT_EQ(Chosen(Form1->RingingFreqCombo), "F50");
  EXPECT_EQ(Chosen(Form1->PauseTimeCombo), "PA2");
  EXPECT_EQ(Chosen(Form1->DialtoneCombo), "D2");
  EXPECT_EQ(Chosen(Form1->SuppressionCombo), "S12");
  EXPECT_TRUE(Form1->Button1->isEnabled());

  // Card 3 is not in the model, so choosing it shows "Not Present" and clears and disables the
  // lists.
  ChooseCard("3");
  EXPECT_EQ(Form1->Label25->Caption(), "Not Present");
  // Its disabled lists show none of card 2's values.
  for (TComboBox* list : {Form1->DTMFCombo, Form1->PulseCombo, Form1->LoopCombo, Form1->EarthCombo,
                          Form1->RingingFreqCombo, Form1->DialtoneCombo, Form1->PauseTimeCombo,
                          Form1->SuppressionCombo})
    EXPECT_EQ(list->ItemIndex(), -1) << list->objectName().toStdString();
  for (QWidget* w : std::initializer_list<QWidget*>{Form1->RadioGroup1, Form1->DTMFCombo, Form1->SuppressionCombo,
                                                    Form1->Button1, Form1->Button2})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  // An absent card is asked again at most three times.
  for (int i = 0; i < 4; ++i) ChooseCard("3");
  // Five choices of card 3 in all, one above and four in the loop, yet only three version
  // requests: asking again stops after three tries and shows no message.
  EXPECT_EQ(Sent("23 20 33"), 3);
  EXPECT_TRUE(Texts().isEmpty());
}

TEST_F(SetupTest, SaveWritesTheChosenSettingsToTheController) {
  Connected();
  ChooseCard("2");
  Form1->RadioGroup1->SetItemIndex(1);  // Pulse
  Choose(Form1->PulseCombo, "P2");
  Form1->RadioGroup2->SetItemIndex(0);  // Loop Break
  Choose(Form1->LoopCombo, "LB80");
  Choose(Form1->RingingFreqCombo, "F25");
  Choose(Form1->SuppressionCombo, "S12");
  Form1->Button1Click();
  // Expected controller bytes after the save. Pulse with P2, Loop Break with LB80, F25 and S12
  // replace Configured's entries, and the remaining codes are written back unchanged.
  const TCodes written{0x01, 0xFF, 0x10, 0x02, 0x00, 0x01, 0x02, 0x02, 0x02, 0x0C};
  EXPECT_EQ(Model.cards[2].values, written);
  // The same ten codes in decimal as stored in the window's card: 0xFF is 255, 0x10 is 16 and 0x0C
  // is 12.
  EXPECT_EQ(ZoltSystem->Card(2)->GetValues(), (TIwuValues{1, 255, 16, 2, 0, 1, 2, 2, 2, 12}));
  EXPECT_EQ(Texts(), QStringList{"The settings for IWU card No. 2 has been changed"});
  EXPECT_EQ(Form1->RadioGroup1->ItemIndex(), 1);
  EXPECT_EQ(Chosen(Form1->PulseCombo), "P2");

  // Cancel Edits shows the stored settings again.
  Choose(Form1->PulseCombo, "P1");
  // Cancel Edits reloads the lists from the stored card, so the unsaved P1 gives way to the saved
  // P2.
  Form1->Button2Click();
  EXPECT_EQ(Chosen(Form1->PulseCombo), "P2");
}

TEST_F(SetupTest, SaveWritesBackTheShownCardsOwnCodesInEitherMode) {
  // Card 4: Pulse and Loop Break, with DTMF and earth-pulse timings of its own
  // that differ from card 2's (T70, EP2).
  const TCodes card4{0x01, 0xFF, 0x10, 0x01, 0x00, 0x02, 0x02, 0x01, 0x01, 0x0C};
  Model.cards[4].present = true;
  Model.cards[4].typeCode = 7;
  Model.cards[4].values = card4;
  Connected();
  // Card 2 is shown first, so card 2's T70 and EP2 are on screen before card 4 is chosen. The save
  // must then write card 4's own DTMF and earth-pulse codes, not the ones left over from card 2.
  ChooseCard("2");
  ChooseCard("4");
  EXPECT_EQ(Form1->RadioGroup1->ItemIndex(), 1);  // Pulse
  EXPECT_EQ(Chosen(Form1->DTMFCombo), "T100");
  EXPECT_EQ(Form1->RadioGroup2->ItemIndex(), 0);  // Loop Break
  EXPECT_EQ(Chosen(Form1->EarthCombo), "EP1");
  Form1->Button1Click();
  EXPECT_EQ(Texts(), QStringList{"The settings for IWU card No. 4 has been changed"});
  // Saving with no edits writes back exactly the codes card 4 already had.
  EXPECT_EQ(Model.cards[4].values, card4);
}

TEST_F(SetupTest, ValuesAboveTheCardsEditionAreRefusedAndNothingIsSent) {
  struct Case {
    int edition;
    TComboBox* TForm1::*combo;
    const char* name;
    const char* kept;
    // Each case picks one list through a member pointer. "kept" is the value the list must fall
    // back to when the save is refused.
    const char* refusal;  // null: accepted
  };
  const Case cases[] = {
      {2, &TForm1::DTMFCombo, "T100", "T70", "This DTMF value is not allowed in this software edition !"},
      {3, &TForm1::DTMFCombo, "T100", "T70", nullptr},
      {4, &TForm1::RingingFreqCombo, "F75", "F50", "This RINGING FREQ value is not allowed in this software edition !"},
      {7, &TForm1::SuppressionCombo, "S13", "S12", "This SUPPRESSION value is not allowed in this software edition !"},
      {12, &TForm1::SuppressionCombo, "S13", "S12", nullptr},
  };
  Connected();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " edition " + std::to_string(c.edition));
    // Each case re-stores card 2 with that case's edition and resets the controller to Configured,
    // so one case's save does not carry into the next.
    ZoltSystem->SetCard(2, QStringLiteral("%1;2;0;17;2;255;1;1;2;2;12;").arg(c.edition));
    Model.cards[2].typeCode = std::uint8_t(c.edition);
    Model.cards[2].values = Configured;
    ChooseCard("2");
    Dialogs().ClearRecords();
    Model.ClearRequests();
    Choose(Form1->*c.combo, c.name);
    Form1->Button1Click();
    if (c.refusal) {
      EXPECT_EQ(Texts(), QStringList{c.refusal});
      // A refused value sends no write at all, so the controller's codes stay as they were.
      EXPECT_EQ(Sent("23 22"), 0);
      EXPECT_EQ(Chosen(Form1->*c.combo), c.kept);
      EXPECT_EQ(Model.cards[2].values, Configured);
    } else {
      EXPECT_EQ(Sent("23 22"), 1);
      // An accepted value is written, so the controller's codes differ from Configured afterwards.
      EXPECT_NE(Model.cards[2].values, Configured);
    }
  }
}

TEST_F(SetupTest, SaveFailuresShowTheirMessagesAndKeepTheModel) {
  Connected();
  // A save with no card chosen only shows its message.
  Form1->Button1Click();
  EXPECT_EQ(Texts(), QStringList{"No Iwu Card Selected !"});
  ChooseCard("2");
  Dialogs().ClearRecords();
  Choose(Form1->SuppressionCombo, "S12");
  Form1->RadioGroup2->SetItemIndex(0);
  // The first write is answered with the given frame instead of the normal reply. The second
  // write, after Silence, gets no answer. Each failure shows the same write error.
  Model.ReplyWith(0x23, 0x22, zemu::Frame{0x23, 0x23, QByteArray("\x32\x05", 2), {}, {}});
  Form1->Button1Click();
  Model.Silence(0x23, 0x22);
  Form1->Button1Click();
  EXPECT_EQ(Texts(), (QStringList{"Error in writing IWU data to ZOLT, Try again !",
                                  "Error in writing IWU data to ZOLT, Try again !"}));
  // After both failures the stored card keeps its recall mode, although Loop Break was selected,
  // and the controller keeps Configured.
  EXPECT_EQ(ZoltSystem->Card(2)->GetRecallMode(), 0);
  EXPECT_EQ(Model.cards[2].values, Configured);
}

TEST_F(SetupTest, UnconfiguredCardGetsTheDefaultsOnlyWhenTheControllerTakesThem) {
  const TCodes unset{0xFF, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  Connected(7, unset);
  // With writes refused, choosing the unconfigured card shows the defaults notice, then the write
  // error. The stored card keeps 255 for the ringing frequency, and the controller keeps its unset
  // codes.
  Model.Refuse(0x23, 0x22);
  ChooseCard("2");
  EXPECT_EQ(Texts(), (QStringList{"This card is NOT configurated, Default settings will be loaded now !!!!",
                                  "Error in writing IWU data to ZOLT, Try again !"}));
  EXPECT_EQ(ZoltSystem->Card(2)->GetRingingFreq(), 255);
  EXPECT_EQ(Model.cards[2].values, unset);

  // Once writes are answered, the same choice writes the defaults, and both the controller and the
  // stored card hold them.
  Model.Normal(0x23, 0x22);
  Dialogs().ClearRecords();
  ChooseCard("2");
  EXPECT_EQ(Texts(), (QStringList{"This card is NOT configurated, Default settings will be loaded now !!!!",
                                  "Settings Loaded !!!"}));
  const TCodes defaults{0x02, 0xFF, 0x11, 0x01, 0xFF, 0x02, 0x01, 0x01, 0x02, 0x0C};
  EXPECT_EQ(Model.cards[2].values, defaults);
  EXPECT_EQ(ZoltSystem->Card(2)->GetValues(), IwuDefaultValues);
  EXPECT_EQ(Chosen(Form1->LoopCombo), "LB100");
  EXPECT_EQ(Chosen(Form1->DTMFCombo), "T100");

  // One timing code set: configured, nothing written.
  Model.ClearRequests();
  Dialogs().ClearRecords();
  // The stored card is set from a text record whose first field is the edition. With one timing
  // code set it counts as configured, so choosing it writes nothing and shows nothing.
  ZoltSystem->SetCard(2, QStringLiteral("7;255;0;255;255;0;255;255;255;255;12;"));
  ChooseCard("2");
  EXPECT_EQ(Sent("23 22"), 0);
  EXPECT_TRUE(Texts().isEmpty());
}

TEST_F(SetupTest, ExchangeCodeIsWrittenWhenTheFieldIsLeft) {
  struct Case {
    const char* text;
    const char* stored;  // in the controller afterwards
    const char* message;
  };
  // Cases run in order on the same field, so each starts from the previous case's code. For
  // example, "" after "4321" is a change and is sent, while "12a" after "" is refused and the code
  // stays empty.
  const Case cases[] = {
      {"4321", "4321", nullptr},
      {"4321", "4321", nullptr},  // unchanged: nothing sent
      {"", "", nullptr},
      {"12a", "", "No Letters Allowed !"},
      {"-1", "", "No Letters Allowed !"},
      {"987654", "9876", nullptr},  // the field holds four characters
  };
  Connected();
  EXPECT_EQ(Form1->ExchcodeTxt->Text(), "12");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Dialogs().ClearRecords();
    Model.ClearRequests();
    // Computed before typing. The case text is cut to four characters to match the field, so
    // "987654" compares as "9876".
    const bool changed = Form1->ExchcodeTxt->Text() != QString::fromLatin1(c.text).left(4);
    // Typed: the field takes at most four characters.
    Form1->ExchcodeTxt->selectAll();
    Form1->ExchcodeTxt->insert(c.text);
    // Losing focus by Tab counts as leaving the field, so the exit handler writes the code.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(Form1->ExchcodeTxt, &out);
    EXPECT_EQ(Model.exchangeCode, QByteArray(c.stored));
    EXPECT_EQ(Sent("24 23"), changed && !c.message ? 1 : 0);
    EXPECT_EQ(Texts(), c.message ? QStringList{c.message} : QStringList{});
  }
  EXPECT_EQ(ZoltSystem->GetExchangeCode(), "9876");

  // Deactivating the window is no exit; a refusal keeps the old code.
  Form1->ExchcodeTxt->SetText("55");
  // Focus lost because the window was deactivated does not count as leaving the field, so "55" is
  // not sent.
  QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QCoreApplication::sendEvent(Form1->ExchcodeTxt, &away);
  EXPECT_EQ(Model.exchangeCode, "9876");
  Dialogs().ClearRecords();
  // A refused write shows its error, and the window keeps the last code the controller took.
  Model.Refuse(0x24, 0x23);
  Form1->ExchcodeTxtExit();
  EXPECT_EQ(Texts(), QStringList{"Error writing Exchange Code to the ZOLT, Try again !"});
  EXPECT_EQ(ZoltSystem->GetExchangeCode(), "9876");
}

TEST_F(SetupTest, RingingModeIsWrittenAndRevertedWhenRefused) {
  Connected();
  // The list items are "Normal=A" at index 0 and "Distinct=B" at index 1. The letter after '=' is
  // what goes to the controller.
  EXPECT_EQ(Form1->RingingMode->Text(), "Normal=A");
  Form1->RingingMode->SetItemIndex(1);
  Form1->RingingModeChange();
  EXPECT_EQ(Model.ringingMode, 'B');
  EXPECT_EQ(ZoltSystem->GetRingingMode(), "B");
  EXPECT_TRUE(Texts().isEmpty());

  Model.Refuse(0x24, 0x27);
  Form1->RingingMode->SetItemIndex(0);
  Form1->RingingModeChange();
  EXPECT_EQ(Texts(), QStringList{"Error writing Ringing Mode to the ZOLT, Try again !"});
  EXPECT_EQ(Model.ringingMode, 'B');
  // After the refused write the list shows the mode still stored, B, not the A just picked.
  EXPECT_EQ(Form1->RingingMode->Text(), "Distinct=B");
}

TEST_F(SetupTest, DateAndTimeAreShownAndOnlyValidOnesAreSent) {
  struct Case {
    const char *day, *month, *hour, *minute;
    bool valid;
  };
  // Valid fields are two digits each, with day 01 to 31, month 01 to 12, hour 00 to 23 and minute
  // 00 to 59. A single digit, a letter or an empty field is refused.
  const Case cases[] = {
      {"01", "02", "03", "04", true}, {"31", "12", "23", "59", true}, {"10", "10", "10", "10", true},
      {"32", "01", "00", "00", false}, {"00", "01", "00", "00", false}, {"01", "13", "00", "00", false},
      {"01", "01", "24", "00", false}, {"01", "01", "00", "60", false}, {"1", "01", "00", "00", false},
      {"G5", "01", "00", "00", false}, {"", "01", "00", "00", false},
  };
  Connected();
  EXPECT_EQ(Form1->DddTxt->Text(), "25");
  EXPECT_EQ(Form1->Dmmtxt->Text(), "12");
  EXPECT_EQ(Form1->Thhtxt->Text(), "13");
  EXPECT_EQ(Form1->TmmTxt->Text(), "45");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.day) + "/" + c.month + " " + c.hour + ":" + c.minute);
    Dialogs().ClearRecords();
    // The controller's date and time are reset in each case, so a refused case can be checked
    // against the original values.
    Model.dateTimeBcd = {0x25, 0x12, 0x13, 0x45};
    Form1->DddTxt->SetText(c.day);
    Form1->Dmmtxt->SetText(c.month);
    Form1->Thhtxt->SetText(c.hour);
    Form1->TmmTxt->SetText(c.minute);
    Form1->Button3Click();
    if (c.valid) {
      // The two typed digits are read as hex, so "31" becomes the BCD byte 0x31.
      const auto bcd = [](const char* s) { return std::uint8_t(QString(s).toInt(nullptr, 16)); };
      EXPECT_EQ(Model.dateTimeBcd, (std::array<std::uint8_t, 4>{bcd(c.day), bcd(c.month), bcd(c.hour), bcd(c.minute)}));
      // The window stores the date and time as "day;month;hour;minute;".
      EXPECT_EQ(ZoltSystem->GetDateTime(), QStringLiteral("%1;%2;%3;%4;").arg(c.day, c.month, c.hour, c.minute));
      EXPECT_TRUE(Texts().isEmpty());
    } else {
      EXPECT_EQ(Model.dateTimeBcd, (std::array<std::uint8_t, 4>{0x25, 0x12, 0x13, 0x45}));
      EXPECT_EQ(Texts(), QStringList{"The time change was not written to the ZOLT !"});
    }
  }
  // Here the fields are valid but the controller refuses the write, so the stored date and time
  // stay unchanged.
  Model.Refuse(0x24, 0x2F);
  Dialogs().ClearRecords();
  const QString before = ZoltSystem->GetDateTime();
  Form1->DddTxt->SetText("05");
  Form1->Button3Click();
  EXPECT_EQ(Texts(), QStringList{"The time change was not written to the ZOLT !"});
  EXPECT_EQ(ZoltSystem->GetDateTime(), before);
}

TEST_F(SetupTest, SmallerModelLeavesTheDateEmptyAndShowsItsOneCard) {
  // A standard controller first, in the same run: its date is shown.
  Connected();
  ASSERT_EQ(Form1->DddTxt->Text(), "25");
  Form1->PageControl1->SetActivePage(Form1->Registration);
  // UsePart switches the emulator to the smaller layout. That model has a single card, numbered 0,
  // with edition 5.
  UsePart("60417700", zemu::DeviceModel::Layout::Small);
  Model.cards[0].present = true;
  Model.cards[0].typeCode = 5;
  Model.cards[0].values = Configured;
  ConnectWindow();
  ASSERT_FALSE(plat::Terminated());
  Form1->PageControl1->SetActivePage(Form1->ZOLT);
  // On this model the date and time cannot be written, and their fields stay empty.
  EXPECT_FALSE(Form1->Button3->isEnabled());
  EXPECT_TRUE(Form1->DddTxt->Text().isEmpty());
  EXPECT_TRUE(Form1->TmmTxt->Text().isEmpty());
  Dialogs().ClearRecords();
  ChooseCard("0");
  EXPECT_EQ(Form1->Label25->Caption(), "5");
  Choose(Form1->PulseCombo, "P2");
  Model.ClearRequests();
  Form1->Button1Click();
  // The one card is addressed as card code B0.
  EXPECT_EQ(Sent("23 22 b0"), 1) << RequestCodes().join(" | ").toStdString();
  // Configured holds 0x01 at index 6, so 0x02 there shows that the P2 choice reached the
  // controller.
  EXPECT_EQ(Model.cards[0].values[6], 0x02);
  EXPECT_EQ(Texts(), QStringList{"The settings for IWU card No. 0 has been changed"});
}

namespace {

class RingDelayTest : public SetupTest {
 protected:
  // Connects the smaller model. It can be called again in the same test, after a ring-delay write
  // has ended the previous connection.
  void SmallConnected() {
    UsePart("60417700", zemu::DeviceModel::Layout::Small);
    Model.cards[0].present = true;
    Model.cards[0].typeCode = 5;
    Model.cards[0].values = Configured;
    // A ring-delay write ends the program, so the terminated flag is reset before each new
    // connection.
    plat::ResetTerminated();
    ConnectWindow();
    ASSERT_FALSE(plat::Terminated());
    Form1->PageControl1->SetActivePage(Form1->ZOLT);
    Dialogs().ClearRecords();
    Model.ClearRequests();
    // The emulator log and the diagnostics memo are cleared, so AfterLine and the "Ring delay"
    // check see only this write.
    Emu->ClearLog();
    Form10->Memo1->Clear();
  }

  void Write(int Ms) {
    Form1->SpinEditRingerDelay->SetValue(Ms);
    // The value set here is what the write handler reads from the spin box.
    Form1->btnWriteRingerDelayClick();
  }

  // The PC's bytes after the "Y" line, if it was sent.
  QByteArray AfterLine(const QByteArray& Line) const {
    const QByteArray got = Emu->Received();
    const qsizetype at = got.indexOf(Line);
    // Returns an empty array when the line was never sent, so a startsWith check with non-empty
    // text then fails.
    return at < 0 ? QByteArray() : got.mid(at + Line.size());
  }

  // Also performs a card save, so it ends with new requests recorded.
  void ExpectWindowUsable() {
    EXPECT_TRUE(Form1->isEnabled());
    EXPECT_TRUE(Form2->isEnabled());
    EXPECT_TRUE(CheckTimer->Enabled());
    EXPECT_TRUE(Form1->btnWriteRingerDelay->isEnabled());
    EXPECT_FALSE(plat::Terminated());
    EXPECT_FALSE(Link.CommandMode);
    // The controller is back in the framed protocol: a request goes through.
    ChooseCard("0");
    Model.ClearRequests();
    Form1->Button1Click();
    EXPECT_EQ(Sent("23 22"), 1);
  }
};

}  // namespace

TEST_F(RingDelayTest, OnlyTheSmallerModelShowsTheRingDelay) {
  Connected();
  EXPECT_FALSE(Form1->gbRingerDelay->isVisible());
  SmallConnected();
  EXPECT_TRUE(Form1->gbRingerDelay->isVisible());
  const QRect delay = Form1->gbRingerDelay->geometry();
  // The ring delay group lies inside the page and overlaps neither the card group nor the global
  // settings group.
  EXPECT_TRUE(QRect(QPoint(0, 0), Form1->ZOLT->size()).contains(delay));
  for (QWidget* other : {static_cast<QWidget*>(Form1->GroupBox6), static_cast<QWidget*>(Form1->ZOLT_Global)})
    EXPECT_FALSE(delay.intersects(other->geometry())) << other->objectName().toStdString();
  EXPECT_EQ(Form1->SpinEditRingerDelay->Value(), 0);
  // Steps of 20 ms up to 5100 ms: 5100 / 20 = 255, the largest unit count in the cases below.
  EXPECT_EQ(Form1->SpinEditRingerDelay->MaxValue(), 5100);
  EXPECT_EQ(Form1->SpinEditRingerDelay->Increment(), 20);
  Form1->SpinEditRingerDelay->SetValue(6000);
  // A value above the maximum is clamped to 5100.
  EXPECT_EQ(Form1->SpinEditRingerDelay->Value(), 5100);
}

TEST_F(RingDelayTest, WrittenInCommandModeThenThePowerNoticeAndTheWindowCloses) {
  struct Case {
    int ms;
    int units;
  };
  // Units are milliseconds divided by 20, with the fraction dropped: 2000 gives 100, and 30 gives
  // 1.
  const Case cases[] = {{5100, 255}, {0, 0}, {30, 1}, {2000, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    SmallConnected();
    Model.ringerDelay = -1;
    // Seen by the controller when the "Y" line arrives.
    std::optional<std::pair<bool, bool>> enabledAtLine;
    // Records whether both windows were enabled at the moment the controller receives the "Y"
    // line. Both are expected to be disabled during the write.
    Emu->SetUnitObserver([&enabledAtLine](const zemu::Unit& u) {
      if (u.kind == zemu::UnitKind::TextLine && u.data.startsWith("Y "))
        enabledAtLine = std::make_pair(Form1->isEnabled(), Form2->isEnabled());
    });
    Write(c.ms);
    Emu->SetUnitObserver(nullptr);
    EXPECT_EQ(enabledAtLine, std::make_optional(std::make_pair(false, false)));
    EXPECT_EQ(Model.ringerDelay, c.units);
    const QByteArray line = "Y " + QByteArray::number(c.units) + "\r";
    // The line follows the command-mode entry and the lone CR; the default
    // mode text and the poll follow it.
    const QByteArray got = Emu->Received();
    // The "Y" line must come after the command-mode entry bytes. A line that was never sent has
    // index -1 and fails this check.
    EXPECT_GT(got.indexOf(line), got.indexOf(QByteArray("\x00\x20\x20\x00\x10\x1E\x40", 7)));
    EXPECT_TRUE(AfterLine(line).startsWith(zemu::DefaultModeText() + QByteArray("\x05\x31")));
    EXPECT_TRUE(Form10->Memo1->Text().contains("Ring delay")) << Form10->Memo1->Text().toStdString();
    ASSERT_EQ(Dialogs().Records().size(), 1u);
    EXPECT_EQ(Dialogs().Records()[0].text, "Disconnect the Power for 10 seconds to Reset the Device !");
    EXPECT_EQ(Dialogs().Records()[0].caption, DialogTexts.FInformation);
    // The close sequence reaches the controller, which is in default mode again.
    EXPECT_TRUE(plat::Terminated());
    // The only framed requests after the write are the close sequence, and they are answered
    // because the controller is back in default mode.
    EXPECT_EQ(RequestCodes(), (QStringList{"20 20", "25 22 00", "24 4c 00"}));
    EXPECT_FALSE(Link.CommandMode);
    EXPECT_TRUE(CheckTimer->Enabled());
  }
}

TEST_F(RingDelayTest, SilentControllerIsReportedAndLeftInDefaultMode) {
  const char* const noAnswer = "The ZOLT did not answer, the Ring Delay was not written !";
  SmallConnected();
  // No answer to the "Y" line.
  Emu->SetTextHandler([](const QByteArray& line) { return line.startsWith("Y ") ? QByteArray() : QByteArray("\r\n>"); });
  Write(100);
  EXPECT_EQ(Texts(), QStringList{noAnswer});
  EXPECT_EQ(Model.ringerDelay, -1);
  // 100 ms gives "Y 5". The default-mode text is still sent after the unanswered line.
  EXPECT_TRUE(AfterLine("Y 5\r").startsWith(zemu::DefaultModeText()));
  ExpectWindowUsable();

  // The command-mode entry is not answered: no "Y" line at all.
  Model.Attach(*Emu);
  Model.Silence(0x20, 0x20);
  Emu->ClearLog();
  Dialogs().ClearRecords();
  Write(100);
  EXPECT_EQ(Texts(), QStringList{noAnswer});
  // With the entry unanswered, no "Y" line is sent, but the default-mode text is still sent.
  EXPECT_FALSE(Emu->Received().contains("Y 5\r"));
  EXPECT_TRUE(Emu->Received().contains(zemu::DefaultModeText()));
  Model.Normal(0x20, 0x20);
  ExpectWindowUsable();
}

TEST_F(SetupTest, ASecondActionDuringASlowReplySendsNothingAndThePressesSaySo) {
  Connected();
  ChooseCard("2");
  Dialogs().ClearRecords();
  Model.ClearRequests();
  Emu->SetReplyDelayMs(1000);
  Form1->ExchcodeTxt->SetText("77");
  bool fired = false;
  // Fires at 500 ms, in the middle of the save's 1000 ms reply delay, while Button1Click is still
  // waiting. Every action it starts must be refused without sending anything.
  QTimer::singleShot(plat::ScaledMs(500), [&fired] {
    fired = true;
    EXPECT_TRUE(LinkBusy());
    Form1->RingingMode->SetItemIndex(1);
    Form1->RingingModeChange();
    Form1->ExchcodeTxtExit();
    Form1->Button3Click();
    Form1->Button1Click();
    Form1->Button2Click();
  });
  Choose(Form1->PulseCombo, "P2");
  Form1->Button1Click();
  EXPECT_TRUE(fired);
  Emu->SetReplyDelayMs(20);
  // Only the save's own write reached the controller.
  EXPECT_EQ(RequestCodes().size(), 1) << RequestCodes().join(" | ").toStdString();
  EXPECT_EQ(Sent("23 22"), 1);
  // The three button presses were refused with the busy message; the list
  // and the field went back quietly.
  EXPECT_EQ(Texts(), QStringList(3, Form14->lblLinkBusy->Caption()) +
                         QStringList{"The settings for IWU card No. 2 has been changed"});
  // The ringing-mode choice made while the link was busy is put back without a write.
  EXPECT_EQ(Form1->RingingMode->Text(), "Normal=A");
  EXPECT_EQ(Model.ringingMode, 'A');
  // The exchange code is written at the next exit.
  Form1->ExchcodeTxtExit();
  // The code typed while the link was busy is written at the next exit, once the link is free.
  EXPECT_EQ(Model.exchangeCode, "77");
}

TEST_F(SetupTest, StoredCodesNoListItemCarriesKeepTheSelection) {
  Connected(7, TCodes{0x02, 0xFF, 0x11, 0x02, 0xFF, 0x01, 0x01, 0x02, 0x02, 0x0C});
  ChooseCard("2");
  EXPECT_EQ(Chosen(Form1->DTMFCombo), "T70");
  EXPECT_EQ(Chosen(Form1->SuppressionCombo), "S12");
  // Codes 7E: the DTMF list shows no selection, the others keep theirs.
  ZoltSystem->SetCard(2, QStringLiteral("7;126;255;126;126;255;126;126;126;126;126;"));
  Form1->Button2Click();
  EXPECT_EQ(Form1->DTMFCombo->ItemIndex(), -1);
  EXPECT_EQ(Chosen(Form1->LoopCombo), "LB100");
  EXPECT_EQ(Chosen(Form1->SuppressionCombo), "S12");
  EXPECT_EQ(Chosen(Form1->RingingFreqCombo), "F50");
  // Nothing can be saved for the unselected DTMF timing.
  Model.ClearRequests();
  Form1->Button1Click();
  EXPECT_EQ(Sent("23 22"), 0);
  // An unselected DTMF list is refused with the edition message, and no write is sent.
  EXPECT_EQ(Texts(), QStringList{"This DTMF value is not allowed in this software edition !"});
}

TEST_F(SetupTest, SilentControllerShowsTheWriteMessages) {
  struct Case {
    std::uint8_t cls, cmd;
    std::function<void()> act;
    const char* message;
  };
  const Case cases[] = {
      {0x24, 0x27, [] { Form1->RingingMode->SetItemIndex(1); Form1->RingingModeChange(); },
       "Error writing Ringing Mode to the ZOLT, Try again !"},
      {0x24, 0x23, [] { Form1->ExchcodeTxt->SetText("9"); Form1->ExchcodeTxtExit(); },
       "Error writing Exchange Code to the ZOLT, Try again !"},
      {0x24, 0x2F, [] { Form1->Button3Click(); }, "The time change was not written to the ZOLT !"},
  };
  Connected();
  const QString dateTime = ZoltSystem->GetDateTime();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Dialogs().ClearRecords();
    // The command is silenced only for the action of this case, then answered normally again, so
    // the next case is unaffected.
    Model.Silence(c.cls, c.cmd);
    c.act();
    Model.Normal(c.cls, c.cmd);
    EXPECT_EQ(Texts(), QStringList{c.message});
  }
  // After the three unanswered writes the window still holds the ringing mode, exchange code and
  // date it had at connection.
  EXPECT_EQ(ZoltSystem->GetRingingMode(), "A");
  EXPECT_EQ(Form1->RingingMode->Text(), "Normal=A");
  EXPECT_EQ(ZoltSystem->GetExchangeCode(), "12");
  EXPECT_EQ(ZoltSystem->GetDateTime(), dateTime);
}

TEST_F(RingDelayTest, ControllerLeftInCommandModeIsReportedAndTheWindowStays) {
  SmallConnected();
  // The controller takes the "Y" line but not the default-mode text.
  Emu->SetUnitObserver([this](const zemu::Unit& u) {
    // The controller goes silent as soon as it receives the default-mode text. It has already
    // taken the "Y" line, so it is left in command mode.
    if (u.kind == zemu::UnitKind::DefaultModeText) Emu->SetSilent(true);
  });
  Write(100);
  Emu->SetUnitObserver(nullptr);
  // 100 ms was taken as 5 units before the controller went silent.
  EXPECT_EQ(Model.ringerDelay, 5);
  EXPECT_EQ(Texts(),
            QStringList{"The ZOLT did not return to default mode, disconnect the power for 10 seconds to reset it !"});
  EXPECT_FALSE(plat::Terminated());
  EXPECT_TRUE(Form1->isEnabled());
  EXPECT_TRUE(Form2->isEnabled());
  EXPECT_TRUE(CheckTimer->Enabled());
  EXPECT_TRUE(Form1->btnWriteRingerDelay->isEnabled());
  // The emulator is made to answer again, so the test can end with the link working.
  Emu->SetSilent(false);
}

TEST_F(SetupTest, CardGroupLabelsReadInFullBesideTheirLists) {
  Connected();
  const auto* dialtone = Form1->GroupBox6->findChild<QLabel*>("lblDialtoneCombo");
  ASSERT_TRUE(dialtone);
  EXPECT_EQ(dialtone->text(), "Dial Tone Filter Frequency");
  std::vector<QWidget*> controls;
  // Only widgets that are not hidden are checked.
  for (QObject* child : Form1->GroupBox6->children())
    if (auto* w = qobject_cast<QWidget*>(child); w && !w->isHidden()) controls.push_back(w);
  const QRect inside(QPoint(0, 0), Form1->GroupBox6->size());
  for (QWidget* w : controls) {
    const std::string name = w->objectName().toStdString();
    if (auto* label = qobject_cast<QLabel*>(w)) {
      // A label at least as wide as its size hint shows its whole text.
      EXPECT_GE(label->width(), label->sizeHint().width()) << name;
    }
    EXPECT_TRUE(inside.contains(w->geometry())) << name;
    for (QWidget* other : controls) {
      // Each pair is compared only once, in pointer order.
      if (other < w) {
        EXPECT_FALSE(w->geometry().intersects(other->geometry())) << name << " / " << other->objectName().toStdString();
      }
    }
  }
}

TEST_F(SetupTest, ShowingThePageWritesNothing) {
  Connected();
  Form1->PageControl1->SetActivePage(Form1->Registration);
  // The list follows the model without a ringing-mode write.
  ZoltSystem->SetRingingMode("B");
  Model.ClearRequests();
  Form1->PageControl1->SetActivePage(Form1->ZOLT);
  EXPECT_EQ(Form1->RingingMode->Text(), "Distinct=B");
  // Showing the page sends only the "24 2d" request and no ringing-mode write, yet the list shows
  // the mode stored in the model.
  EXPECT_EQ(RequestCodes(), QStringList{"24 2d"});
}

TEST_F(SetupTest, PageShownDuringASlowReplyKeepsTheDateAndTime) {
  Connected();
  ChooseCard("2");
  Form1->DddTxt->SetText("01");
  Form1->Dmmtxt->SetText("02");
  Form1->Thhtxt->SetText("03");
  Form1->TmmTxt->SetText("04");
  Form1->ExchcodeTxt->SetText("77");
  ZoltSystem->SetRingingMode("B");
  Dialogs().ClearRecords();
  Model.ClearRequests();
  Emu->SetReplyDelayMs(1000);
  bool fired = false;
  QTimer::singleShot(plat::ScaledMs(500), [&fired] {
    fired = true;
    EXPECT_TRUE(LinkBusy());
    // The page is shown again while the save waits for its reply.
    Form1->ZOLTShow();
  });
  Form1->Button1Click();
  Emu->SetReplyDelayMs(20);
  EXPECT_TRUE(fired);
  EXPECT_EQ(RequestCodes().size(), 1) << RequestCodes().join(" | ").toStdString();
  // Showing the page during the busy link sends nothing. The typed date and time stay in their
  // fields, and the rest of the page is shown from the model.
  EXPECT_EQ(Sent("24 2d"), 0);
  EXPECT_EQ((QStringList{Form1->DddTxt->Text(), Form1->Dmmtxt->Text(), Form1->Thhtxt->Text(), Form1->TmmTxt->Text()}),
            (QStringList{"01", "02", "03", "04"}));
  // The rest of the page is shown from the model.
  EXPECT_EQ(Form1->ExchcodeTxt->Text(), "12");
  EXPECT_EQ(Form1->RingingMode->Text(), "Distinct=B");
  EXPECT_TRUE(Form1->Button3->isEnabled());
}

// An announced restart may release the model while a message box or a
// controller call pumps events.
TEST_F(SetupTest, ModelReleasedMeanwhileStopsThePage) {
  const TCodes unset{0xFF, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  struct Case {
    const char* name;
    int edition;
    TCodes codes;
    std::function<void()> act;
    // For the version-read case the model is released from a timer during the delayed reply
    // instead of while a message box is up.
    const char* message;  // released while this box is up; null: during the version read
    QStringList requests;
  };
  const Case cases[] = {
      {"refused value", 2, Configured,
       [this] {
         ChooseCard("2");
         Choose(Form1->DTMFCombo, "T100");
         Form1->Button1Click();
         // Nothing is left to set the list back from.
         EXPECT_EQ(Chosen(Form1->DTMFCombo), "T100");
       },
       "This DTMF value is not allowed in this software edition !", {}},
      {"unconfigured card chosen", 7, unset, [this] { ChooseCard("2"); },
       "This card is NOT configurated, Default settings will be loaded now !!!!", {}},
      {"unconfigured card, none chosen", 7, Configured,
       [] {
         ZoltSystem->SetCard(0, QStringLiteral("7;255;0;255;255;0;255;255;255;255;255;"));
         // No card is chosen, yet entering the page finds the unconfigured card 0 and shows the
         // defaults notice.
         Form1->ZOLTIWUCombo->SetItemIndex(-1);
         Form1->ZOLTEnter();
       },
       "This card is NOT configurated, Default settings will be loaded now !!!!", {}},
      {"version read", 7, Configured,
       [this] {
         Emu->SetReplyDelayMs(1000);
         QTimer::singleShot(plat::ScaledMs(500), [] { ReleaseDeviceModel(); });
         ChooseCard("3");
         Emu->SetReplyDelayMs(20);
       },
       nullptr, {"23 20 33"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Connected(c.edition, c.codes);
    // AnswerRunning releases the model while the message box is up.
    if (c.message) Dialogs().AnswerRunning([] { ReleaseDeviceModel(); });
    c.act();
    EXPECT_FALSE(ZoltSystem);
    EXPECT_EQ(Texts(), c.message ? QStringList{c.message} : QStringList{});
    // After the release nothing more is sent. Only the version read of the last case appears in
    // the requests.
    EXPECT_EQ(RequestCodes(), c.requests);
  }
}
