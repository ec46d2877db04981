#pragma once
// The main administration window: its pages, menus, the connect loop run on
// entering the Welcome page, the status-message level and log, the close
// sequence and the reconnect after a controller restart.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "device/api/NicCardStatus.h"
#include "device/flows/NicUserFlows.h"
#include "device/formats/QdvDatabase.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Timer.h"

class QShortcut;
class TIWUCard;


class TForm1 : public TForm {
  Q_OBJECT
 public:
  TForm1();

  // ---- Timers ----
  // One-shot wait: whoever arms Timer1 clears WaitTimedOut and sets the interval.
  TTimer* Timer1;
  bool WaitTimedOut = false;
  void Timer1Timer();
  // Reconnects after a controller restart.
  TTimer* Restarttimer;
  void RestarttimerTimer();
  // Ends the process 12 s after the close sequence began.
  TTimer* KillApplicationTimer;
  void KillApplicationTimerTimer();

  // ---- Menu ----
  TMainMenu* Menu;
  TMenuItem *File1, *QDVFunctions1, *OPen1, *Save1, *SaveAs1, *Registration1, *Open2, *Save2, *SaveAs2,
      *ReloadIWU1, *UseronLocalNo1, *GetuserwithLID1, *Exit1;
  TMenuItem *Options, *Preferences1, *UploadBackup1, *Phone1, *Debug1, *ImpedanceSetup1;
  TMenuItem *StatusMessageLevel1, *StatusMessageLevel01, *StatusMessageLevel11, *StatusMessageLevel21,
      *StatusMessageLevel31, *ViewCurrentStatusLevel1;
  TMenuItem *Help1, *QuickReference1, *Language1, *about1;
  // Ctrl+Shift+F12 runs the Commandmode item, which is never visible.
  QShortcut* CommandModeShortCut;

  // ---- Pages, in design order ----
  TPageControl* PageControl1;
  TTabSheet* QDV;
  TTabSheet* Status;
  TTabSheet* Registration;
  // The ISDN / VoIP Registration page (tab hidden at design) with its user grid;
  // the grid's Tag 0 makes the page set itself up again when next shown.
  TTabSheet* TabSheet3;
  TTabSheet* ZOLT;
  // The Welcome page.
  TTabSheet* TabSheet1;
  // The Status Message page (tab hidden at design).
  TTabSheet* TabSheet2;

