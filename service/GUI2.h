#pragma once
// The Preferences form: the service window. The shell (service/GUI2.cpp)
// makes the pages, the pause timer and the message labels the pages share;
// each page with controls is built in a file of its own.
#include <QString>
#include <QPointer>
#include <QStringList>
#include <vector>
#include <array>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Timer.h"

class TForm2 : public TForm {
  Q_OBJECT
 public:
  TForm2();

  // ---- Message texts ----
  TLabel* Form2Text1;
  TLabel* Form2Text2;
  TLabel* Form2Text3;
  TLabel* Form2Text4;
  TLabel* Form2Text16;
  TLabel* Form2Text17;
  TLabel *Form2Text5 = nullptr, *Form2Text6 = nullptr, *Form2Text7 = nullptr;
  TLabel *Form2text8 = nullptr, *Form2Text9 = nullptr, *Form2Text10 = nullptr, *Form2Text11 = nullptr,
         *Form2Text12 = nullptr, *Form2text13 = nullptr, *Form2Text14 = nullptr, *Form2Text15 = nullptr;
  TLabel *Form2Text81 = nullptr, *Form2Text82 = nullptr, *Form2Text83 = nullptr, *Form2Text84 = nullptr,
         *Form2Text85 = nullptr, *Form2Text86 = nullptr, *Form2Text87 = nullptr, *Form2Text88 = nullptr;
  TLabel* Form2Text92 = nullptr;
  TLabel* lblNoRestartAfterMeasurement = nullptr;
  TLabel *Form2Text93 = nullptr, *Form2Text94 = nullptr, *Form2Text95 = nullptr, *Form2Text96 = nullptr;

  TLabel* lblRemovePowerToReset;

  // ---- Pause timer ----
  // Set when the form's pause timer has elapsed, and at the end of every wait.
  bool FWaitElapsed = false;
  // The pause timer (5000 ms as designed).
  TTimer* Timer1;
  void Timer1Timer();
  // Pumps messages for Ms. Every wait runs on its own timer and flag: a wait
  // started inside another one lasts its own interval and leaves the outer
  // one's intact.
  void WaitElapsed(int Ms);

  // ---- Form ----
  TButton* Button7;  // Close
  void FormShow() override;
  void FormActivate() override;
  void FormClose(TCloseAction& Action) override;
  void Button7Click();
  // Shows Window so that it takes input while this form is shown modally; it
  // is modeless again once this form has closed.
  void ShowAbove(TForm& Window);
  // The first page whose tab is visible becomes the active one when the form
  // opens; later only when the active page's tab has been hidden.
  void setVisible(bool visible) override;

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
  TRadioButton* RadioButton1 = nullptr;  // Default Codes
  TRadioButton* RadioButton2 = nullptr;  // Optional Codes
  TButton* Button1 = nullptr;            // Set IWU Card to Default settings
  TCheckBox* AllowCheck = nullptr;       // Allow Subscription
  void TabSheet1Show();
  void AllowCheckClick();
  void RadioButton1Click();
  void RadioButton2Click();
  void Button1Click();
  void Button5Click();
  void Button6Click();
  void Button30Click();
  void Button32Click();
  // ---- end of the Advanced Options page ----

  // ---- Base Station Status page (service/GUI2_BaseStation.cpp) ----
  TListBox* RfpList = nullptr;
  TButton* Button8 = nullptr;   // Measure RFP Cable Delay (All)
  TGroupBox* GroupBox5 = nullptr;
  TButton* Button31 = nullptr;  // Measure RFP Cable Delay (Chosen)
  // CheckBoxes[r] is CheckBox(r + 1): RFP r.
  std::array<TCheckBox*, 32> CheckBoxes{};
  void TabSheet3Show();
  // The page's lines for one unit's station status ("link;cdv high;cdv low;"
  // per RFP), its RFPs numbered from First; a slave's link-up lines carry a
  // blank before the value. A trailing partial RFP is left out.
  QStringList StationStatusLines(const QString& S, int First, bool Slave) const;
  void Button8Click();
  void Button31Click();
  // ---- end of the Base Station Status page ----

  // ---- IWU Versions page (service/GUI2_IwuVersions.cpp) ----
  TListBox* IwuCardList = nullptr;
  void TabSheet2Show();
  // ---- end of the IWU Versions page ----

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

  // ---- EEPROM backup, restore and flash download (service/GUI2_Transfer.cpp) ----
  TButton* Button2 = nullptr;  // Backup EEPROM Data to PC
  TLabel* lblStartingBackup = nullptr;
  TLabel* lblDestinationFile = nullptr;
  TLabel* lblBlockOfBlock = nullptr;
  TLabel* lblBlockOf = nullptr;
  TLabel* lblWritingToFile = nullptr;
  TLabel* lblNoReplyFromZolt = nullptr;
  TLabel* lblEEpromSaveError = nullptr;
  TLabel* lblEepromBackupFinished = nullptr;
  void Button2Click();
  void Button3Click();
  void Button4Click();
  // ---- end of the transfer buttons ----

 private:
  std::vector<QPointer<TForm>> FAbove;  // windows ShowAbove made modal
  void BuildAdvancedPage();
  void BuildIwuVersionsPage();
  // Tells the user the default codes written to card C (or the error).
  void WriteDefaultCodes(int C);
  // The user's change of AllowCheck that the controller refused is being undone.
  bool FRevertingAllow = false;
  // Opens the Status Message page's level 3 after a measurement has started.
  void CableDelayStarted();
  // Enables the main window again when no reconnect followed a chosen measurement.
  TTimer* FMeasureLimit = nullptr;
  void BuildBaseStationPage();
  void BuildVersionsPage();
  void BuildCallStatisticPage();
  void BuildDiagnosticPage();
  void BuildLinkSetupPage();
  void BuildTransferButtons();
};

extern TForm2* Form2;

// The command-mode line handler of the service functions: the controller's
// text goes into the diagnostic window's memo. A line left open by the last
// piece is continued; an empty piece starts no line.
// (service/GUI2_Diagnostic.cpp)
void AppendDiagnosticText(const QString& Line);
