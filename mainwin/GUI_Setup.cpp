// The ZOLT Setup page of the main window: the ten settings of one IWU card,
// the exchange code, the ringing mode and the controller's date and time.
#include <array>

#include <QEvent>
#include <QFocusEvent>
#include <QObject>

#include "device/api/Comm_commands.h"
#include "frame/DialogSupport.h"
#include "platform/Placement.h"
#include "platform/Pump.h"
#include "device/flows/Comm_service.h"
#include "device/link/Comm_exchange.h"
#include "device/link/Comm_unit.h"
#include "platform/DialogsTranslation.h"
#include "device/flows/Func_Layer.h"
#include "device/model/ZOLT_Classes.h"
#include "mainwin/GUI.h"
#include "mainwin/Prgdef.h"
#include "service/GUI2.h"

namespace {

// Runs a handler when the edit loses the focus to another control of the same
// window (tab and button clicks included), not when the window is deactivated,
// a popup opens or a message box appears.
class TExitFilter : public QObject {
 public:
  TExitFilter(QObject* parent, std::function<void()> onExit) : QObject(parent), FOnExit(std::move(onExit)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusOut) {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && FOnExit) FOnExit();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> FOnExit;
};

// The value of a "name=value" item.
QString ItemValue(const QString& Item) {
  const qsizetype eq = Item.indexOf(QLatin1Char('='));
  return eq < 0 ? QString() : Item.mid(eq + 1);
}

QString ItemName(const QString& Item) {
  const qsizetype eq = Item.indexOf(QLatin1Char('='));
  return eq < 0 ? Item : Item.left(eq);
}

// Selects the first item whose card code equals Code; without a match the
// selection stays and false is returned.
bool MatchCode(TComboBox& Combo, int Code) {
  for (int i = 0; i < Combo.Items().Count(); ++i) {
    TCardCode c;
    if (ParseCardCode(ItemValue(Combo.Items().Strings(i)), c) && c.Code == Code) {
      Combo.SetItemIndex(i);
      return true;
    }
  }
  return false;
}

// Two decimal digits whose value lies in [Low, High].
bool TwoDigits(const QString& Text, int Low, int High) {
  if (Text.size() != 2 || !AllDigits(Text)) return false;
  const int v = Text.toInt();
  return v >= Low && v <= High;
}


}  // namespace

// The card group holds the card list, the card's edition, its ten settings
// and the save and cancel buttons (the window made them on the page).
void TForm1::BuildCardGroup() {
  GroupBox6 = new TGroupBox(ZOLT, "GroupBox6", "Individual IWU Card Setup");
  GroupBox6->setGeometry(4, 4, 644, 264);
  const auto place = [this](QWidget* w, int x, int y) {
    if (!w) return;
    w->setParent(GroupBox6);
    w->move(x, y);
    w->show();
  };
  const auto named = [this](const char* name) { return ZOLT->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly); };
  place(named("lblChooseIwu"), 10, 28);
  place(ZOLTIWUCombo, 130, 24);
  GroupBox7 = new TGroupBox(GroupBox6, "GroupBox7", "IWU Software Edition");
  GroupBox7->setGeometry(220, 14, 160, 48);
  Label25 = new TLabel(GroupBox7, "Label25");
  Label25->move(12, 22);
  // The save button belongs to this group.
  place(Button1, 396, 26);
  Button1->resize(120, 27);
  Button1->OnClick = [this] { Button1Click(); };
  Button2 = new TButton(GroupBox6, "Button2", "Cancel Edits");
  Button2->setGeometry(522, 26, 112, 27);
  Button2->OnClick = [this] { Button2Click(); };
  place(RadioGroup1, 10, 68);
  place(RadioGroup2, 170, 68);
  RadioGroup1->resize(150, 70);
  RadioGroup2->resize(150, 70);
  // Two columns of four settings; each column's lists follow its widest label.
  const std::array<std::array<TComboBox*, 4>, 2> columns{
      {{DTMFCombo, PulseCombo, LoopCombo, EarthCombo},
       {RingingFreqCombo, DialtoneCombo, PauseTimeCombo, SuppressionCombo}}};
  int x = 10;
  for (const auto& column : columns) {
    const auto label = [&named](TComboBox* combo) {
      return named((QByteArray("lbl") + combo->objectName().toLatin1()).constData());
    };
    int labelWidth = 0;
    for (TComboBox* combo : column)
      if (QWidget* l = label(combo)) labelWidth = std::max(labelWidth, l->sizeHint().width());
    int y = 148;
    int right = x;
    for (TComboBox* combo : column) {
      place(label(combo), x, y + 4);
      place(combo, x + labelWidth + 10, y);
      right = std::max(right, combo->geometry().right());
      y += 28;
    }
    x = right + 20;
  }
}