  // QDV page.
  TComboBox* AlertCombo;
  // Registration page.
  TStringGrid* Usergrid;
  TComboBox* IWUCombo;
  TComboBox* CHCombo;
  TComboBox* mIWUCombo;
  TComboBox* mCHCombo;
  TButton* Button1;  // "Save IWU Data"
  // ---- ISDN / VoIP Registration page (mainwin/GUI_Isdn.cpp) ----
  TStringGrid* ISDNUserGrid;
  // The field labels, whose captions are the grid's headings.
  TLabel *Label52, *Label53, *Label55, *Label56, *lblPPID, *lblSlot, *lblPartNo, *lblPCS;
  TLabel *lblNumberOfAllowedUsersText, *lblNumberOfAllowedUsersNumber, *lblReadAllUsers, *lblCheckProgress;
  TGroupBox* GroupBox17;  // " Current User Data "
  TGroupBox* gbGetUser;   // " Get User "
  TEdit *NICSerialTxt, *NICACTxt, *NICLocalNoTxt, *NICStdByTxt, *edtPPID, *edtPartNo, *edtPCS, *Edit7;
  TComboBox* cbMasterSlave;  // the slot: item index x 8
  TComboBox* ComboBox5;      // "Local No", "Index", "IPEI"
  TButton* Button17;  // "Create"
  TButton* Button19;  // "Edit"
  TButton* Button16;  // "Delete"
  TButton* Button18;  // "Get User"
  TButton *GetUserBtn, *btnCreateAllUsers, *btnDeleteAllUsers, *btnStop;
  TLabel *Form1Label41, *Form1Label42, *Form1Label43, *Form1Label44, *Form1Label45, *Form1Label46, *Form1Label50,
      *Form1Label51, *Form1Label52, *Form1Label53, *lblSoloMaster, *lblMaster, *lblSlave, *lblReadingFromZolt,
      *lblCheckingPosition, *lblAllUsers, *Form1IDType, *lblDisconnectRfps, *lblClean1, *lblClean2, *lblClean3,
      *lblClean4, *lblClean5, *lblClean6, *lblNicUnanswered, *lblNicDeleteFailed, *lblNicNoUsersAllowed,
      *lblNicCheckNoAnswer, *lblNicSlavePartMissing, *lblNicTextSeparator, *lblNicNoAnswer, *lblNicNotChanged, *lblNicCreateAllStopped,
      *lblNicNoLocalNo, *lblNicCreateNoLocalNo;
  // The row last chosen or processed; NicSel is what the edit request
  // compares with and updates.
  QString SelSerial, SelPpid, SelSlot, SelPartNo, SelPcs;
  TNicSelection NicSel;
  bool StopRequested = false;
  // FMasterUsers + FSlaveUsers.
  int AllowedNicUsers() const;
  // "Edit" is offered only for the user whose serial number is on show.
  void UpdateNicEditButton();
  void TabSheet3Show();
  void GetUserBtnClick();
  void Button18Click();
  void Edit7KeyPress(QChar& Key);
  void ISDNUserGridSelectCell(int Col, int Row);
  void Button17Click();
  void Button19Click();
  void btnCreateAllUsersClick();
  void btnDeleteAllUsersClick();
  void btnStopClick() { StopRequested = true; }
  // A press at X, Y (grid pixels): on a heading of columns 1-8 it sorts the rows.
  void ISDNUserGridMouseDown(int X, int Y);
  // The grid's user rows, columns 1-8, and setting them back.
  std::vector<TNicUserRow> NicRows() const;
  void SetNicRow(int Row, const TNicUserRow& Cells);
  // Rows := Users + 1, each user row numbered and empty.
  void ClearNicRows(int Users);
  // Everything but STOP off during a loop over the card's positions (Read
  // All keeps its own button in sight), and back.
  void SetNicLoopRunning(bool Running, bool ReadAll = false);
  // ---- end of the ISDN / VoIP page ----
  // ---- User backup files (mainwin/GUI_Backup.cpp) ----
  plat::FileDialogRequest System_Restore, System_Backup;
  TLabel *Form1Qdv24, *Form1Qdv26, *Form1Qdv28, *Form1Qdv29, *Form1Qdv30, *lblRestartBrimette, *lblBackupNotAFile,
      *lblRestoreQuestion, *lblBackupIncomplete, *lblRestoreFailures,
      *lblRestoreCardsSkipped, *lblBackupReadFailed, *lblFileNoText, *lblRestartNowQuestion;
  void Open2Click();
  void Save2Click();
  void SaveAs2Click();
  // ---- end of the user backup files ----
  // ZOLT Setup page: the IWU card list and the value lists of the card settings.
  TComboBox* ZOLTIWUCombo;
  TComboBox* RingingMode;
  TRadioGroup* RadioGroup1;  // Dial Mode
  TRadioGroup* RadioGroup2;  // Recall Mode
  TComboBox *DTMFCombo, *PulseCombo, *LoopCombo, *EarthCombo, *RingingFreqCombo, *DialtoneCombo,
      *PauseTimeCombo, *SuppressionCombo;
  // ---- Registration page (mainwin/GUI_Registration.cpp) ----
  TGroupBox* GroupBox2;  // "Current User Data"
  TEdit *SerialTxt, *ACTxt, *UserTxt, *LocalTxt, *StandTxt, *PresentTxt;
  TButton* EditBtn;
  TButton* DelBtn;
  TButton* MoveBtn;
  // Label33 to Label40: the LID of each grid row for the card on show.
  std::array<TLabel*, 8> LidLabels{};
  TLabel *Form1Text11, *Form1UsrText1, *Form1UsrText2, *Form1UsrText3, *Form1UsrText4, *Form1UsrText5,
      *Form1UsrText6, *Form1UsrText7, *Form1UsrText8, *Form1UsrText9, *Form1UsrText10, *Form1UsrText11,
      *Form1UsrText12, *Form1UsrText13, *lblSerialNumberNotValid, *lblUserTextSeparator,
      *lblUserNotWrittenBack, *lblMoveUserQuestion;
  // Reads the card's lines unless they are loaded, then shows them.
  void ShowIwuUsers(int Card);
  // Copies a grid row into the user fields and sets the buttons' states.
  void ShowUserRow(int Row);
  // Shows a user transaction's outcome; 0 shows the card and row again.
  void ReportUserResult(int Code, int Card, int Row);
  void RegistrationShow();
  void RegistrationEnter();
  void RegistrationExit();
  void IWUComboChange();
  void CHComboChange();
  void UsergridClick();
  void EditBtnClick();
  void DelBtnClick();
  void MoveBtnClick();
  void ReloadIWU1Click();
  void UseronLocalNo1Click();
  void GetuserwithLID1Click();
  // File > Reload IWU, User on Local No. and Get user with LID: offered only
  // while the Registration page is in use.
  void ShowUserSearchItems(bool Visible);
  // ---- end of the Registration page ----

