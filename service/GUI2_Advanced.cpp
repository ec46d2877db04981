// The Advanced Options page of the Preferences form: EEPROM restore and flash
// download, subscription mode, password change, restart, EEPROM clears,
// blocking of new calls and the default IWU settings.
#include "device/api/Comm_commands.h"
#include "device/flows/Func_Layer.h"
#include "device/link/Comm_unit.h"
#include "device/model/ZOLT_Classes.h"
#include "frame/Chg_Password_GUI.h"
#include "frame/DialogSupport.h"
#include "frame/STDMesg.h"
#include "mainwin/GUI.h"
#include "platform/DialogsTranslation.h"
#include "platform/FlagGuard.h"
#include "platform/Placement.h"
#include "service/GUI2.h"
#include "service/Iwu_Option.h"

// Creates the page's controls at fixed positions on TabSheet1 and its IWU group box, then the
// hidden labels whose captions the handlers read when they build messages, and last connects the
// handlers.
void TForm2::BuildAdvancedPage() {
  Button3 = plat::PlacedButton(TabSheet1, "Button3", "Restore EEPROM Data to ZOLT", 8, 8, 200);
  Button4 = plat::PlacedButton(TabSheet1, "Button4", "Transfer Flash Code to ZOLT", 8, 40, 200);
  Button5 = plat::PlacedButton(TabSheet1, "Button5", "Change Password", 8, 72, 200);
  Button6 = plat::PlacedButton(TabSheet1, "Button6", "Restart System", 8, 104, 200);
  Button28 = plat::PlacedButton(TabSheet1, "Button28", "Clear Master EEprom", 8, 136, 200);
  Button29 = plat::PlacedButton(TabSheet1, "Button29", "Clear Slave EEprom", 8, 168, 200);
  Button30 = plat::PlacedButton(TabSheet1, "Button30", "Block New Calls", 8, 200, 200);
  Button32 = plat::PlacedButton(TabSheet1, "Button32", "Allow New Calls", 8, 232, 200);
  GroupBox2 = new TGroupBox(TabSheet1, "GroupBox2", " Retreive Default IWU Settings ");
  GroupBox2->setGeometry(240, 8, 300, 150);
  plat::PlacedLabel(GroupBox2, "Label1", "IWU Card", 12, 28);
  IWUCardCombo = new TComboBox(GroupBox2, "IWUCardCombo", TComboBoxStyle::csDropDownList);
  IWUCardCombo->setGeometry(100, 24, 120, 24);
  RadioButton1 = new TRadioButton(GroupBox2, "RadioButton1", "Default Codes");
  RadioButton1->setGeometry(12, 58, 130, 22);
  RadioButton2 = new TRadioButton(GroupBox2, "RadioButton2", "Optional Codes");
  RadioButton2->setGeometry(150, 58, 140, 22);
  RadioButton1->SetChecked(true);
  Button1 = plat::PlacedButton(GroupBox2, "Button1", "Set IWU Card to Default settings", 12, 110, 276);
  AllowCheck = new TCheckBox(TabSheet1, "AllowCheck", "Allow Subscription");
  AllowCheck->setGeometry(240, 172, 200, 22);

  // Each message is read back through Caption() at the time it is shown, not taken from these
  // literals.
  Form2Text81 = plat::HiddenLabel(this, "Form2Text81", "Set Iwu Card to Default Settings");
  Form2Text82 = plat::HiddenLabel(this, "Form2Text82", "Select Optional Settings");
  Form2Text83 = plat::HiddenLabel(this, "Form2Text83", "The settings for IWU card No.");
  Form2Text84 = plat::HiddenLabel(this, "Form2Text84", "has been changed");
  Form2Text85 = plat::HiddenLabel(this, "Form2Text85", "Error in writing Iwu Data to ZOLT, try again !");
  Form2Text86 = plat::HiddenLabel(this, "Form2Text86", "Error in writing to IWU card No.");
  Form2Text87 = plat::HiddenLabel(this, "Form2Text87", "Procedure stopped");
  Form2Text88 = plat::HiddenLabel(this, "Form2Text88", "Default Codes loaded into IWU Cards");
  Form2Text15 = plat::HiddenLabel(this, "Form2Text15", "This will restart the ZOLT ! Sure you want to proceed ?");
  Form2Text93 = plat::HiddenLabel(this, "Form2Text93", "All new calls have been blocked !");
  Form2Text94 = plat::HiddenLabel(this, "Form2Text94", "The block of new calls Failed. Try again !");
  Form2Text95 = plat::HiddenLabel(this, "Form2Text95", "New calls are allowed on the system");
  Form2Text96 = plat::HiddenLabel(this, "Form2Text96", "The allowance of new calls failed. Try again !");

  TabSheet1->OnShow = [this] { TabSheet1Show(); };
  AllowCheck->OnClick = [this] { AllowCheckClick(); };
  RadioButton1->OnClick = [this] { RadioButton1Click(); };
  RadioButton2->OnClick = [this] { RadioButton2Click(); };
  Button1->OnClick = [this] { Button1Click(); };
  Button5->OnClick = [this] { Button5Click(); };
  Button6->OnClick = [this] { Button6Click(); };
  Button30->OnClick = [this] { Button30Click(); };
  Button32->OnClick = [this] { Button32Click(); };
}

// The box is disabled while it takes the controller's mode. If SetChecked raises OnClick,
// AllowCheckClick then sees Enabled() false: it sends the mode back with no message and leaves the
// box as set if that send fails.
void TForm2::TabSheet1Show() {
  AllowCheck->SetEnabled(false);
  const QChar mode = ReadSubscriptionMode();
  // Without a reply the box keeps what it shows and nothing is written.
  if (mode != QLatin1Char(' ')) AllowCheck->SetChecked(mode == QLatin1Char('A'));
  AllowCheck->SetEnabled(true);
}