void TForm1::BuildSetupPage() {
  BuildCardGroup();

  ZOLT_Global = new TGroupBox(ZOLT, "ZOLT_Global", "Global ZOLT Setup");
  ZOLT_Global->setGeometry(4, 272, 420, 88);
  if (QWidget* label = ZOLT->findChild<QWidget*>("lblRingingMode", Qt::FindDirectChildrenOnly)) {
    label->setParent(ZOLT_Global);
    label->move(10, 26);
    label->show();
  }
  RingingMode->setParent(ZOLT_Global);
  RingingMode->setGeometry(100, 22, 130, 24);
  RingingMode->show();
  plat::PlacedLabel(ZOLT_Global, "lblExchangeCode", "Exchange Code", 240, 26);
  ExchcodeTxt = plat::PlacedEdit(ZOLT_Global, "ExchcodeTxt", 4, 342, 22, 60);
  ExchcodeTxt->installEventFilter(new TExitFilter(ExchcodeTxt, [this] { ExchcodeTxtExit(); }));
  plat::PlacedLabel(ZOLT_Global, "lblDate", "[dd    mm]", 10, 58);
  DddTxt = plat::PlacedEdit(ZOLT_Global, "DddTxt", 2, 80, 54, 30);
  Dmmtxt = plat::PlacedEdit(ZOLT_Global, "Dmmtxt", 2, 114, 54, 30);
  plat::PlacedLabel(ZOLT_Global, "lblTime", "[hh    mm]", 150, 58);
  Thhtxt = plat::PlacedEdit(ZOLT_Global, "Thhtxt", 2, 216, 54, 30);
  TmmTxt = plat::PlacedEdit(ZOLT_Global, "TmmTxt", 2, 250, 54, 30);
  Button3 = new TButton(ZOLT_Global, "Button3", "Set Date/time");
  Button3->setGeometry(296, 52, 110, 27);
  Button3->OnClick = [this] { Button3Click(); };

  // Shown on the smaller model only.
  gbRingerDelay = new TGroupBox(ZOLT, "gbRingerDelay", " Ring Delay (ms) ");
  gbRingerDelay->setGeometry(432, 272, 216, 88);
  SpinEditRingerDelay = new TSpinEdit(gbRingerDelay, "SpinEditRingerDelay");
  SpinEditRingerDelay->SetMinValue(0);
  SpinEditRingerDelay->SetMaxValue(5100);
  SpinEditRingerDelay->SetIncrement(20);
  SpinEditRingerDelay->SetValue(0);
  SpinEditRingerDelay->setGeometry(12, 34, 100, 24);
  btnWriteRingerDelay = plat::PlacedButton(gbRingerDelay, "btnWriteRingerDelay", "Write", 124, 34, 80);
  btnWriteRingerDelay->OnClick = [this] { btnWriteRingerDelayClick(); };
  gbRingerDelay->SetVisible(false);

  RadioGroup1->SetItemIndex(0);
  RadioGroup2->SetItemIndex(0);
  ZOLT->OnShow = [this] { ZOLTShow(); };
  ZOLT->OnEnter = [this] { ZOLTEnter(); };
  ZOLTIWUCombo->OnChange = [this] { ZOLTIWUComboChange(); };
  RingingMode->OnChange = [this] { RingingModeChange(); };

  Form1Iwu1 = plat::HiddenLabel(this, "Form1Iwu1", "value is not allowed in this software edition !");
  Form1Iwu2 = plat::HiddenLabel(this, "Form1Iwu2", "This DTMF");
  Form1Iwu3 = plat::HiddenLabel(this, "Form1Iwu3", "This PULSE");
  Form1Iwu4 = plat::HiddenLabel(this, "Form1Iwu4", "This LOOP BREAK");
  Form1Iwu5 = plat::HiddenLabel(this, "Form1Iwu5", "This EARTH PULSE");
  Form1Iwu6 = plat::HiddenLabel(this, "Form1Iwu6", "This RINGING FREQ");
  Form1Iwu7 = plat::HiddenLabel(this, "Form1Iwu7", "This DIALTONE FILTER");
  Form1Iwu8 = plat::HiddenLabel(this, "Form1Iwu8", "This PAUSE TIME");
  Form1Iwu9 = plat::HiddenLabel(this, "Form1Iwu9", "This SUPPRESSION");
  Form1Iwu10 = plat::HiddenLabel(this, "Form1Iwu10", "The settings for IWU card No.");
  Form1Iwu11 = plat::HiddenLabel(this, "Form1Iwu11", "has been changed");
  Form1Iwu12 = plat::HiddenLabel(this, "Form1Iwu12", "Error in writing IWU data to ZOLT, Try again !");
  Form1Iwu13 = plat::HiddenLabel(this, "Form1Iwu13", "No Iwu Card Selected !");
  Form1Iwu14 = plat::HiddenLabel(this, "Form1Iwu14", "to the ZOLT, Try again !");
  Form1Iwu15 = plat::HiddenLabel(this, "Form1Iwu15", "Error writing");
  Form1Iwu16 = plat::HiddenLabel(this, "Form1Iwu16", "Ringing Mode");
  Form1Iwu17 = plat::HiddenLabel(this, "Form1Iwu17", "Exchange Code");
  Form1Iwu18 = plat::HiddenLabel(this, "Form1Iwu18", "No Letters Allowed !");
  Form1Iwu19 = plat::HiddenLabel(this, "Form1Iwu19", "The time change was not written to the ZOLT !");
  Form1Text12 = plat::HiddenLabel(this, "Form1Text12", "Not Present");
  lblCardNotConfigurated = plat::HiddenLabel(this, "lblCardNotConfigurated",
                                      "This card is NOT configurated, Default settings will be loaded now !!!!");
  lblSettingsLoaded = plat::HiddenLabel(this, "lblSettingsLoaded", "Settings Loaded !!!");
  lblRingerDelayNoAnswer =
      plat::HiddenLabel(this, "lblRingerDelayNoAnswer", "The ZOLT did not answer, the Ring Delay was not written !");
  lblDefaultModeNoAnswer = plat::HiddenLabel(
      this, "lblDefaultModeNoAnswer",
      "The ZOLT did not return to default mode, disconnect the power for 10 seconds to reset it !");
}

