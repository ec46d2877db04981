#pragma once
// The welcome window: settings file, splash, start step and the two roads
// (main window on a direct link, the dialler on a modem link).
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "device/link/Comm_unit.h"  // ModemMode
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Timer.h"

class TForm3 : public TForm {
  Q_OBJECT
 public:
  TForm3();

  TImage* Image1;  // splash picture; Tag 1: loaded
  TProgressBar* ProgressBar1;
  TLabel* Label1;
  TLabel* Label3;  // port
  TLabel* Label4;  // mode
  TButton* Button1;
  TTimer* Timer1;  // the start step, once

  void FormShow() override;
  void FormClose(TCloseAction& action) override;
  void Timer1Timer();
  void Button1Click();
  void LoadDialogCaptions();

  // The start step was cut short before its road began (the port could not
  // be opened); the next successful port opening continues it.
  bool RoadPending() const { return FRoadPending; }
  void ContinueRoad();

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  // Makes the windows that the welcome window does not need (once it is on
  // the screen, or when one is first needed) and prepares the main window.
  void CreateOtherWindows();
  void PrepareOtherWindows();
  void LoadSplash();
  void LoadIcon();
  void TakeRoad();
  // Waits until beforeEndMs before the end of the welcome time, when the
  // start step takes the road.
  void WaitWelcomeTime(int beforeEndMs);
  static double MsSince(std::uint32_t tick);  // program milliseconds (the time scale undone)
  void FollowRoad();
  bool FOthersQueued = false;
  bool FShown = false;
  bool FStartStepRan = false;
  bool FRoadPending = false;
  bool FStartWaitsForComSettings = false;  // the start timer came while Com Settings was open
  std::optional<std::uint32_t> FWelcomeFrom;  // the start step's beginning (tick count) while it takes the road
};

extern TForm3* Form3;

// The "Port" and "Mode" values as read from the settings file.
extern QString ComPort;
extern QString ComMode;

// The program's command-line parameters after the program name.
extern QStringList CommandLineParams;

// Applying a language file: the welcome window alone (when it is shown), and
// every other window (in the start step). Installed by the language unit;
// while none is installed nothing is translated.
extern std::function<void(const QString& fileName)> TranslateWelcomeWindow;
extern std::function<void(const QString& fileName)> TranslateOtherWindows;

// Shows the main window and gives its Welcome page the focus, which runs the
// connect loop before this returns.
void ShowMainWindowConnecting();
