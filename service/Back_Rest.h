#pragma once
// The transfer form "Transferring data": the flash download and the EEPROM
// restore of a qzm file, and the progress display of the RFP code load.
#include "device/flows/Comm_service.h"
#include "device/formats/ZelkBinary.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Timer.h"

// Which procedure the transfer form runs once it is shown; the opener sets
// exactly one of them, the procedure clears it as it starts.
extern bool RestoreMode;
extern bool FlashMode;

class TForm7 : public TForm {
  Q_OBJECT
 public:
  TForm7();

  TGauge* Gauge1;
  TLabel* Label1;  // top line, larger font
  TLabel* Label3;  // middle line
  TLabel* Label2;  // bottom line
  TTimer* Timer1;  // the form's pauses
  QString OpenDialog1DefaultExt;

  TLabel* FlashLabel1;
  TLabel* Restorelabel1;
  TLabel* TotalNo;
  TLabel* PacketNo;
  TLabel* PacketOf;
  TLabel* FlashCancelled1;
  TLabel* FlashCancelled2;
  TLabel* FlashCancelled3;
  TLabel* Usercancelled;
  TLabel* lblRestoreRefused;
  // A transfer the ZOLT stopped answering: the record ("%1 of %2") and what
  // that leaves on the ZOLT.
  TLabel* lblRecordNotAnswered;
  TLabel* lblFlashIncomplete;
  TLabel* lblEepromIncomplete;

  // Runs the procedure of the mode set (nothing when none is set or one is
  // already running) from empty lines and an empty gauge; the form closes
  // when the procedure leaves nothing to wait for.
  void Run();
  void Timer1Timer();
  bool Running() const { return FRunning; }

  // The progress lines, also for the RFP code load, which shows its own
  // texts: the title and the file, "<Total> <Count>" below them and the
  // gauge empty; then "<Packet> n <Of> Count" and the gauge at n.
  void ShowFileStart(const QString& Title, const QString& FileName, const QString& Total, int Count);
  void ShowPacket(const QString& Packet, const QString& Of, int N, int Count);
  // A transfer whose blocks were not taken, and the stop on the form's lines:
  // a lost port gives the lost-connection text and closes the form; no
  // answer names the record (Record of Count) that got none and what it
  // means for the image (What, a sentence); another verdict than ACK or NAK
  // gives "Somethings fishy".
  void ShowTransferStopped(TRawTransferResult Result, int Record = 0, int Count = 0, const QString& What = {});
  // "Procedure cancelled" and "Due to internal error" on the form's lines.
  void ShowStopped();

 protected:
  void FormShow() override;
  void closeEvent(QCloseEvent* e) override;

 private:
  // The procedures; true while the form has more to show (the controller's
  // restart or the program's end follows), false when it is done.
  bool FlashDownload();
  bool EepromRestore();
  void ClearProgress();  // empty lines, empty gauge
  // Runs the open dialog and reads and checks the chosen file; false (with
  // the reason shown) when the user cancelled or the file is refused.
  bool ChooseFile(QString& FileName, TQzmFile& File);
  // The packet loop; false when the transfer stopped (the stop is shown).
  bool SendRecords(const TQzmFile& File, bool Flash);
  void Pause(int Ms);

  bool FRunning = false;
  bool FClosable = true;
  bool FRestoreHasRun = false;
  TRawTransferResult FLastStop = TRawTransferResult::Acked;
};

extern TForm7* Form7;