// The model's card shown for a card number (the smaller model keeps its one
// card in slot 0).
TIWUCard* TForm1::SetupCard(int Card) const {
  if (!ZoltSystem) return nullptr;
  return ZoltSystem->Card(SmallSystem ? 0 : Card);
}

// Both lists of a mode pair follow the card's stored codes, whichever mode is
// on: Save sends both timings, so neither may keep another card's value.
void TForm1::ShowDialSettings(const TIWUCard& C) {
  if (C.GetDialMode() == 255)
    RadioGroup1->SetItemIndex(0);
  else if (C.GetDialMode() == 0)
    RadioGroup1->SetItemIndex(1);
  if (!MatchCode(*DTMFCombo, C.GetDtmfTiming())) DTMFCombo->SetItemIndex(-1);
  MatchCode(*PulseCombo, C.GetPulse());
}

void TForm1::ShowRecallSettings(const TIWUCard& C) {
  if (C.GetRecallMode() == 255)
    RadioGroup2->SetItemIndex(0);
  else if (C.GetRecallMode() == 0)
    RadioGroup2->SetItemIndex(1);
  MatchCode(*LoopCombo, C.GetLoopBreak());
  MatchCode(*EarthCombo, C.GetEarthPulse());
}

void TForm1::SetSetupControlsEnabled(bool On) {
  for (QWidget* w : std::initializer_list<QWidget*>{RadioGroup1, DTMFCombo, PulseCombo, RadioGroup2, LoopCombo,
                                                    EarthCombo, RingingFreqCombo, DialtoneCombo, PauseTimeCombo,
                                                    SuppressionCombo, Button1, Button2})
    w->setEnabled(On);
}