  // ---- QDV page (mainwin/GUI_Qdv.cpp) ----
  TRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton4;
  TComboBox *ComboBox1, *ComboBox4, *ComboBox2, *ComboBox3;
  TEdit *Edit1, *Edit2, *Edit3, *Edit6;
  TMemo* Memo3;
  TCheckBox *CheckBox1, *CheckBox2;
  TButton *Button4, *Button5, *Button6, *Button7, *Button8, *Button9, *Button13, *Button14;
  TListBox *ListBox1, *ListBox4, *ListBox6;
  TGroupBox *GroupBox8, *GroupBox9;
  plat::FileDialogRequest Open_QDV_Db, Save_QDV_DB;
  TLabel *Fomr1Qdv1, *Form1Qdv2, *Form1Qdv7, *Form1Qdv11, *Form1Qdv12, *Form1Qdv13, *Form1Qdv18, *Form1Qdv19,
      *Form1Qdv20, *Form1Qdv21, *Form1Qdv22, *Form1Qdv23, *Form1Qdv31, *lblQdvNameNotAllowed, *lblQdvLine1TooLong,
      *lblQdvGroupFull, *lblQdvGroupCut, *lblQdvTextTooLong, *lblQdvBadLocalNo, *lblQdvBadAlarmType, *lblQdvSaveFailed,
      *lblQdvReadFailed;
  // The database entries of the short list (file order) and the long list
  // (name order), and the groups (name order); the lists show them in order.
  std::vector<TQdv_Data> QdvShort, QdvLong;
  std::vector<TQdv_Group> QdvGroups;
  void QDVEnter();
  void QDVExit();
  void RadioButton1Click();
  void RadioButton2Click();
  void RecipientModeClick();
  void ComboBox1Change();
  void ComboBox4Change();
  void AlertComboChange();
  void Button7Click();
  void Button9Click();
  void Button8Click();
  void Button13Click();
  void Button14Click();
  void ComboBox3Change();
  void Button5Click();
  void Button6Click();
  void OPen1Click();
  void Save1Click();
  void SaveAs1Click();
  void Button4Click();
  // ---- end of the QDV page ----

  // ---- QDV Status page (mainwin/GUI_QdvStatus.cpp) ----
  TMemo* Memo1;        // the QDV status log
  TListBox* ListBox5;  // one line per call or message in transit, holding its id
  TEdit* Edit4;        // the local number that Remove releases
  TButton *Button10, *Button15;
  TLabel *Form1Qdv14, *Form1Qdv15, *lblQdvQueueFull, *lblQdvCallNotAccepted;
  // Shows the QDV Status list (device/link/Comm_qdv.h) again, keeping the chosen line.
  void ShowQdvStatusList();
  void ListBox5Click();
  void Button10Click();
  void Button15Click();
  // ---- end of the QDV Status page ----
  // ---- ZOLT Setup page (mainwin/GUI_Setup.cpp) ----
  TGroupBox* GroupBox6;  // "Individual IWU Card Setup": the card list and the card's controls
  TGroupBox* ZOLT_Global;
  TEdit* ExchcodeTxt;
  TEdit *DddTxt, *Dmmtxt, *Thhtxt, *TmmTxt;
  TButton* Button3;  // "Set Date/time"
  TGroupBox* GroupBox7;
  TLabel* Label25;
  TButton* Button2;  // "Cancel Edits"
  TLabel *Form1Iwu1, *Form1Iwu2, *Form1Iwu3, *Form1Iwu4, *Form1Iwu5, *Form1Iwu6, *Form1Iwu7, *Form1Iwu8,
      *Form1Iwu9, *Form1Iwu10, *Form1Iwu11, *Form1Iwu12, *Form1Iwu13, *Form1Iwu14, *Form1Iwu15,
      *Form1Iwu16, *Form1Iwu17, *Form1Iwu18, *Form1Iwu19, *Form1Text12, *lblCardNotConfigurated,
      *lblSettingsLoaded, *lblRingerDelayNoAnswer, *lblDefaultModeNoAnswer;
  // The smaller model's ring delay, written through the text command mode.
  TGroupBox* gbRingerDelay;
  TSpinEdit* SpinEditRingerDelay;  // ms, 0-5100 in steps of 20
  TButton* btnWriteRingerDelay;
  // Reads the card's versions when needed, gives an unconfigured card its
  // defaults and shows the card's settings.
  void ShowIwuCardSettings(int Card);
  void ZOLTShow();
  void ZOLTEnter();
  void ZOLTIWUComboChange();
  void Button1Click();
  void Button2Click();
  void RingingModeChange();
  void ExchcodeTxtExit();
  void Button3Click();
  void btnWriteRingerDelayClick();
  // ---- end of the ZOLT Setup page ----
  // Welcome page: the connect's log lines and progress.
  TLabel* Label29;
  TListBox* ListBox3;
  TProgressBar* ProgressBar1;
  // Status Message page: the controller's status lines.
  TMemo* Memo2;
  TEdit* Edit5;
  TButton* Button11;               // Seek
  TButton* btnSaveStatusMessages;  // Save Status Messages to File
  TButton* Button12;               // Clear Status message list
  plat::FileDialogRequest SaveDialogStatusMessages;

