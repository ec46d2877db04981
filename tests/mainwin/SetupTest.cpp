// The ZOLT Setup page against the controller emulator: the IWU card settings
// (shown, written, refused by edition, defaults for an unconfigured card), the
// exchange code, the ringing mode and the date and time.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFocusEvent>

#include "tests/mainwin/MainWindowFixture.h"

using namespace mainwintest;

namespace {

// Every card setting list; DTMFTiming (T70=01, T100=02=3) comes with the fixture.
const char* const SetupLists =
    "[RingingFreq]\nF25=01\nF50=02\nF75=03=5\n"
    "[Loopbreak]\nLB80=10\nLB100=11\n"
    "[Earthpulse]\nEP1=01\nEP2=02\n"
    "[Pulse]\nP1=01\nP2=02\n"
    "[DialtoneFilter]\nD1=01\nD2=02\n"
    "[Pausetime]\nPA1=01\nPA2=02\n"
    "[Suppression]\nS12=0C\nS13=0D=9\n";

using TCodes = std::array<std::uint8_t, 10>;
const TCodes Configured{0x02, 0x00, 0x11, 0x02, 0xFF, 0x01, 0x01, 0x02, 0x02, 0x0C};

class SetupTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    WritePrgdef(AllOn(), QString::fromLatin1(SetupLists));
  }

  // Connects with card 2 present (edition Edition, codes Codes) and shows the page.
  void Connected(int Edition = 7, const TCodes& Codes = Configured) {
    Model.cards[2].present = true;
    Model.cards[2].typeCode = std::uint8_t(Edition);
    Model.cards[2].values = Codes;
    ConnectWindow();
    ASSERT_FALSE(plat::Terminated());
    ASSERT_TRUE(ZoltSystem);
    Form1->PageControl1->SetActivePage(Form1->ZOLT);
    Dialogs().ClearRecords();
    Model.ClearRequests();
  }

  void ChooseCard(const QString& Card) {
    Form1->ZOLTIWUCombo->SetItemIndex(Form1->ZOLTIWUCombo->Items().IndexOf(Card));
    Form1->ZOLTIWUComboChange();
  }

  static void Choose(TComboBox* Combo, const QString& Name) {
    for (int i = 0; i < Combo->Items().Count(); ++i)
      if (Combo->Items().Strings(i).startsWith(Name + '=')) Combo->SetItemIndex(i);
  }

  static QString Chosen(const TComboBox* Combo) { return Combo->Text().section('=', 0, 0); }

  QStringList Texts() {
    QStringList texts;
    for (const plat::DialogRecord& r : Dialogs().Records()) texts << r.text;
    return texts;
  }

  // The requests of one class and command.
  int Sent(const QString& ClassCmd) const {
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

  ChooseCard("3");
  EXPECT_EQ(Form1->Label25->Caption(), "Not Present");
  for (QWidget* w : std::initializer_list<QWidget*>{Form1->RadioGroup1, Form1->DTMFCombo, Form1->SuppressionCombo,
                                                    Form1->Button1, Form1->Button2})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  // An absent card is asked again at most three times.
  for (int i = 0; i < 4; ++i) ChooseCard("3");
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
  const TCodes written{0x01, 0xFF, 0x10, 0x02, 0x00, 0x01, 0x02, 0x02, 0x02, 0x0C};
  EXPECT_EQ(Model.cards[2].values, written);
  EXPECT_EQ(ZoltSystem->Card(2)->GetValues(), (TIwuValues{1, 255, 16, 2, 0, 1, 2, 2, 2, 12}));
  EXPECT_EQ(Texts(), QStringList{"The settings for IWU card No. 2 has been changed"});
  EXPECT_EQ(Form1->RadioGroup1->ItemIndex(), 1);
  EXPECT_EQ(Chosen(Form1->PulseCombo), "P2");

  // Cancel Edits shows the stored settings again.
  Choose(Form1->PulseCombo, "P1");
  Form1->Button2Click();
  EXPECT_EQ(Chosen(Form1->PulseCombo), "P2");
}

TEST_F(SetupTest, ValuesAboveTheCardsEditionAreRefusedAndNothingIsSent) {
  struct Case {
    int edition;
    TComboBox* TForm1::*combo;
    const char* name;
    const char* kept;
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
      EXPECT_EQ(Sent("23 22"), 0);
      EXPECT_EQ(Chosen(Form1->*c.combo), c.kept);
      EXPECT_EQ(Model.cards[2].values, Configured);
    } else {
      EXPECT_EQ(Sent("23 22"), 1);
      EXPECT_NE(Model.cards[2].values, Configured);
    }
  }
}

TEST_F(SetupTest, SaveFailuresShowTheirMessagesAndKeepTheModel) {
  Connected();
  Form1->Button1Click();
  EXPECT_EQ(Texts(), QStringList{"No Iwu Card Selected !"});
  ChooseCard("2");
  Dialogs().ClearRecords();
  Choose(Form1->SuppressionCombo, "S12");
  Form1->RadioGroup2->SetItemIndex(0);
  Model.ReplyWith(0x23, 0x22, zemu::Frame{0x23, 0x23, QByteArray("\x32\x05", 2), {}, {}});
  Form1->Button1Click();
  Model.Silence(0x23, 0x22);
  Form1->Button1Click();
  EXPECT_EQ(Texts(), (QStringList{"Error in writing IWU data to ZOLT, Try again !",
                                  "Error in writing IWU data to ZOLT, Try again !"}));
  EXPECT_EQ(ZoltSystem->Card(2)->GetRecallMode(), 0);
  EXPECT_EQ(Model.cards[2].values, Configured);
}

