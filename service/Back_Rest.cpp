// The transfer form: the flash download and the EEPROM restore of a qzm
// file. The device layer does the transfer (device/flows/Comm_transfers.h); this
// form chooses the file, shows the progress and ends the procedure.
#include "service/Back_Rest.h"

#include "platform/DesignFont.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

#include "device/api/Comm_commands.h"
#include "device/flows/Comm_transfers.h"
#include "device/link/Comm_unit.h"
#include "device/model/ZOLT_Classes.h"
#include "frame/DialogSupport.h"
#include "platform/Dialogs.h"
#include "platform/DialogsTranslation.h"
#include "platform/Placement.h"
#include "platform/Pump.h"
#include "service/GUI2.h"

TForm7* Form7 = nullptr;
bool RestoreMode = false;
bool FlashMode = false;

namespace {

// The pauses of the transfer form, in ms.
constexpr int FlashPause = 1000;
constexpr int RestorePause = 5000;
constexpr int RefusedFlashPause = 2500;

class TBusyCursor {
 public:
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

}  // namespace

TForm7::TForm7()
    : TForm("Form7"),
      Gauge1(new TGauge(this, "Gauge1")),
      Label1(plat::PlacedLabel(this, "Label1", QString(), 16, 16)),
      Label3(plat::PlacedLabel(this, "Label3", QString(), 16, 60)),
      Label2(plat::PlacedLabel(this, "Label2", QString(), 16, 96)),
      Timer1(new TTimer(this, FlashPause, false)),
      FlashLabel1(plat::HiddenLabel(this, "FlashLabel1", "Loading Flash From File")),
      Restorelabel1(plat::HiddenLabel(this, "Restorelabel1", "Restoring system from file")),
      TotalNo(plat::HiddenLabel(this, "TotalNo", "Total number of packets")),
      PacketNo(plat::HiddenLabel(this, "PacketNo", "Packet No.")),
      PacketOf(plat::HiddenLabel(this, "PacketOf", "of")),
      FlashCancelled1(plat::HiddenLabel(this, "FlashCancelled1", "Procedure cancelled")),
      FlashCancelled2(plat::HiddenLabel(this, "FlashCancelled2", "Due to internal error")),
      FlashCancelled3(
          plat::HiddenLabel(this, "FlashCancelled3", "The program is shutting down, Start and load a new flash !")),
      Usercancelled(plat::HiddenLabel(this, "Usercancelled", "Procedure cancelled by user")),
      lblRestoreRefused(plat::HiddenLabel(this, "lblRestoreRefused", "The ZOLT refused the restore; nothing was sent.")),
      lblRecordNotAnswered(plat::HiddenLabel(this, "lblRecordNotAnswered",
                                             "The ZOLT did not answer record %1 of %2; the transfer stopped there.")),
      lblFlashIncomplete(plat::HiddenLabel(this, "lblFlashIncomplete",
                                           "The flash image on the ZOLT is incomplete: download it again.")),
      lblEepromIncomplete(plat::HiddenLabel(this, "lblEepromIncomplete",
                                            "The EEPROM data on the ZOLT are incomplete: restore them again.")) {
  SetCaption("Transferring data");
  SetPosition(TPosition::poScreenCenter);
  setFixedSize(359, 200);  // its controls keep their places: nothing to size
  Timer1->setObjectName("Timer1");
  Timer1->OnTimer = [this] { Timer1Timer(); };
  QFont big = plat::ScaledFont(Label1->font(), 1.4);
  big.setBold(true);
  Label1->setFont(big);
  for (TLabel* l : {Label1, Label2, Label3}) l->resize(327, l->sizeHint().height());
  Label3->setWordWrap(true);
  Label3->resize(327, 2 * Label3->fontMetrics().height() + 4);
  Gauge1->setGeometry(16, 136, 327, 24);
}

void TForm7::FormShow() {
  // The procedure starts once the form is up (modal: inside its loop).
  if (FlashMode || RestoreMode) QTimer::singleShot(0, this, [this] { Run(); });
}

void TForm7::closeEvent(QCloseEvent* e) {
  // The user closes the form from its title bar only when no procedure runs.
  if (e->spontaneous() && !FClosable) {
    e->ignore();
    return;
  }
  TForm::closeEvent(e);
}

void TForm7::Timer1Timer() {
  Timer1->SetEnabled(false);
  if (Form2) Form2->FWaitElapsed = true;
}

// The Preferences form's wait: its own timer per wait, so a pause inside
// another wait neither ends it early nor is ended by it.
void TForm7::Pause(int Ms) {
  if (Form2) Form2->WaitElapsed(Ms);
}

void TForm7::Run() {
  if (FRunning) return;
  const bool flash = FlashMode;
  const bool restore = RestoreMode;
  FlashMode = false;
  RestoreMode = false;
  if (!flash && !restore) return;
  FRunning = true;
  FClosable = false;
  ClearProgress();
  const bool more = flash ? FlashDownload() : EepromRestore();
  FRunning = false;
  FClosable = true;
  // A refused file, a cancelled choice or a stopped transfer has been told:
  // the user is back on the window that opened the form.
  if (!more && Visible()) Close();
}

void TForm7::ClearProgress() {
  for (TLabel* line : {Label1, Label3, Label2}) line->SetCaption(QString());
  Gauge1->SetProgress(0);
}

bool TForm7::ChooseFile(QString& FileName, TQzmFile& File) {
  plat::FileDialogRequest request;
  request.filter = QStringLiteral("qzm|*.qzm;*.QZM");
  request.defaultExt = OpenDialog1DefaultExt;
  const std::optional<QString> chosen = plat::ShowFileDialog(request);
  if (!chosen) {
    Label1->SetCaption(Usercancelled->Caption());
    return false;
  }
  FileName = *chosen;
  if (const TQzmFault fault = LoadQzmFile(FileName, File)) {
    Label1->SetCaption(FlashCancelled1->Caption());
    TranslatedMessageDlg(QzmFaultText(fault, FileName), mtError, mbOK);
    return false;
  }
  return true;
}

void TForm7::ShowFileStart(const QString& Title, const QString& FileName, const QString& Total, int Count) {
  Label1->SetCaption(Title);
  Label3->SetCaption(FileName);
  Label2->SetCaption(Total + QLatin1Char(' ') + QString::number(Count));
  Gauge1->SetMaxValue(Count);
  Gauge1->SetProgress(0);
}

void TForm7::ShowPacket(const QString& Packet, const QString& Of, int N, int Count) {
  Label2->SetCaption(Packet + QLatin1Char(' ') + QString::number(N) + QLatin1Char(' ') + Of + QLatin1Char(' ') +
                     QString::number(Count));
  Gauge1->SetProgress(N);
}

void TForm7::ShowTransferStopped(TRawTransferResult Result, int Record, int Count, const QString& What) {
  ShowStopped();
  if (Result == TRawTransferResult::PortLost) {
    ShowRequestFailed(QString());  // the lost-connection text, unless it was told already
    Close();
    return;
  }
  if (Result == TRawTransferResult::TimedOut && Record > 0) {
    TranslatedShowMessage(lblRecordNotAnswered->Caption().arg(Record).arg(Count) + QLatin1Char(' ') + What);
    return;
  }
  if (IsStrangeVerdict(Result)) TranslatedShowMessage(QStringLiteral("Somethings fishy"));
}

bool TForm7::SendRecords(const TQzmFile& File, bool Flash) {
  const int count = File.BlockCount;
  int acked = 0;
  const TRawTransferResult result = SendQzmRecords(File, [this, count, &acked](int n) {
    acked = n;
    ShowPacket(PacketNo->Caption(), PacketOf->Caption(), n, count);
  });
  FLastStop = result;
  if (result == TRawTransferResult::Acked) return true;
  const bool silent = EndStoppedTransfer(Flash ? TRawTransferKind::FlashDownload : TRawTransferKind::EepromRestore);
  // A controller left silent cannot take the transfer again: the user is told what to do instead.
  const QString what = silent ? TakeControllerSilentText()
                              : (Flash ? lblFlashIncomplete : lblEepromIncomplete)->Caption();
  ShowTransferStopped(result, acked + 1, count, what);
  return false;
}

void TForm7::ShowStopped() {
  Label1->SetCaption(FlashCancelled1->Caption());
  Label3->SetCaption(FlashCancelled2->Caption());
}

bool TForm7::FlashDownload() {
  QString fileName;
  TQzmFile file;
  if (!ChooseFile(fileName, file)) return false;
  if (RequestFlashDownload() != 0) {
    if (Link.PortLost) {
      ShowTransferStopped(TRawTransferResult::PortLost);
      return false;
    }
    ShowStopped();
    Label2->SetCaption(FlashCancelled3->Caption());
    Pause(RefusedFlashPause);
    plat::Terminate();
    return true;
  }
  BeginRawTransfer();
  ShowFileStart(FlashLabel1->Caption(), fileName, TotalNo->Caption(), file.BlockCount);
  bool sent = false;
  {
    TBusyCursor busy;
    // Once a restore has run, every flash download waits as long as a restore.
    Pause(FRestoreHasRun ? RestorePause : FlashPause);
    sent = SendRecords(file, true);
    if (sent) WriteFlashDownloadEnd();
  }
  LeaveRawAckMode();
  // A download the ZOLT refused record after record ends the program as a
  // refused one does; one that got no answer, or whose port went away, was
  // reported and the program stays.
  if (!sent && FLastStop == TRawTransferResult::RefusedTooOften) {
    Label2->SetCaption(FlashCancelled3->Caption());
    Pause(RefusedFlashPause);
    plat::Terminate();
    return true;
  }
  // A download sent whole waits for the restart, which closes the form.
  return sent;
}

bool TForm7::EepromRestore() {
  OpenDialog1DefaultExt = QStringLiteral("qzm");
  QString fileName;
  TQzmFile file;
  if (!ChooseFile(fileName, file)) return false;
  const bool accepted = RequestEepromRestore() == 0;
  if (!accepted && Link.PortLost) {
    ShowTransferStopped(TRawTransferResult::PortLost);
    return false;
  }
  if (accepted) {
    FRestoreHasRun = true;
    BeginRawTransfer();
    ShowFileStart(Restorelabel1->Caption(), fileName, TotalNo->Caption(), file.BlockCount);
    TBusyCursor busy;
    Pause(RestorePause);
    if (!SendRecords(file, false)) return false;  // stopped: back to the Preferences form
  }
  // A refused restore still ends with the sequence, but no restart follows.
  WriteEepromRestoreEnd(accepted && !SmallSystem);
  LeaveRawAckMode();
  if (!accepted) {
    TranslatedMessageDlg(lblRestoreRefused->Caption(), mtError, mbOK);
    AbortRawTransfer();
    return false;
  }
  if (SmallSystem) {
    // The smaller model takes the image at its next power-up.
    if (VACom) VACom->Close();
    TranslatedMessageDlg(Form2 ? Form2->lblRemovePowerToReset->Caption() : QString(), mtInformation, mbOK);
    plat::Terminate();
  }
  // The opener hides the form for the restart wait.
  return true;
}