  // The card status the device layer keeps.
  TNicCardStatus& FNicCardStatus = NicCardStatus;
  // Stores one part of a card status reply (the frame from its sequence byte
  // on, Len bytes): the solo or master part, or the slave part.
  void StoreNicCardStatus(const std::uint8_t* Data, int Len);

  // ---- Handlers ----
  // Runs once when the program block has created the window (the windows it
  // sizes exist by then): the large-font adjustment.
  void FormCreate() override { AfterConstruction(); }
  void AfterConstruction();
  void FormShow() override;
  void FormClose(TCloseAction& action) override;
  // Gives the Welcome page the focus: the connect loop runs within the call.
  void FocusWelcomePage();
  // The connect loop (entering the Welcome page). Does nothing while it runs.
  void TabSheet1Enter();
  bool ConnectLoopRunning() const { return FInConnectLoop; }
  void PageControl1Changing(bool& allow);
  void PageControl1Change();
  void Preferences1Click();
  void UploadBackup1Click();
  void Phone1Click();
  void Debug1Click();
  void ImpedanceSetup1Click();
  void StatusMessageLevelClick(int Level);
  // After the controller took status message level Level: the Status
  // Message page's tab shown for a level above 0, and the level confirmed.
  void ShowStatusLevelSet(int Level);
  void StatusMessageLevel01Click() { StatusMessageLevelClick(0); }
  void StatusMessageLevel11Click() { StatusMessageLevelClick(1); }
  void StatusMessageLevel21Click() { StatusMessageLevelClick(2); }
  void StatusMessageLevel31Click() { StatusMessageLevelClick(3); }
  void ViewCurrentStatusLevel1Click();
  void QuickReference1Click();
  void Language1Click();
  void about1Click();
  void Exit1Click();
  void Button11Click();
  void Button12Click();
  void btnSaveStatusMessagesClick();

  // The working pages and menus are usable only while a device model exists:
  // off while the model is gone (a controller restart), on after a connect.
  void SetWorkingState(bool On);
  bool WorkingState() const { return FWorking; }
  // The controller restarted and the device model was released.
  void DeviceModelGone() { SetWorkingState(false); }

  // ---- Message texts ----
  TLabel *Form1Qdv3, *Form1Qdv4, *Form1Qdv5, *Form1Qdv6, *Form1Qdv8, *Form1Qdv9, *Form1Qdv10, *Form1Qdv16,
      *Form1Qdv17;
  TLabel *Form1Iwu20, *Form1Iwu21, *Form1UsrText14, *Form1UsrText15;
  TLabel *Form1text1, *Form1Text2, *Form1Text3, *Form1Text4, *Form1Text5, *Form1text6, *Form1Text7,
      *Form1Text8, *Form1Text9, *Form1Text10;
  TLabel* lblLinkTextMissing;
  TLabel* lblPrgdefMissing;
  TLabel* lblPrgdefReadFailed;
  TLabel* lblPrgdefBadCode;
  TLabel* lblNoHelpViewer;
  TLabel* lblAboutMissing;
  TLabel* lblAboutReadFailed;     // AboutText.txt is there and cannot be read
  TLabel* lblLinkTextReadFailed;  // LinkText.txt is there and cannot be read
  TLabel* lblHelpMissing;
  TLabel* lblSaveFailed;
  TLabel* Form1lblError;
  TLabel* Form1lbl_ISDN_IWU_Error_01;
  TLabel* Form1lbl_ISDN_IWU_Error_02;
  TLabel* Form1lbl_ISDN_IWU_Error_04;
  TLabel* Form1lbl_ISDN_IWU_Error_08;
  TLabel* Form1lbl_ISDN_IWU_Error_10;
  TLabel* Form1lbl_ISDN_IWU_Error_20;
  TLabel* Form1lbl_ISDN_IWU_Error_40;
  TLabel* Form1lbl_ISDN_IWU_Error_80;

