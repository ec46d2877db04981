// File > Open, Save and Save As of the Registration and ISDN / VoIP pages:
// the user backup files. On the classic systems the card settings and every
// line's user go to a file and back to the controller; on the ISDN/VoIP
// system the user grid goes to a file and back into the grid.
#include <QApplication>

#include "device/events/DeviceTexts.h"
#include "device/flows/UserBackupFlows.h"
#include "device/link/Comm_unit.h"
#include "device/model/ZOLT_Classes.h"
#include "frame/DialogSupport.h"
#include "frame/Message_Form.h"
#include "mainwin/GUI.h"
#include "platform/DialogsTranslation.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Placement.h"

namespace {

// Shared by the restore and the backup dialogs, so both list only the .dat files.
const QString BackupFilter = QStringLiteral("DAT|*.dat");

// Builds one error dialog of the form caption "path": error, with an OK button only.
void ReportSaveFailed(const TLabel& Label, const QString& Path, const QString& Error) {
  TranslatedMessageDlg(Label.Caption() + QStringLiteral(" \"") + Path + QStringLiteral("\": ") + Error, mtError, mbOK);
}

// A file that is there and cannot be read is named with the reason; false then.
bool BackupReadable(const TIniFile& Ini, const TLabel& Label) {
  // An empty read error counts as readable; whether the content is a backup is left to the caller,
  // which checks it only after this returns true.
  if (Ini.ReadError().isEmpty()) return true;
  TranslatedMessageDlg(Label.Caption() + QLatin1Char(' ') + Ini.ReadError(), mtError, mbOK);
  return false;
}

// Plain Save on the ISDN/VoIP system writes here, in the application folder, with no file dialog.
QString DefaultNicBackupPath() { return plat::AppPath() + QStringLiteral("User_Backup.dat"); }

}  // namespace

void TForm1::BuildBackupItems() {
  System_Restore.filter = BackupFilter;
  System_Backup.save = true;
  System_Backup.filter = BackupFilter;
  System_Backup.defaultExt = QStringLiteral("dat");
  // With the prompt off, picking an existing file replaces it and the dialog asks nothing.
  System_Backup.overwritePrompt = false;
  // The hidden labels only hold texts; the handlers below read their captions when they build each
  // message.
  Form1Qdv24 = plat::HiddenLabel(this, "Form1Qdv24", "Loading IWU Data :");
  Form1Qdv26 = plat::HiddenLabel(this, "Form1Qdv26", "Deleting user at location :");
  Form1Qdv28 = plat::HiddenLabel(this, "Form1Qdv28", "Loading user at location :");
  Form1Qdv29 = plat::HiddenLabel(this, "Form1Qdv29", "The program has to restart to update the changes !");
  Form1Qdv30 = plat::HiddenLabel(this, "Form1Qdv30", "Backup finished !");
  lblRestartBrimette = plat::HiddenLabel(
      this, "lblRestartBrimette",
      "To update the changes: Shut down the program, power reset the Brimette, and then reopen the program!");
  lblBackupNotAFile = plat::HiddenLabel(this, "lblBackupNotAFile", "This file is no user backup file:");
  lblRestoreQuestion = plat::HiddenLabel(
      this, "lblRestoreQuestion", "Every user on the ZOLT is deleted and the users of the file are written. Continue?");
  lblBackupIncomplete = plat::HiddenLabel(this, "lblBackupIncomplete",
                                          "Backup stopped, nothing was written. No valid record from card, line:");
  lblRestoreFailures = plat::HiddenLabel(this, "lblRestoreFailures",
                                         "Not written back: settings, deletes, users:");
  lblRestoreCardsSkipped = plat::HiddenLabel(this, "lblRestoreCardsSkipped",
                                             "Users of these cards were left out, the cards are not fitted on the ZOLT:");
  lblBackupReadFailed = plat::HiddenLabel(this, "lblBackupReadFailed", "This user backup file cannot be read:");
  lblFileNoText = plat::HiddenLabel(this, "lblFileNoText", DesignedDeviceText(TDeviceText::lblFileNoText));
  lblRestartNowQuestion = plat::HiddenLabel(this, "lblRestartNowQuestion", "Close the program now?");
  Open2->OnClick = [this] { Open2Click(); };
  Save2->OnClick = [this] { Save2Click(); };
  SaveAs2->OnClick = [this] { SaveAs2Click(); };
}

