// The EEPROM clears of the Advanced Options page, "Clear Master EEprom" and
// "Clear Slave EEprom", and the way back to the main window that the restart
// buttons share.
#include "device/flows/Comm_eeprom_clear.h"
#include "device/api/Comm_commands.h"
#include "device/link/Comm_exchange.h"
#include "device/link/Comm_unit.h"
#include "platform/DialogsTranslation.h"
#include "device/model/ZOLT_Classes.h"
#include "frame/DialogSupport.h"
#include "frame/STDMesg.h"
#include "frame/language.h"
#include "mainwin/GUI.h"
#include "platform/Placement.h"
#include "service/GUI2.h"

void TForm2::BuildEepromClear() {
  Form2Text89 = plat::HiddenLabel(this, "Form2Text89", "Are you sure you want to Clear the EEprom ?");
  Form2Text90 = plat::HiddenLabel(this, "Form2Text90", "The EEprom was Cleared. The system will now restart !");
  Form2Text91 = plat::HiddenLabel(this, "Form2Text91", "Shutdown in progress");
  lblEraseCodeMissing = plat::HiddenLabel(
      this, "lblEraseCodeMissing",
      "No erase code is set. The key \"EraseCode\" in section [SERVICE] of the settings file must hold four digits.");
  lblNoAnswerClearStopped =
      plat::HiddenLabel(this, "lblNoAnswerClearStopped", "The ZOLT did not answer. The EEprom clear was stopped !");
  Button28->OnClick = [this] { Button28Click(); };
  Button29->OnClick = [this] { Button29Click(); };
}

void TForm2::Button28Click() { ClearEepromOf(TEepromUnit::Master); }

void TForm2::Button29Click() { ClearEepromOf(TEepromUnit::Slave); }

// Both clear buttons end here, and the steps run in a fixed order. First the link check, then the
// erase code, then the user's yes, then the clear itself. After that the program either ends
// (SmallSystem) or restarts and goes back to the main window. Each failure returns early with its
// own message.
void TForm2::ClearEepromOf(TEepromUnit Unit) {
  if (RefusedWhileLinkBusy()) return;
  const TKeepAlivePause keepAlive;  // the keep-alive runs again at the very end, whatever happens
  const TEraseCodeRead read = ReadEraseCode();
  // A settings read error is checked before a missing code. The message then joins the
  // settings-read text, a space and the reason.
  if (!read.ReadError.isEmpty()) {
    TranslatedMessageDlg(SettingsReadFailedText() + QLatin1Char(' ') + read.ReadError, mtError, mbOK);
    return;
  }
  const QString code = read.Code;
  if (code.isEmpty()) {
    TranslatedMessageDlg(lblEraseCodeMissing->Caption(), mtError, mbOK);
    return;
  }
  if (TranslatedMessageDlg(Form2Text89->Caption(), mtWarning, mbYes | mbNo) != mrYes) return;
  TEepromClearEnd end;
  {
    const THourglass busy;
    // The slave's clear leaves the form enabled.
    if (Unit == TEepromUnit::Master || SmallSystem) setEnabled(false);
    end = ClearEeprom(Unit, code, AppendDiagnosticText, [this](int Ms) { WaitElapsed(Ms); });
    // The form is enabled again inside the hourglass scope, whatever ClearEeprom returned.
    setEnabled(true);
  }
  // Only Cleared goes on to the restart. NotEntered, NoAnswer and Busy show their message and
  // return; any other end returns with no message.
  switch (end) {
    case TEepromClearEnd::Cleared:
      break;
    case TEepromClearEnd::NotEntered:
      ShowRequestFailed(lblNoCommandMode->Caption());
      return;
    case TEepromClearEnd::NoAnswer:
      ShowRequestFailed(lblNoAnswerClearStopped->Caption());
      return;
    case TEepromClearEnd::Busy:
      ShowLinkBusy();
      return;
    default:
      return;
  }
  if (SmallSystem) {
    // The controller is power-cycled by the user; the program ends.
    TranslatedMessageDlg(lblRemovePowerToReset->Caption(), mtInformation, mbOK);
    Close();
    if (Form1) Form1->Close();
    return;
  }
  TranslatedShowMessage(Form2Text90->Caption());
  // The message window only carries the shutdown text here. It is hidden again right after, so it
  // is not left on screen.
  if (STD_Mesg) {
    STD_Mesg->Label1->SetCaption(Form2Text91->Caption());
    STD_Mesg->Label2->SetCaption(QString());
    STD_Mesg->Label3->SetCaption(QString());
    STD_Mesg->Show();
    STD_Mesg->Hide();
  }
  // Only a return of exactly 1 counts as a started restart. Any other value leaves this form open
  // with the request-failed text.
  if (RestartSystem() != 1) {
    ShowRequestFailed(Form2Text1->Caption());
    return;
  }
  ReturnToWelcomePage();
}

// Used by the restart paths. It makes the main window's first tab visible and usable again before
// this form closes and the main window shows.
void TForm2::ReturnToWelcomePage() {
  if (Form1) {
    Form1->TabSheet1->SetTabVisible(true);
    Form1->TabSheet1->SetEnabled(true);
  }
  Close();
  if (Form1) Form1->Show();
}

void TForm2::ShowAwaitingRestart() {
  // This works only in ModemMode, with a message window present that is not already visible.
  // Otherwise its captions are left as they are.
  if (!ModemMode || !STD_Mesg || STD_Mesg->Visible()) return;
  STD_Mesg->Show();
  STD_Mesg->Label1->SetCaption(Form2Text16->Caption());
  STD_Mesg->Label2->SetCaption(Form2Text17->Caption());
  STD_Mesg->Label3->SetCaption(QString());
}