 private:
  void BuildMenu();
  void BuildPages();
  void BuildLabels();
  void BuildSetupPage();
  void BuildRegistrationPage();
  void BuildIsdnPage();
  void BuildBackupItems();
  void SaveClassicBackup(bool Announce);
  void RestoreClassicBackupFile();
  void SaveNicBackupTo(const QString& Path);
  void OpenNicBackup();
  // The Message window up (main window off), and down again.
  void ShowBackupProgress(bool On);
  QString NicSlotCaption(int Slot) const;
  bool IsNicSlaveCaption(const QString& Cell) const;
  bool CheckNicTexts();
  void ShowNicNoAnswer(const QString& LocalNo);  // a create or edit that the controller left unanswered
  void ShowNicSelection(int Row);
  void BuildQdvStatusPage();
  void BuildQdvPage();
  // QDV page helpers.
  bool FQdvEntered = false;  // the page entry ran since the page was last left
  bool ShortKind() const;
  std::vector<TQdv_Data>& KindList();
  TComboBox* KindCombo() const;
  void ShowKindNames();
  void ShowQdvLists();
  void LoadQdvDb(const QString& Path, bool WithGroups);
  void LoadQdvGroups(const TQdvDbContent& Db);
  void ReadAllUsers(const std::vector<int>& Cards);
  void BuildRecipientList();
  void ShowQdvGroups();
  TQdv_Group* ChosenGroup();
  void WriteQdvDbTo(const QString& Path);
  // Registration page helpers.
  void FillUserGrid(int Card);
  void ShowRegistrationFileItems(bool Visible);
  bool CheckUserTexts();
  void DeleteIsdnUser();
  bool RegistrationAvailable() const;
  QString AskUserSearch(const QString& Prompt);
  bool SelectFoundCard(int Card);
  void SelectUserRow(int Line);
  // ZOLT Setup page helpers.
  TIWUCard* SetupCard(int Card) const;
  void ShowDialSettings(const TIWUCard& C);
  void ShowRecallSettings(const TIWUCard& C);
  // Card is the number in ZOLTIWUCombo; its card is looked up again after the
  // refusal message.
  bool CheckEdition(TComboBox& Combo, const TLabel& Label, int Card, int& Code);
  void SetSetupControlsEnabled(bool On);
  // Writes the defaults to an unconfigured card and stores them in the model
  // when the controller takes them.
  void LoadCardDefaults(int Card);
  void BuildCardGroup();
  void SelectRingingMode(const QString& Value);
  // How the ring-delay exchange in command mode ended.
  struct TRingerDelayOutcome {
    bool Answered = false;     // the controller answered the "Y" line
    bool DefaultMode = false;  // the controller answered the default-mode text
  };
  TRingerDelayOutcome WriteRingerDelay(int Units);
  void ConnectedSetup();
  void FlashLoadSetup();
  void KeepShownPagesOnTheirTabs();
  void ResetDeviceKindStates();
  void ApplyDeviceKind();
  bool FInConnectLoop = false;
  bool FFocusing = false;
  bool FClosing = false;
  bool FWorking = true;
  QString FClearMasterCaption;
};

extern TForm1* Form1;

// The page to activate after a successful connect (none before the first).
extern TTabSheet* FirstPage;
// The translated captions of the Registration page's user button.
extern QString CreateCaption;
extern QString EditCaption;
// The QDV page sends to a group of recipients.
extern bool GroupRecipients;
// The message database of the QDV page: loaded at its first entry or by File > Open.
extern bool QdvDbLoaded;
extern QString QdvDbFileName;
// Ends the process at once, without any clean-up (the kill timer); tests replace it.
extern std::function<void()> EndProcessNow;

// The screen's resolution in pixels per inch (logical); tests set their own
// value (0: the screen's again).
int ScreenPixelsPerInch();
void SetScreenPixelsPerInch(int Ppi);
// The mouse cursor as one global value: hourglass or arrow.
void SetHourglass(bool On);
// The hourglass for its lifetime.
class THourglass {
 public:
  THourglass() { SetHourglass(true); }
  ~THourglass() { SetHourglass(false); }
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;
};
// The number a list box shows (its text read as a whole number); -1 when it
// shows none.
int ComboNumber(const TComboBox& Combo);
// True when every character is one of '0' to '9' (also for an empty text).
bool AllDigits(const QString& Text);