// The main window is disabled while the progress is on, even when Message is null; Message itself
// is shown disabled, with its gauge hidden, so only its labels show progress.
void TForm1::ShowBackupProgress(bool On) {
  setEnabled(!On);
  if (!Message) return;
  if (On) {
    Message->Show();
    Message->setEnabled(false);
    Message->Gauge1->SetVisible(false);
  } else {
    Message->setEnabled(true);
    Message->Close();
  }
}

// Refused while the link is busy; otherwise the system type picks the grid file or the controller
// backup.
void TForm1::Open2Click() {
  if (RefusedWhileLinkBusy()) return;
  if (IsdnVoipSystem)
    OpenNicBackup();
  else
    RestoreClassicBackupFile();
}

void TForm1::Save2Click() {
  if (RefusedWhileLinkBusy()) return;
  // The ISDN/VoIP branch goes straight to the default file, while the classic branch still shows
  // the save dialog, and passes true so the finished message follows.
  if (IsdnVoipSystem)
    SaveNicBackupTo(DefaultNicBackupPath());
  else
    SaveClassicBackup(true);
}

void TForm1::SaveAs2Click() {
  if (RefusedWhileLinkBusy()) return;
  if (!IsdnVoipSystem) {
    // The classic Save As is the same dialog as Save; false only leaves out the finished message.
    SaveClassicBackup(false);
    return;
  }
  // A copy of the save request, so the start folder set here does not stay in System_Backup for
  // later dialogs.
  plat::FileDialogRequest request = System_Backup;
  request.initialDir = plat::AppPath();
  if (const std::optional<QString> path = plat::ShowFileDialog(request)) SaveNicBackupTo(*path);
}

// ---------------------------------------------------------------- ISDN/VoIP

void TForm1::SaveNicBackupTo(const QString& Path) {
  std::vector<TNicUserRow> rows;
  // Row 0 is the heading row and is taken too, so the file gets last + 1 rows; for example 10
  // allowed users and an 11-row grid give rows 0 to 10.
  const int last = std::min(AllowedNicUsers(), ISDNUserGrid->RowCount() - 1);
  for (int row = 0; row <= last; ++row) {
    TNicUserRow r;
    // Columns 1-8 go to r[0]-r[7]; column 0, the row number, is not stored.
    for (int col = 1; col <= 8; ++col) r[col - 1] = ISDNUserGrid->Cells(col, row);
    rows.push_back(r);
  }
  QString error;
  // All rows form one section; on a write failure the path and the reason are shown and the
  // finished message is left out.
  if (!WriteIniSections(Path, {NicBackupSectionOf(rows)}, &error)) {
    ReportSaveFailed(*lblSaveFailed, Path, error);
    return;
  }
  TranslatedShowMessage(Form1Qdv30->Caption());
}

void TForm1::OpenNicBackup() {
  const std::optional<QString> path = plat::ShowFileDialog(System_Restore);
  if (!path) return;
  THourglass hourglass;
  const int users = AllowedNicUsers();
  // The file is parsed before its read error is checked, so an unreadable file gets the
  // read-failed text and not the not-a-backup text.
  const TIniFile ini(*path);
  const std::optional<std::vector<TNicUserRow>> rows = ReadNicBackup(ini, users);
  if (!BackupReadable(ini, *lblBackupReadFailed)) return;
  // No value means the content was read but not recognised as a user backup; the grid is then left
  // as it was.
  if (!rows) {
    TranslatedMessageDlg(lblBackupNotAFile->Caption() + QLatin1Char(' ') + *path, mtError, mbOK);
    return;
  }
  // The grid is reset to the allowed number of users and filled from row 1, one entry per user,
  // with the count that was passed to ReadNicBackup.
  ClearNicRows(users);
  for (int row = 1; row <= users; ++row) SetNicRow(row, (*rows)[row - 1]);
  // After a file is loaded, Create All Users can write its rows to the card.
  btnCreateAllUsers->SetEnabled(true);
}

// ---------------------------------------------------------------- classic