void TForm1::ShowIwuCardSettings(int Card) {
  if (!ZoltSystem) return;
  const int slot = SmallSystem ? 0 : Card;
  TIWUCard* card = ZoltSystem->EnsureCard(slot);
  if (!card) return;
  if (card->GetName() == QLatin1String("0") || card->GetName().isEmpty()) {
    // Absent card: read again, at most three times per card number.
    if (card->FReadCount < 3) {
      const std::uint8_t count = card->FReadCount + 1;
      card->FReadCount = count;
      QString reply;
      ReadIwuVersions(Card, reply);
      // The read pumps events: the model may have been released meanwhile.
      if (!ZoltSystem) return;
      QString status, rest;
      if (SplitReplyStatus(reply, status, rest)) {
        const qsizetype sep = rest.indexOf(QLatin1Char(';'));
        bool ok = false;
        const int number = sep < 0 ? -1 : rest.left(sep).toInt(&ok);
        if (ok && number >= 0 && number < IwuCardSlots) {
          ZoltSystem->SetCard(number, rest.mid(sep + 1));
          if (!ZoltSystem) return;
          // The count goes with the card number, not with the card object.
          if (TIWUCard* fresh = ZoltSystem->Card(number)) fresh->FReadCount = std::max(fresh->FReadCount, count);
        }
      }
      card = SetupCard(Card);
      if (!card) return;
    }
  }
  if (card->GetName() == QLatin1String("0") || card->GetName().isEmpty()) {
    Label25->SetCaption(Form1Text12->Caption());
    SetSetupControlsEnabled(false);
    // An absent card has no settings: its lists show none of another card's.
    for (TComboBox* list : {DTMFCombo, PulseCombo, LoopCombo, EarthCombo, RingingFreqCombo, DialtoneCombo,
                            PauseTimeCombo, SuppressionCombo})
      list->SetItemIndex(-1);
    return;
  }
  Label25->SetCaption(QString());
  SetSetupControlsEnabled(true);

  const TIwuValues& v = card->GetValues();
  bool unconfigured = true;
  for (int i : {0, 2, 3, 5, 6, 7, 8, 9})
    if (v[i] != IwuUnsetValue) unconfigured = false;
  if (unconfigured) {
    TranslatedShowMessage(lblCardNotConfigurated->Caption());
    // The message box pumps events: the model may have been released meanwhile.
    if (!ZoltSystem) return;
    const int target = ComboNumber(*ZOLTIWUCombo);
    if (target >= 0) LoadCardDefaults(target);
    card = SetupCard(target >= 0 ? target : Card);
    if (!card) return;
  }
  Label25->SetCaption(card->GetName());
  ShowDialSettings(*card);
  ShowRecallSettings(*card);
  MatchCode(*RingingFreqCombo, card->GetRingingFreq());
  MatchCode(*DialtoneCombo, card->GetDialToneFilter());
  MatchCode(*PauseTimeCombo, card->GetPauseTime());
  MatchCode(*SuppressionCombo, card->GetSuppression());
}

void TForm1::LoadCardDefaults(int Card) {
  const int result = SendIwuCodes(SmallSystem ? SmallSystemCard : Card, IwuDefaultValues);
  if (!ZoltSystem) return;
  if (result != 0) {
    ShowRequestFailed(Form1Iwu12->Caption());
    return;
  }
  // Stored only as the controller accepted it.
  if (TIWUCard* stored = ZoltSystem->EnsureCard(SmallSystem ? 0 : Card)) stored->SetValues(IwuDefaultValues);
  TranslatedShowMessage(lblSettingsLoaded->Caption());
}

void TForm1::ZOLTEnter() {
  if (!ZoltSystem || LinkBusy()) return;
  setEnabled(false);
  {
    THourglass hourglass;
    ShowIwuCardSettings(std::max(0, ComboNumber(*ZOLTIWUCombo)));
  }
  setEnabled(true);
}

void TForm1::ZOLTIWUComboChange() { ZOLTEnter(); }

void TForm1::Button2Click() {
  if (RefusedWhileLinkBusy()) return;
  ShowIwuCardSettings(std::max(0, ComboNumber(*ZOLTIWUCombo)));
}

bool TForm1::CheckEdition(TComboBox& Combo, const TLabel& Label, int Card, int& Code) {
  const TIWUCard* card = SetupCard(Card);
  if (!card) return false;
  TCardCode code;
  const int index = Combo.ItemIndex();
  const QString value =
      index < 0 ? QString() : ValueOf(Combo.Items().ToStringList(), ItemName(Combo.Items().Strings(index)));
  if (index < 0 || !ParseCardCode(value, code)) {
    // Nothing chosen: nothing can be sent for this setting.
    TranslatedShowMessage(Label.Caption() + QLatin1Char(' ') + Form1Iwu1->Caption());
    return false;
  }
  if (code.Edition >= 0 && LeadingDecimal(card->GetName()) < code.Edition) {
    TranslatedShowMessage(Label.Caption() + QLatin1Char(' ') + Form1Iwu1->Caption());
    // The message box pumps events: the model may have been released meanwhile.
    card = SetupCard(Card);
    if (!card) return false;
    const TIWUCard& C = *card;
    if (&Combo == DTMFCombo || &Combo == PulseCombo)
      ShowDialSettings(C);
    else if (&Combo == LoopCombo || &Combo == EarthCombo)
      ShowRecallSettings(C);
    else
      MatchCode(Combo, &Combo == RingingFreqCombo ? C.GetRingingFreq()
                       : &Combo == DialtoneCombo  ? C.GetDialToneFilter()
                       : &Combo == PauseTimeCombo ? C.GetPauseTime()
                                                  : C.GetSuppression());
    return false;
  }
  Code = code.Code;
  return true;
}

