#pragma once
// The Preferences form: the service window. The shell (service/GUI2.cpp)
// makes the pages, the pause timer and the message labels the pages share;
// each page with controls is built in a file of its own.
#include <QString>
#include <QPointer>
#include <QStringList>
#include <vector>
#include <array>
#include <QDateTime>
#include <functional>

#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/ListGrid.h"
#include "platform/Timer.h"

enum class TDiagnostic;
enum class TEepromUnit;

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
  // Adds the hidden texts of the later pages that no page has made
  // (service/GUI2_Texts.cpp).
  void FormCreate() override;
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

  // ---- System Statistics page (service/GUI2_SystemStatistics.cpp) ----
  TGroupBox* GroupBox3 = nullptr;  // Diagnostics Setup:
  TLabel *Label21 = nullptr, *Label22 = nullptr, *Label23 = nullptr, *Label24 = nullptr;
  TEdit* Edit1 = nullptr;          // duration in hours
  TComboBox* ComboBox1 = nullptr;  // ZOLT, PC
  TComboBox* ComboBox2 = nullptr;  // Traffic Log, Trace Log, Both
  TButton* Button9 = nullptr;      // Start Log
  TButton* Button10 = nullptr;     // Stop Log
  TGroupBox* GroupBox4 = nullptr;  // Diagnostics Retrieval:
  TListGrid *StringGrid1 = nullptr, *StringGrid2 = nullptr, *StringGrid3 = nullptr;
  TButton *Button11 = nullptr, *Button12 = nullptr, *Button13 = nullptr, *Button14 = nullptr, *Button16 = nullptr,
          *Button19 = nullptr, *Button20 = nullptr, *Button21 = nullptr, *Button22 = nullptr, *Button34 = nullptr;
  TLabel *Form2Text19 = nullptr, *Form2Text20 = nullptr, *form2Text21 = nullptr, *Form2Text22 = nullptr,
         *Form2Text23 = nullptr, *Form2text24 = nullptr, *Form2Text25 = nullptr, *Form2Text26 = nullptr,
         *Form2Text27 = nullptr, *Form2Text28 = nullptr, *Form2Text29 = nullptr, *Form2Text30 = nullptr,
         *Form2Text31 = nullptr, *Form2Text32 = nullptr, *Form2text33 = nullptr, *Form2Text34 = nullptr,
         *Form2Text35 = nullptr, *Form2text36 = nullptr, *Form2Text37 = nullptr, *Form2Text38 = nullptr,
         *Form2Text39 = nullptr, *Form2Text40 = nullptr, *Form2Text41 = nullptr, *Form2Text42 = nullptr,
         *Form2Text43 = nullptr, *Form2Text63 = nullptr, *Form2Text64 = nullptr, *Form2Text65 = nullptr,
         *Form2Text72 = nullptr, *Form2Text73 = nullptr, *Form2Text74 = nullptr, *Form2Text75 = nullptr,
         *Form2Text76 = nullptr, *Form2Text77 = nullptr, *Form2Text78 = nullptr, *Form2Text79 = nullptr,
         *Form2Text80 = nullptr, *Form2Text97 = nullptr;
  TLabel* lblDownloadIncomplete = nullptr;
  // Which log the grids hold, and Button22's caption right after it was shown.
  bool PPLogShown = false, RfpLogShown = false, TraceLogShown = false;
  QString SlaveButtonCaption;
  void Button9Click();
  void Button10Click();
  void Button11Click();
  void Button14Click();
  void Button12Click();
  void Button13Click();
  void Button16Click();
  void Button19Click();
  void Button20Click();
  void Button21Click();
  void Button22Click();
  void Button34Click();
  // ---- end of the System Statistics page ----

  // ---- Call Statistic page (service/GUI2_CallStatistic.cpp) ----
  TComboBox* ComboBox3 = nullptr;
  TButton* Button15 = nullptr;  // Get Statistic
  TButton* Button17 = nullptr;  // Reset Statistics
  TButton* Button18 = nullptr;  // Save Statistic to File
  TStringGrid* Stat_grid = nullptr;
  TLabel *Form2Text44 = nullptr, *Form2Text45 = nullptr, *Form2Text46 = nullptr, *Form2Text47 = nullptr,
         *Form2Text48 = nullptr, *Form2Text49 = nullptr, *Form2Text50 = nullptr, *Form2Text51 = nullptr,
         *Form2Text52 = nullptr, *Form2Text53 = nullptr, *Form2Text54 = nullptr, *Form2Text56 = nullptr,
         *Form2text57 = nullptr, *Form2Text58 = nullptr, *Form2Text59 = nullptr, *Form2Text60 = nullptr,
         *Form2Text61 = nullptr, *Form2Text62 = nullptr, *Form2Text66 = nullptr, *Form2Text67 = nullptr,
         *Form2Text68 = nullptr, *Form2Text69 = nullptr, *Form2Text70 = nullptr, *Form2Text71 = nullptr,
         *lblNoStatisticRecord = nullptr;  // the controller sent no section it could be shown from
  TLabel *lblStreamLogTitle = nullptr, *lblDownloadLogTitle = nullptr, *lblOpenLogTitle = nullptr,
         *lblExportLogTitle = nullptr, *lblSaveStatisticTitle = nullptr;  // file dialog titles
  void Button15Click();
  void Button17Click();
  void Button18Click();
  // ---- end of the Call Statistic page ----

  // ---- Diagnostic page (service/GUI2_Diagnostic.cpp) ----
  TButton* Button23 = nullptr;  // RFP Diagnostic [0-15]
  TButton* Button24 = nullptr;  // RFP Diagnostic [16-31]
  TButton* Button25 = nullptr;  // RFP PCS Version
  TLabel* lblNoCommandMode = nullptr;
  void Button23Click();
  void Button24Click();
  void Button25Click();
  // ---- end of the Diagnostic page ----

  // ---- Link Setup page (service/GUI2_LinkSetup.cpp) ----
  TMemo* Memo1 = nullptr;
  TLabel *Label26 = nullptr, *Label27 = nullptr, *Label28 = nullptr;
  TButton* Button26 = nullptr;  // OK
  TButton* Button27 = nullptr;  // Assign as link system
  void Button26Click();
  void Button27Click();
  // ---- end of the Link Setup page ----

  // ---- EEPROM clears on Advanced Options (service/GUI2_EepromClear.cpp) ----
  TLabel *Form2Text89 = nullptr, *Form2Text90 = nullptr, *Form2Text91 = nullptr;
  TLabel* lblEraseCodeMissing = nullptr;
  TLabel* lblNoAnswerClearStopped = nullptr;
  void Button28Click();
  void Button29Click();
  // The controller restarts: the main window's Welcome page comes back, this
  // form closes and the main window shows.
  void ReturnToWelcomePage();
  // In modem mode (where no carrier change follows the restart) the System
  // Message window tells that the restart is awaited.
  void ShowAwaitingRestart();
  // ---- end of the EEPROM clears ----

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

  // ---- Clip from Pbx Decode Setup page (service/GUI2_Clip.cpp) ----
  // The edit's colour tells the last action's outcome: white while typing,
  // green done, red no reply, yellow not a hexadecimal number.
  TEdit* edtClip = nullptr;
  TButton* btnReadClip = nullptr;
  TButton* btnWriteClip = nullptr;
  void btnReadClipClick();
  void btnWriteClipClick();
  void edtClipKeyDown();
  // ---- end of the Clip from Pbx Decode Setup page ----

  // ---- Frequency Hopping (2G4) page (service/GUI2_FreqHop.cpp) ----
  TStringGrid* sgFreqHop = nullptr;
  TButton* btnReadFreqHop = nullptr;  // Read All
  TPopupMenu* PopupMenuFreqHop = nullptr;  // Tag: the RFP of the row clicked
  TMenuItem *miMode0 = nullptr, *miMode2 = nullptr, *miMode3 = nullptr, *miMode4 = nullptr, *miMode5 = nullptr;
  TLabel *lblMode0 = nullptr, *lblMode2 = nullptr, *lblMode3 = nullptr, *lblMode4 = nullptr, *lblMode5 = nullptr,
         *lblModeQ = nullptr, *lblHex = nullptr;
  TLabel *lblSettingMode0 = nullptr, *lblSettingMode2 = nullptr, *lblSettingMode3 = nullptr,
         *lblSettingMode4 = nullptr, *lblSettingMode5 = nullptr;
  TLabel *lblNoContactToTheRfp = nullptr, *lblErrorWhileReadingData = nullptr, *lblErrorSendingEvent = nullptr,
         *lblAware1 = nullptr, *lblAware2 = nullptr, *lblRfp = nullptr, *lblValue = nullptr;
  // The highest RFP number of the system: 31 with a slave controller, else 15.
  static int LastRfp();
  void tsFreqHopShow();
  void btnReadFreqHopClick();
  void sgFreqHopMouseDown(Qt::MouseButton Button, int X, int Y);
  // The menu's mode M (0, 2 to 5) chosen for the RFP in its Tag.
  void miModeClick(int M);
  void miMode0Click() { miModeClick(0); }
  void miMode2Click() { miModeClick(2); }
  void miMode3Click() { miModeClick(3); }
  void miMode4Click() { miModeClick(4); }
  void miMode5Click() { miModeClick(5); }
  // The text the grid shows for RFP R's frequency hopping mode.
  QString ReadFreqHopMode(int R);
  // Writes mode M to RFP R; the text to show (the mode read back when done).
  QString WriteFreqHopMode(int R, int M);
  // True when the user agrees to a mode that is not the factory setting.
  bool ConfirmNonFactoryMode();
  // ---- end of the Frequency Hopping (2G4) page ----

  // ---- RFP Management page (service/GUI2_RfpManagement.cpp) ----
  TGroupBox* gbRfpCard = nullptr;
  TButton* btnReadCard = nullptr;
  TButton* btnWriteCard = nullptr;
  TRadioGroup* rgCardMode = nullptr;
  TMemo* memCard = nullptr;
  TGroupBox* gbRfpSingle = nullptr;
  TSpinEdit* seRfpNumber = nullptr;
  TButton* btnReadRfp = nullptr;
  TButton* btnWriteRfp = nullptr;
  TRadioGroup* rgRfpMode = nullptr;
  TButton* btnRfpManagementRestartSystem = nullptr;
  TLabel *lblReadError = nullptr, *lblWriteError = nullptr, *lblModeNotSelected = nullptr;
  // Memo line texts (with their leading ": ").
  TLabel *lblEvenSlots = nullptr, *lblOddSlots = nullptr, *lblRfpDataInvalid = nullptr,
         *lblConfirmFromDifferentRfp = nullptr, *lbl_NoContactToTheRfp = nullptr,
         *lblErrorDoingReadingOfData = nullptr, *lblErrorUnknown = nullptr, *lblNoReplyFromCard = nullptr,
         *lblValueWrittenToRfp = nullptr;
  // Message box texts.
  TLabel *lblRfpDataInvalid_ = nullptr, *lblNoReplyFromCard_ = nullptr, *lblErrorUnknown_ = nullptr,
         *lblConfirmFromDifferentRfp_ = nullptr, *lblNoContactToTheRfp_ = nullptr,
         *lblErrorDoingReadingOfData_ = nullptr, *lblValueWrittenToRfp_ = nullptr;
  void tsRfpManShow();
  void btnReadCardClick();
  void btnWriteCardClick();
  void btnReadRfpClick();
  void btnWriteRfpClick();
  // ---- end of the RFP Management page ----

  // ---- Date and Time group of the Advanced Options page (service/GUI2_DateTime.cpp) ----
  TGroupBox* gbDateTime = nullptr;
  TButton* btnReadDateTime = nullptr;
  TButton* btnWriteDateTime = nullptr;
  TDateTimePicker* dtpDate = nullptr;
  TDateTimePicker* dtpTime = nullptr;
  // The PC's clock (the year of a date read from the controller comes from it).
  std::function<QDateTime()> PcClock = [] { return QDateTime::currentDateTime(); };
  // Shown on an ISDN/VoIP system only, with the PC's date and time.
  void ShowDateTimeGroup();
  void btnReadDateTimeClick();
  void btnWriteDateTimeClick();
  // ---- end of the Date and Time group ----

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
  void BuildSystemStatisticsPage();
  // System Statistics page: the grid shown in the retrieval area, and the
  // downloads' shared flow.
  void ShowLogGrid(TListGrid* Grid);
  void DownloadLog(int Kind);
  void SetLogPageEnabled(bool On);
  void BuildDiagnosticPage();
  void RunDiagnostic(TDiagnostic Which);
  void BuildLinkSetupPage();
  void BuildEepromClear();
  void ClearEepromOf(TEepromUnit Unit);
  void BuildTransferButtons();
  void BuildClipPage();
  void BuildFreqHopPage();
  void BuildRfpManagementPage();
  void BuildDateTimeGroup();
};

extern TForm2* Form2;

// The command-mode line handler of the service functions: the controller's
// text goes into the diagnostic window's memo. A line left open by the last
// piece is continued; an empty piece starts no line.
// (service/GUI2_Diagnostic.cpp)
void AppendDiagnosticText(const QString& Line);

// An open or save dialog over all files that asks before overwriting (the
// Preferences form's log and statistics files).
// (service/GUI2_SystemStatistics.cpp)
plat::FileDialogRequest AllFilesDialog(bool Save, const QString& Title);