void TForm1::SaveClassicBackup(bool Announce) {
  const std::optional<QString> path = plat::ShowFileDialog(System_Backup);
  if (!path) return;
  // Filled inside the block and judged after it, so the hourglass and the progress window are gone
  // before any message opens.
  TClassicSave save;
  {
    THourglass hourglass;
    ShowBackupProgress(true);
    // The card field starts at 0 until the first progress callback names a card.
    if (Message) Message->Label4->SetCaption(QStringLiteral("0"));
    save = ReadClassicBackupData([](int card, int line) {
      if (!Message) return;
      Message->Label4->SetCaption(QString::number(card));
      Message->Label5->SetCaption(QString::number(line));
    });
    ShowBackupProgress(false);
  }
  // An incomplete read writes nothing; the message names the card and the line that gave no valid
  // record, so an existing file stays as it was.
  if (!save.Complete) {
    ShowRequestFailed(lblBackupIncomplete->Caption() + QStringLiteral(" %1, %2").arg(save.FailedCard).arg(save.FailedLine),
                      mtError);
    return;
  }
  QString error;
  if (!WriteIniSections(*path, save.Sections, &error)) {
    ReportSaveFailed(*lblSaveFailed, *path, error);
    return;
  }
  // Only Save announces the end; Save As passes false and ends silently.
  if (Announce) TranslatedShowMessage(Form1Qdv30->Caption());
}

void TForm1::RestoreClassicBackupFile() {
  const std::optional<QString> path = plat::ShowFileDialog(System_Restore);
  if (!path) return;
  // Same order as the ISDN/VoIP open: parse, then the read error, then the format.
  const TIniFile ini(*path);
  const std::optional<TClassicBackup> backup = ReadClassicBackup(ini);
  if (!BackupReadable(ini, *lblBackupReadFailed)) return;
  if (!backup) {
    TranslatedMessageDlg(lblBackupNotAFile->Caption() + QLatin1Char(' ') + *path, mtError, mbOK);
    return;
  }
  // The restore deletes every user on the controller, so only Yes goes on; No or closing the
  // dialog leaves everything unchanged.
  if (TranslatedMessageDlg(lblRestoreQuestion->Caption(), mtWarning, mbYes | mbNo) != mrYes) return;
  TClassicRestore outcome;
  {
    THourglass hourglass;
    ShowBackupProgress(true);
    if (Message) {
      // The first step is the settings, which have no line, so the line caption is hidden until a
      // delete or load step shows it.
      Message->Label1->SetCaption(Form1Qdv24->Caption());
      Message->Label3->SetVisible(false);
    }
    outcome = RestoreClassicBackup(*backup, [this](TRestoreStep step, int card, int line) {
      if (!Message) return;
      // Settings show the IWU text, Deleting the delete text, and any other step the loading text;
      // the line number stays blank for settings.
      const TLabel* text = step == TRestoreStep::Settings ? Form1Qdv24 : step == TRestoreStep::Deleting ? Form1Qdv26 : Form1Qdv28;
      Message->Label1->SetCaption(text->Caption());
      Message->Label3->SetVisible(step != TRestoreStep::Settings);
      Message->Label4->SetCaption(QString::number(card));
      Message->Label5->SetCaption(step == TRestoreStep::Settings ? QString() : QString::number(line));
    });
    ShowBackupProgress(false);
  }
  // The three counts are settings, deletes and creates that were not written back; when
  // ShowRequestFailed returns true, the skipped-card and restart messages are left out.
  if (outcome.Failed() && ShowRequestFailed(lblRestoreFailures->Caption() + QStringLiteral(" %1, %2, %3")
                                                                              .arg(outcome.SettingsFailed)
                                                                              .arg(outcome.DeletesFailed)
                                                                              .arg(outcome.CreatesFailed),
                                              mtError))
    return;
  if (!outcome.CardsSkipped.empty()) {
    QStringList cards;
    // The skipped cards are listed as, for example, "3, 5".
    for (const int card : outcome.CardsSkipped) cards << QString::number(card);
    TranslatedMessageDlg(lblRestoreCardsSkipped->Caption() + QLatin1Char(' ') + cards.join(QStringLiteral(", ")),
                         mtInformation, mbOK);
  }
  // A small system only gets the power-reset hint; otherwise the restart question closes the main
  // window on Yes.
  if (SmallSystem) {
    TranslatedMessageDlg(lblRestartBrimette->Caption(), mtInformation, mbOK);
  } else if (TranslatedMessageDlg(Form1Qdv29->Caption() + QLatin1Char('\r') + lblRestartNowQuestion->Caption(),
                                  mtWarning, mbYes | mbNo) == mrYes) {
    Close();
  }
}