void TForm1::Button1Click() {
  if (RefusedWhileLinkBusy()) return;
  const int number = ComboNumber(*ZOLTIWUCombo);
  if (number < 0) {
    TranslatedShowMessage(Form1Iwu13->Caption());
    return;
  }
  if (!SetupCard(number)) return;
  const int dialMode = RadioGroup1->ItemIndex() == 0 ? 255 : 0;
  const int recallMode = RadioGroup2->ItemIndex() == 0 ? 255 : 0;
  int dtmf = 0, pulse = 0, loop = 0, earth = 0, freq = 0, dialtone = 0, pause = 0, suppression = 0;
  if (!CheckEdition(*DTMFCombo, *Form1Iwu2, number, dtmf) || !CheckEdition(*PulseCombo, *Form1Iwu3, number, pulse) ||
      !CheckEdition(*LoopCombo, *Form1Iwu4, number, loop) || !CheckEdition(*EarthCombo, *Form1Iwu5, number, earth) ||
      !CheckEdition(*RingingFreqCombo, *Form1Iwu6, number, freq) ||
      !CheckEdition(*DialtoneCombo, *Form1Iwu7, number, dialtone) ||
      !CheckEdition(*PauseTimeCombo, *Form1Iwu8, number, pause) ||
      !CheckEdition(*SuppressionCombo, *Form1Iwu9, number, suppression))
    return;
  // In wire order.
  const TIwuValues values{freq, recallMode, loop, earth, dialMode, dtmf, pulse, pause, dialtone, suppression};
  int result;
  {
    THourglass hourglass;
    result = SendIwuCodes(number, values);
  }
  if (result != 0) {
    ShowRequestFailed(Form1Iwu12->Caption());
    return;
  }
  TIWUCard* card = SetupCard(number);
  if (!card) return;
  card->SetValues(values);
  ShowIwuCardSettings(number);
  TranslatedShowMessage(Form1Iwu10->Caption() + QLatin1Char(' ') + QString::number(number) + QLatin1Char(' ') +
                        Form1Iwu11->Caption());
}

void TForm1::ZOLTShow() {
  if (!ZoltSystem) return;
  ExchcodeTxt->SetText(ZoltSystem->GetExchangeCode());
  SelectRingingMode(ZoltSystem->GetRingingMode());
  gbRingerDelay->SetVisible(SmallSystem);
  if (SmallSystem) {
    // This model gives no date and time: nothing of another controller's stays.
    for (TEdit* field : {DddTxt, Dmmtxt, Thhtxt, TmmTxt}) field->SetText(QString());
    Button3->SetEnabled(false);
    return;
  }
  Button3->SetEnabled(true);
  // A read while another exchange holds the link comes back empty at once:
  // the fields keep their texts.
  if (LinkBusy()) return;
  THourglass hourglass;
  QString s;
  ReadSystemDateTime(s);
  DddTxt->SetText(s.mid(0, 2));
  Dmmtxt->SetText(s.mid(3, 2));
  Thhtxt->SetText(s.mid(6, 2));
  TmmTxt->SetText(s.mid(9, 2));
}

// Selects the first item whose value is Value exactly; without a match the
// selection stays.
void TForm1::SelectRingingMode(const QString& Value) {
  for (int i = 0; i < RingingMode->Items().Count(); ++i)
    if (ItemValue(RingingMode->Items().Strings(i)) == Value) {
      RingingMode->SetItemIndex(i);
      return;
    }
}

