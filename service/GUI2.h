#pragma once
#include <QString>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Timer.h"

class TForm2 : public TForm {
  Q_OBJECT
 public:
  TForm2();

  TLabel* Form2Text2;
  TLabel* Form2Text3;
  TLabel* Form2Text4;
  TLabel* Form2Text16;
  TLabel* Form2Text17;

  TLabel* lblRemovePowerToReset;

  // Set when the form's pause timer has elapsed (shared with the transfer form).
  bool FWaitElapsed = false;
  // The pause timer (5000 ms as designed; each wait sets its own interval).
  TTimer* Timer1;
  void Timer1Timer();
  // Pumps messages for one interval of Ms on the pause timer. A wait started
  // inside another one restarts the timer; both end at its tick.
  void WaitElapsed(int Ms);

  // Pages, switched by the program definition and by the device kind.
  TPageControl* PageControl1;
  TTabSheet* TabSheet1;  // Advanced Options
  TTabSheet* TabSheet2;  // IWU Versions
  TTabSheet* TabSheet3;  // Base Station Status
  TTabSheet* TabSheet4;  // PC/ZOLT Versions
  TTabSheet* TabSheet5;  // System Statistics
  TTabSheet* TabSheet6;  // Call Statistic
  TTabSheet* TabSheet7;  // Diagnostic
  TTabSheet* TabSheet8;  // Link Setup
  TTabSheet* tsClipFromPbxDecodeSetup;
  TTabSheet* tsFreqHop;
  TTabSheet* tsRfpMan;

  // Advanced Options.
  TButton* Button3;   // Restore EEPROM Data to ZOLT
  TButton* Button4;   // Transfer Flash Code to ZOLT
  TButton* Button5;   // Change Password
  TButton* Button6;   // Restart System
  TButton* Button28;  // Clear Master EEprom
  TButton* Button29;  // Clear Slave EEprom
  TButton* Button30;  // Block New Calls
  TButton* Button32;  // Allow New Calls
  TGroupBox* GroupBox2;  // Retreive Default IWU Settings
  TComboBox* IWUCardCombo;
  // Diagnostic.
  TButton* Button24;  // RFP Diagnostic [16-31]
  TButton* Button25;  // RFP PCS Version
  // Base Station Status.
  TButton* Button31;  // Measure RFP Cable Delay (Chosen)
  // PC/ZOLT Versions: program version texts and the controller identity.
  TLabel *Label5, *Label6, *Label7, *Label9, *Label10, *Label11, *Label12, *Label13, *Label14, *Label15,
      *Label16, *Label17, *Label18, *Label19, *Label20;
  // Call Statistic.
  TComboBox* ComboBox3;
  // Link Setup.
  TMemo* Memo1;
};

extern TForm2* Form2;

// The command-mode line handler of the service functions: the controller's
// text goes into the diagnostic window's memo. A line left open by the last
// piece is continued; an empty piece starts no line.
void AppendDiagnosticText(const QString& Line);