TEST_F(SetupTest, UnconfiguredCardGetsTheDefaultsOnlyWhenTheControllerTakesThem) {
  const TCodes unset{0xFF, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  Connected(7, unset);
  Model.Refuse(0x23, 0x22);
  ChooseCard("2");
  EXPECT_EQ(Texts(), (QStringList{"This card is NOT configurated, Default settings will be loaded now !!!!",
                                  "Error in writing IWU data to ZOLT, Try again !"}));
  EXPECT_EQ(ZoltSystem->Card(2)->GetRingingFreq(), 255);
  EXPECT_EQ(Model.cards[2].values, unset);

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
    const bool changed = Form1->ExchcodeTxt->Text() != QString::fromLatin1(c.text).left(4);
    Form1->ExchcodeTxt->SetText(c.text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(Form1->ExchcodeTxt, &out);
    EXPECT_EQ(Model.exchangeCode, QByteArray(c.stored));
    EXPECT_EQ(Sent("24 23"), changed && !c.message ? 1 : 0);
    EXPECT_EQ(Texts(), c.message ? QStringList{c.message} : QStringList{});
  }
  EXPECT_EQ(ZoltSystem->GetExchangeCode(), "9876");

  // Deactivating the window is no exit; a refusal keeps the old code.
  Form1->ExchcodeTxt->SetText("55");
  QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QCoreApplication::sendEvent(Form1->ExchcodeTxt, &away);
  EXPECT_EQ(Model.exchangeCode, "9876");
  Dialogs().ClearRecords();
  Model.Refuse(0x24, 0x23);
  Form1->ExchcodeTxtExit();
  EXPECT_EQ(Texts(), QStringList{"Error writing Exchange Code to the ZOLT, Try again !"});
  EXPECT_EQ(ZoltSystem->GetExchangeCode(), "9876");
}

TEST_F(SetupTest, RingingModeIsWrittenAndRevertedWhenRefused) {
  Connected();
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
  EXPECT_EQ(Form1->RingingMode->Text(), "Distinct=B");
}

TEST_F(SetupTest, DateAndTimeAreShownAndOnlyValidOnesAreSent) {
  struct Case {
    const char *day, *month, *hour, *minute;
    bool valid;
  };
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
    Model.dateTimeBcd = {0x25, 0x12, 0x13, 0x45};
    Form1->DddTxt->SetText(c.day);
    Form1->Dmmtxt->SetText(c.month);
    Form1->Thhtxt->SetText(c.hour);
    Form1->TmmTxt->SetText(c.minute);
    Form1->Button3Click();
    if (c.valid) {
      const auto bcd = [](const char* s) { return std::uint8_t(QString(s).toInt(nullptr, 16)); };
      EXPECT_EQ(Model.dateTimeBcd, (std::array<std::uint8_t, 4>{bcd(c.day), bcd(c.month), bcd(c.hour), bcd(c.minute)}));
      EXPECT_EQ(ZoltSystem->GetDateTime(), QStringLiteral("%1;%2;%3;%4;").arg(c.day, c.month, c.hour, c.minute));
      EXPECT_TRUE(Texts().isEmpty());
    } else {
      EXPECT_EQ(Model.dateTimeBcd, (std::array<std::uint8_t, 4>{0x25, 0x12, 0x13, 0x45}));
      EXPECT_EQ(Texts(), QStringList{"The time change was not written to the ZOLT !"});
    }
  }
  Model.Refuse(0x24, 0x2F);
  Dialogs().ClearRecords();
  const QString before = ZoltSystem->GetDateTime();
  Form1->DddTxt->SetText("05");
  Form1->Button3Click();
  EXPECT_EQ(Texts(), QStringList{"The time change was not written to the ZOLT !"});
  EXPECT_EQ(ZoltSystem->GetDateTime(), before);
}

TEST_F(SetupTest, SmallerModelLeavesTheDateEmptyAndShowsItsOneCard) {
  UsePart("60417700", zemu::DeviceModel::Layout::Small);
  Model.cards[0].present = true;
  Model.cards[0].typeCode = 5;
  Model.cards[0].values = Configured;
  ConnectWindow();
  ASSERT_FALSE(plat::Terminated());
  Form1->PageControl1->SetActivePage(Form1->ZOLT);
  EXPECT_FALSE(Form1->Button3->isEnabled());
  EXPECT_TRUE(Form1->DddTxt->Text().isEmpty());
  EXPECT_TRUE(Form1->TmmTxt->Text().isEmpty());
  Dialogs().ClearRecords();
  ChooseCard("0");
  EXPECT_EQ(Form1->Label25->Caption(), "5");
  Choose(Form1->PulseCombo, "P2");
  Form1->Button1Click();
  EXPECT_EQ(Model.cards[0].values[6], 0x02);
  EXPECT_EQ(Texts(), QStringList{"The settings for IWU card No. 0 has been changed"});
}