void TForm1::RingingModeChange() {
  if (!ZoltSystem) return;
  if (LinkBusy()) {
    // Another exchange holds the link: the list keeps what the controller holds.
    SelectRingingMode(ZoltSystem->GetRingingMode());
    return;
  }
  const int index = RingingMode->ItemIndex();
  if (index < 0) return;
  const QString value = ItemValue(RingingMode->Items().Strings(index));
  if (SendRingingMode(value) != 0) {
    ShowRequestFailed(Form1Iwu15->Caption() + QLatin1Char(' ') + Form1Iwu16->Caption() + QLatin1Char(' ') +
                      Form1Iwu14->Caption());
    // The list goes back to what the controller holds.
    if (ZoltSystem) SelectRingingMode(ZoltSystem->GetRingingMode());
    return;
  }
  if (ZoltSystem) ZoltSystem->SetRingingMode(value);
}

void TForm1::ExchcodeTxtExit() {
  // While another exchange holds the link the field keeps its text: the next
  // exit writes it.
  if (!ZoltSystem || LinkBusy()) return;
  const QString text = ExchcodeTxt->Text();
  if (text == ZoltSystem->GetExchangeCode()) return;
  if (!AllDigits(text)) {
    TranslatedShowMessage(Form1Iwu18->Caption());
    return;
  }
  if (SendExchangeCode(text) != 0) {
    ShowRequestFailed(Form1Iwu15->Caption() + QLatin1Char(' ') + Form1Iwu17->Caption() + QLatin1Char(' ') +
                      Form1Iwu14->Caption());
    return;
  }
  if (ZoltSystem) ZoltSystem->SetExchangeCode(text);
}

void TForm1::Button3Click() {
  if (RefusedWhileLinkBusy()) return;
  const QString day = DddTxt->Text(), month = Dmmtxt->Text(), hour = Thhtxt->Text(), minute = TmmTxt->Text();
  // Only a real date and time goes to the controller.
  if (!TwoDigits(day, 1, 31) || !TwoDigits(month, 1, 12) || !TwoDigits(hour, 0, 23) || !TwoDigits(minute, 0, 59)) {
    TranslatedShowMessage(Form1Iwu19->Caption());
    return;
  }
  int result;
  {
    THourglass hourglass;
    result = SendDateTime(day, month, hour, minute);
  }
  if (result != 0) {
    ShowRequestFailed(Form1Iwu19->Caption());
    return;
  }
  if (ZoltSystem) ZoltSystem->SetDateTime(day + ';' + month + ';' + hour + ';' + minute + ';');
}

TForm1::TRingerDelayOutcome TForm1::WriteRingerDelay(int Units) {
  TRingerDelayOutcome outcome;
  outcome.Answered =
      EnterTextCommandMode(AppendDiagnosticText, CommandAnswerTimeout) == TCommandModeResult::Answered;
  if (outcome.Answered) {
    // The controller's prompt comes within this pause.
    Form2->WaitElapsed(3000);
    outcome.Answered = SendCommandLine(QStringLiteral("Y ") + QString::number(Units), CommandAnswerTimeout) ==
                       TCommandModeResult::Answered;
    if (outcome.Answered) Form2->WaitElapsed(1500);
  }
  // Back to the framed protocol on every road out.
  outcome.DefaultMode = ReturnToDefaultMode();
  return outcome;
}

void TForm1::btnWriteRingerDelayClick() {
  if (RefusedWhileLinkBusy()) return;
  btnWriteRingerDelay->SetEnabled(false);
  TKeepAlivePause pause;
  if (!SmallSystem || !Form2) return;
  const int units = std::clamp(SpinEditRingerDelay->Value(), 0, 5100) / 20;
  TRingerDelayOutcome outcome;
  {
    THourglass hourglass;
    setEnabled(false);
    Form2->setEnabled(false);
    outcome = WriteRingerDelay(units);
    Form2->setEnabled(true);
    setEnabled(true);
  }
  if (plat::Terminated()) return;
  if (!outcome.Answered) ShowRequestFailed(lblRingerDelayNoAnswer->Caption());
  // The controller may still be in command mode: only a power cycle helps,
  // and the close sequence could not reach it.
  if (!outcome.DefaultMode) ShowRequestFailed(lblDefaultModeNoAnswer->Caption());
  if (!outcome.Answered || !outcome.DefaultMode) {
    btnWriteRingerDelay->SetEnabled(true);
    return;
  }
  // The controller takes the new delay when it is powered up again.
  TranslatedMessageDlg(Form2->lblRemovePowerToReset->Caption(), mtInformation, mbOK);
  Close();
}
