// The Advanced Options page's EEPROM backup, EEPROM restore and flash
// download buttons. The backup runs in the device layer and shows its
// progress in the backup window; restore and flash download run in the
// transfer form.
#include <cmath>

#include "device/flows/Comm_transfers.h"
#include "device/link/Comm_unit.h"
#include "frame/DialogSupport.h"
#include "frame/STDMesg.h"
#include "platform/Dialogs.h"
#include "platform/DialogsTranslation.h"
#include "platform/Placement.h"
#include "service/Back_Rest.h"
#include "service/GUI2.h"
#include "service/SaveEepromUnit.h"

// Creates the backup button on the first tab and the hidden labels whose captions supply the
// backup's texts, so that a language file can translate them. Button3 and Button4 are only wired
// here, so both must already exist when this runs.
void TForm2::BuildTransferButtons() {
  Button2 = plat::PlacedButton(TabSheet1, "Button2", "Backup EEPROM Data to PC", 8, 264, 200);
  lblStartingBackup = plat::HiddenLabel(this, "lblStartingBackup", "Starting Backup....");
  lblDestinationFile = plat::HiddenLabel(this, "lblDestinationFile", "Destination File:");
  lblBlockOfBlock = plat::HiddenLabel(this, "lblBlockOfBlock", "Block");
  lblBlockOf = plat::HiddenLabel(this, "lblBlockOf", "of");
  lblWritingToFile = plat::HiddenLabel(this, "lblWritingToFile", "Writing to file");
  lblNoReplyFromZolt = plat::HiddenLabel(this, "lblNoReplyFromZolt", "No reply from ZOLT!");
  lblEEpromSaveError = plat::HiddenLabel(this, "lblEEpromSaveError", "Saving EEPROM failed.");
  lblEepromBackupFinished = plat::HiddenLabel(this, "lblEepromBackupFinished", "EEPROM backup finished.");
  Button2->OnClick = [this] { Button2Click(); };
  Button3->OnClick = [this] { Button3Click(); };
  Button4->OnClick = [this] { Button4Click(); };
}

// Refuses while the link is busy, then asks for a .qzm file to save to. It runs BackupEeprom while
// the backup window shows progress through the callbacks below. The window is closed before the
// result is reported.
void TForm2::Button2Click() {
  if (RefusedWhileLinkBusy()) return;
  plat::FileDialogRequest request;
  request.save = true;
  request.defaultExt = QStringLiteral("qzm");
  request.filter = QStringLiteral("Binary File (*.qzm)|*.qzm;*.QZM");
  request.overwritePrompt = true;
  const std::optional<QString> chosen = plat::ShowFileDialog(request);
  if (!chosen) return;
  TSaveEepromForm& window = *SaveEepromForm;
  window.GaugeQzm->SetProgress(0);
  window.lblProgress->SetCaption(lblStartingBackup->Caption());
  window.lblFile->SetCaption(lblDestinationFile->Caption() + QLatin1Char(' ') + *chosen);
  ShowAbove(window);
  TEepromBackupProgress progress;
  // Both callbacks capture the window and this form by reference, so they are only valid during
  // the BackupEeprom call. For example, block 1 of 8 gives 12.5, which rounds to 12; block 3 of 8
  // gives 37.5, which rounds to 38.
  progress.OnBlock = [&](int k, int n) {
    window.lblProgress->SetCaption(lblBlockOfBlock->Caption() + QLatin1Char(' ') + QString::number(k) +
                                   QLatin1Char(' ') + lblBlockOf->Caption() + QLatin1Char(' ') + QString::number(n));
    window.GaugeQzm->SetProgress(static_cast<int>(std::nearbyint(100.0 * k / n)));  // halves to even
  };
  progress.OnWriting = [&] { window.lblProgress->SetCaption(lblWritingToFile->Caption()); };
  const TEepromBackupResult result = BackupEeprom(*chosen, progress);
  window.Close();
  // A device error and a failed save show the same message. No reply goes through
  // ShowRequestFailed instead.
  switch (result) {
    case TEepromBackupResult::Saved:
      TranslatedMessageDlg(lblEepromBackupFinished->Caption(), mtInformation, mbOK);
      break;
    case TEepromBackupResult::NoReply:
      ShowRequestFailed(lblNoReplyFromZolt->Caption(), mtError);
      break;
    case TEepromBackupResult::DeviceError:
    case TEepromBackupResult::SaveFailed:
      TranslatedMessageDlg(lblEEpromSaveError->Caption(), mtError, mbOK);
      break;
  }
}

// Clears the restart expectation before the run, so that Link.RestartExpected afterwards reflects
// only this restore. It then selects restore mode rather than flash mode and runs the transfer
// form.
void TForm2::Button3Click() {
  if (RefusedWhileLinkBusy()) return;
  ClearRestartExpectation();
  RestoreMode = true;
  FlashMode = false;
  ShowAbove(*Form7);
  Form7->Run();
  // When the restore leaves a restart expected, the transfer form is hidden and the standard
  // message shows texts 16 and 17 with an empty third line. This is skipped if that message is
  // already visible.
  if (!Link.RestartExpected) return;
  Form7->Hide();
  if (STD_Mesg && !STD_Mesg->Visible()) {
    STD_Mesg->Show();
    STD_Mesg->Label1->SetCaption(Form2Text16->Caption());
    STD_Mesg->Label2->SetCaption(Form2Text17->Caption());
    STD_Mesg->Label3->SetCaption(QString());
  }
}

// The same mode flags are set the other way round and the form is shown modally. Nothing here
// handles a restart.
void TForm2::Button4Click() {
  if (RefusedWhileLinkBusy()) return;
  RestoreMode = false;
  FlashMode = true;
  Form7->ShowModal();
}
