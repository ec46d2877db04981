#pragma once
// The command-mode window "Commandmode": a terminal for the controller's
// text command mode on the master or the slave, the way back to the framed
// protocol (Default mode), and the flash download that the controller asks
// for from command mode.
#include <QString>

#include "device/link/Comm_unit.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Timer.h"

class TSio : public TForm {
  Q_OBJECT
 public:
  TSio();

  TLabel* Label3;
  TLabel* Label4;
  TLabel* Label7;  // which controller the terminal talks to
  TButton* Button5;
  TButton* Button1;
  TMemo* Memo1;
  TEdit* Edit1;
  TButton* Button8;
  TButton* Button9;
  TButton* Button2;
  TLabel* Label1;
  TLabel* Label2;
  TTimer* Timer1;  // started by the receive engine: the automatic flash download
  TTimer* Timer2;  // the window's pauses

  TLabel* Restart;
  TLabel* MasterMode;
  TLabel* FileError;
  TLabel* Master;
  TLabel* Slave;
  TLabel* NoDefaultAnswer;
  TLabel* FlashStopped;

  // The command line takes at most what SendLine sends with its CR.
  static constexpr int CommandLineLength = 254;

  void Button5Click();
  void Button1Click();
  void Button8Click();
  void Edit1KeyPress(QChar& Key);
  void Button2Click();
  void Button9Click();
  void Timer1Timer();
  void Timer2Timer();

  // The controller asked for the automatic flash download: Timer1 starts,
  // unless a download is pending or running already.
  void ArmFlashDownload();
  bool FlashDownloadArmed() const { return FFlashArmed; }
  // The connect found the controller in command mode: the window offers only
  // its way into the terminal, at the connect's size.
  void ShowForProbe();

 protected:
  void FormShow() override;
  void FormClose(TCloseAction& Action) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void OpenTerminal(bool ToSlave);
  void SetTerminalVisible(bool On);
  void ResizeCentred(int Width, int Height);
  // Clears SioWaitElapsed, starts Timer2 and pumps until it is set.
  void Pause();

  bool FFlashArmed = false;
  bool FShownByConnect = false;
};

extern TSio* Sio;

// SioWaitElapsed: set by Timer2's tick, cleared by the window's pauses.
extern bool SioWaitElapsed;

// Adds one piece of command-mode text to Lines: appended to the last line
// when the previous piece left its line open (CmdLineOpen), otherwise a new
// line; a closed empty piece adds nothing.
void AppendCommandPiece(TMemoLines& Lines, const QString& Line);

// The terminal's line handler (OnCmdLine while the terminal is open).
void AppendTerminalText(const QString& Line);
