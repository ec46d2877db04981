#pragma once
// The Preferences form: the service window. The shell (service/GUI2.cpp)
// makes the pages, the pause timer and the message labels the pages share;
// each page with controls is built in a file of its own.
#include <QString>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Timer.h"

class TForm2 : public TForm {
  Q_OBJECT
 public:
  TForm2();

  // ---- Message texts ----
  TLabel* Form2Text2;
  TLabel* Form2Text3;
  TLabel* Form2Text4;
  TLabel* Form2Text16;
  TLabel* Form2Text17;

  TLabel* lblRemovePowerToReset;

  // ---- Pause timer ----
  // Set when the form's pause timer has elapsed (shared with the transfer form).
  bool FWaitElapsed = false;
  // The pause timer (5000 ms as designed; each wait sets its own interval).
  TTimer* Timer1;
  void Timer1Timer();
  // Pumps messages for one interval of Ms on the pause timer. A wait started
  // inside another one restarts the timer; both end at its tick.
  void WaitElapsed(int Ms);

  // ---- Pages ----
  // Switched by the program definition and by the device kind.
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

  // ---- Advanced Options page (service/GUI2_Advanced.cpp) ----
  TButton* Button3 = nullptr;   // Restore EEPROM Data to ZOLT
  TButton* Button4 = nullptr;   // Transfer Flash Code to ZOLT
  TButton* Button5 = nullptr;   // Change Password
  TButton* Button6 = nullptr;   // Restart System
  TButton* Button28 = nullptr;  // Clear Master EEprom
  TButton* Button29 = nullptr;  // Clear Slave EEprom
  TButton* Button30 = nullptr;  // Block New Calls
  TButton* Button32 = nullptr;  // Allow New Calls
  TGroupBox* GroupBox2 = nullptr;  // Retreive Default IWU Settings
  TComboBox* IWUCardCombo = nullptr;
  // ---- end of the Advanced Options page ----

  // ---- Base Station Status page (service/GUI2_BaseStation.cpp) ----
  TButton* Button31 = nullptr;  // Measure RFP Cable Delay (Chosen)
  // ---- end of the Base Station Status page ----

  // ---- PC/ZOLT Versions page (service/GUI2_Versions.cpp) ----
  // The program version texts and the controller identity.
  TLabel *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr, *Label9 = nullptr, *Label10 = nullptr,
         *Label11 = nullptr, *Label12 = nullptr, *Label13 = nullptr, *Label14 = nullptr, *Label15 = nullptr,
         *Label16 = nullptr, *Label17 = nullptr, *Label18 = nullptr, *Label19 = nullptr, *Label20 = nullptr;
  // ---- end of the PC/ZOLT Versions page ----

  // ---- Call Statistic page (service/GUI2_CallStatistic.cpp) ----
  TComboBox* ComboBox3 = nullptr;
  // ---- end of the Call Statistic page ----

  // ---- Diagnostic page (service/GUI2_Diagnostic.cpp) ----
  TButton* Button24 = nullptr;  // RFP Diagnostic [16-31]
  TButton* Button25 = nullptr;  // RFP PCS Version
  // ---- end of the Diagnostic page ----

  // ---- Link Setup page (service/GUI2_LinkSetup.cpp) ----
  TMemo* Memo1 = nullptr;
  // ---- end of the Link Setup page ----

 private:
  void BuildAdvancedPage();
  void BuildBaseStationPage();
  void BuildVersionsPage();
  void BuildCallStatisticPage();
  void BuildDiagnosticPage();
  void BuildLinkSetupPage();
};

extern TForm2* Form2;

// The command-mode line handler of the service functions: the controller's
// text goes into the diagnostic window's memo. A line left open by the last
// piece is continued; an empty piece starts no line.
// (service/GUI2_Diagnostic.cpp)
void AppendDiagnosticText(const QString& Line);