void TForm2::AllowCheckClick() {
  // The revert below runs under a TFlagGuard on FRevertingAllow, so any click it raises returns
  // here instead of sending the opposite mode.
  if (FRevertingAllow) return;
  const bool allowed = AllowCheck->Checked();
  const bool userChange = AllowCheck->Enabled();
  // Checked sends 'A' and unchecked sends 'D'; only a result of 1 counts as done.
  if (SendSubscriptionMode(allowed ? QLatin1Char('A') : QLatin1Char('D')) != 1) {
    ShowRequestFailed(Form2Text1->Caption());
    if (userChange) {
      // The box shows what the controller still has.
      plat::TFlagGuard reverting(FRevertingAllow);
      AllowCheck->SetChecked(!allowed);
    }
    return;
  }
  if (userChange)
    TranslatedShowMessage(Form2Text2->Caption() + QLatin1Char(' ') +
                          (allowed ? Form2Text3->Caption() : Form2Text4->Caption()));
}

// The radio buttons only change Button1's caption; Button1Click reads RadioButton1 itself to
// choose what to do.
void TForm2::RadioButton1Click() { Button1->SetCaption(Form2Text81->Caption()); }

void TForm2::RadioButton2Click() { Button1->SetCaption(Form2Text82->Caption()); }

// Sends the default codes to card C and, only once the controller accepts them (a result of 0),
// copies them into the model card. On a small system the stored and reported card is 0 whatever C
// is: with SmallSystemCard 3 the codes go to card 3, but card 0 is stored and named.
void TForm2::WriteDefaultCodes(int C) {
  if (SendIwuCodes(C, IwuDefaultValues) != 0) {
    ShowRequestFailed(Form2Text85->Caption());
    return;
  }
  const int card = SmallSystem ? 0 : C;
  if (ZoltSystem)
    if (TIWUCard* c = ZoltSystem->EnsureCard(card)) c->SetValues(IwuDefaultValues);
  TranslatedShowMessage(Form2Text83->Caption() + QLatin1Char(' ') + QString::number(card) + QLatin1Char(' ') +
                        Form2Text84->Caption());
}

// With Optional Codes chosen it only shows Form9 and focuses its ComboBox1. Otherwise a small
// system always uses SmallSystemCard, combo text that parses as a number picks that one card, and
// any other text writes every card.
void TForm2::Button1Click() {
  if (RefusedWhileLinkBusy()) return;
  if (!RadioButton1->Checked()) {
    if (Form9) {
      ShowAbove(*Form9);
      if (auto* combo = Form9->Component<QWidget>(QStringLiteral("ComboBox1"))) combo->setFocus();
    }
    return;
  }
  bool isNumber = false;
  // Empty or non-numeric text leaves isNumber false and leads to the all-cards loop.
  const int chosen = IWUCardCombo->Text().trimmed().toInt(&isNumber);
  if (SmallSystem) {
    WriteDefaultCodes(SmallSystemCard);
    return;
  }
  if (isNumber) {
    WriteDefaultCodes(chosen);
    return;
  }
  const THourglass busy;
  // Cards 0 to 15 with a slave, 0 to 7 without.
  const int last = ZoltSlave ? 15 : 7;
  for (int c = 0; c <= last; ++c) {
    const TIWUCard* card = ZoltSystem ? ZoltSystem->Card(c) : nullptr;
    // Only a model card named "0" is skipped; a place with no model card is still written.
    if (card && card->GetName() == QLatin1String("0")) continue;  // no card in that place
    // Stops at the first refused card. Cards before it keep the new codes in both controller and
    // model, and the success message is not shown.
    if (SendIwuCodes(c, IwuDefaultValues) != 0) {
      ShowRequestFailed(Form2Text86->Caption() + QLatin1Char(' ') + QString::number(c) + QLatin1Char(' ') +
                        Form2Text87->Caption() + QStringLiteral(" !"));
      return;
    }
    if (ZoltSystem)
      if (TIWUCard* stored = ZoltSystem->EnsureCard(c)) stored->SetValues(IwuDefaultValues);
  }
  TranslatedShowMessage(Form2Text88->Caption());
}

void TForm2::Button5Click() {
  if (Form4) Form4->ShowModal();
}

void TForm2::Button6Click() {
  if (RefusedWhileLinkBusy()) return;
  // The tag is reset before the question, so it is 0 even when the user answers No.
  if (Form1) Form1->ISDNUserGrid->SetTag(0);
  if (TranslatedMessageDlg(Form2Text15->Caption(), mtWarning, mbYes | mbNo) != mrYes) return;
  // Only a result of 1 leaves the form for the welcome page and the waiting notice.
  if (RestartSystem() != 1) {
    ShowRequestFailed(Form2Text1->Caption());
    return;
  }
  ReturnToWelcomePage();
  ShowAwaitingRestart();
}

void TForm2::Button30Click() {
  if (RefusedWhileLinkBusy()) return;
  // Blocking counts as done only when the write returns 0 and reading back gives 1. A write the
  // controller acknowledges but does not apply is therefore reported as failed.
  if (SetNewCallsState(1) != 0 || ReadNewCallsState() != 1) {
    ShowRequestFailed(Form2Text94->Caption());
    return;
  }
  TranslatedShowMessage(Form2Text93->Caption());
}

void TForm2::Button32Click() {
  if (RefusedWhileLinkBusy()) return;
  // Same check as for blocking, with 0 written and 0 expected back.
  if (SetNewCallsState(0) != 0 || ReadNewCallsState() != 0) {
    ShowRequestFailed(Form2Text96->Caption());
    return;
  }
  TranslatedShowMessage(Form2Text95->Caption());
}
