/*
 * Builds and runs the program's main window. The constructor creates the timers, the menus, the
 * pages and a set of hidden labels whose captions supply the text of every message, and FormShow
 * fits the page control below the menu bar. Entering the Welcome page starts the connect loop: it
 * disables the window and calls Connect until Connect stops asking for a port change. It then sets
 * the pages up for the connected model, or hangs up a modem and ends the program if the connect
 * failed. Closing writes status level 0 and new-calls state 0 to the device while a kill timer
 * runs. The restart timer reconnects a visible window through the same Welcome page path.
 */
#include "platform/Placement.h"
#include "mainwin/GUI.h"

#include <QCursor>
#include <QScreen>
#include <cmath>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QUrl>
#include <unistd.h>

#include "device/api/Comm_commands.h"
#include "device/flows/Comm_modem.h"
#include "device/link/Comm_unit.h"
#include "platform/DialogsTranslation.h"
#include "device/flows/Func_Layer.h"
#include "device/model/ZOLT_Classes.h"
#include "frame/About.h"
#include "frame/Chg_Password_GUI.h"
#include "frame/Dialer.h"
#include "frame/DialogSupport.h"
#include "frame/Password_GUI.h"
#include "frame/Unit6.h"
#include "frame/STDMesg.h"
#include "frame/Status_Sort.h"
#include "frame/Upstart.h"
#include "frame/language.h"
#include "mainwin/Ph_Book.h"
#include "platform/DesignFont.h"
#include "platform/ListGrid.h"
#include "mainwin/Prgdef.h"
#include "platform/Application.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/FlagGuard.h"
#include "platform/Paths.h"
#include "platform/Pump.h"
#include "service/Back_Rest.h"
#include "service/Debug.h"
#include "service/Diag_Old.h"
#include "service/Iwu_Option.h"
#include "service/GUI2.h"
#include "service/Unit16.h"
#include "service/ZOLT_Com.h"

// Created elsewhere; this file only declares the pointer.
TForm1* Form1 = nullptr;
// The page the window lands on after a connect. ApplyDeviceKind sets it for an ISDN / VoIP system,
// and ConnectedSetup ends the program when it is still null.
TTabSheet* FirstPage = nullptr;
// Filled from the Form1UsrText14 caption at the start of every connect loop, so it follows any
// later change to that label.
QString CreateCaption;
QString EditCaption;
// Reset to false at the start of every connect loop.
bool GroupRecipients = false;
// Called by the kill timer once it runs out. It is a replaceable hook, and an empty one makes the
// kill timer do nothing.
std::function<void()> EndProcessNow = [] { _exit(0); };

namespace {

// The main window's fixed client size, which the constructor sets with setFixedSize.
constexpr int ClientWidth = 658;
constexpr int ClientHeight = 426;
// How long, in ms, Timer1 runs during closing before it sets WaitTimedOut.
constexpr int CloseWaitInterval = 5000;
// In ms. FormClose arms the kill timer with this interval, so the process ends this long after the
// close starts, whatever the device calls are doing.
constexpr int KillInterval = 12000;
// AfterConstruction scales the windows only on screens above this density; 110 ppi itself counts
// as normal.
constexpr int LargeFontPpi = 110;
// For example, a 28-pixel column becomes 35 (35.28) and a 65-pixel one becomes 82 (81.9).
constexpr double LargeFontColumnFactor = 1.26;
// For example, an 18-pixel row becomes 23 (22.86).
constexpr double LargeFontRowFactor = 1.27;

// Products rounded to the nearest whole number, halves to the even one.
int Scaled(int value, double factor) { return static_cast<int>(std::nearbyint(value * factor)); }

// Takes height before width. A window whose minimum and maximum sizes are equal is resized with
// setFixedSize, because a plain resize cannot move past those limits. A null window is skipped, so
// a form that does not exist costs nothing.
void SizeWindow(QWidget* form, int height, int width) {
  if (!form) return;
  if (form->minimumSize() == form->maximumSize())
    form->setFixedSize(width, height);
  else
    form->resize(width, height);
}

// Finds a string grid by its object name. A null form, or a form without a grid of that name,
// gives null, and WidenColumns then does nothing.
TStringGrid* Grid(TForm* form, const char* name) {
  return form ? form->Component<TStringGrid>(QString::fromLatin1(name)) : nullptr;
}

// Scales only the first count columns, and never more columns than the grid has.
void WidenColumns(TStringGrid* grid, int count) {
  if (!grid) return;
  for (int col = 0; col < count && col < grid->ColCount(); ++col)
    grid->SetColWidths(col, Scaled(grid->ColWidths(col), LargeFontColumnFactor));
}

void CloseSystemMessage() {
  if (STD_Mesg) STD_Mesg->Close();
}

}  // namespace

int ScreenPixelsPerInch() { return plat::ScreenPixelsPerInch(); }

void SetScreenPixelsPerInch(int Ppi) { plat::SetScreenPixelsPerInch(Ppi); }

// Reads the combo's text after trimming. " 7 " gives 7. Empty text, "x" and "-3" all give -1, so
// -1 means "no usable number".
int ComboNumber(const TComboBox& Combo) {
  bool ok = false;
  const int n = Combo.Text().trimmed().toInt(&ok);
  return ok && n >= 0 ? n : -1;
}

// Checks ASCII 0 to 9 only. An empty text gives true, so a caller that needs at least one digit
// must check the length itself.
bool AllDigits(const QString& Text) {
  for (QChar c : Text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// Override cursors stack, so the loop pops every one first. Any number of earlier calls is undone
// by a single call with false, and a call with true leaves exactly one wait cursor.
void SetHourglass(bool On) {
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  if (On) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

// The three timers get 30000, 10000 and 12000 ms. All the tab sheets exist before any Build step
// runs, because the initializer list creates them, and the Build steps place their controls on
// those sheets. FormShow runs last because it needs the finished menu's bar height.
TForm1::TForm1()
    : TForm("Form1"),
      Timer1(new TTimer(this, 30000, false)),
      Restarttimer(new TTimer(this, 10000, false)),
      KillApplicationTimer(new TTimer(this, KillInterval, false)),
      Menu(new TMainMenu(this, "Menu")),
      PageControl1(new TPageControl(this, "PageControl1")),
      QDV(new TTabSheet(PageControl1, "QDV", "QDV")),
      Status(new TTabSheet(PageControl1, "Status", "QDV Status")),
      Registration(new TTabSheet(PageControl1, "Registration", "Registration")),
      TabSheet3(new TTabSheet(PageControl1, "TabSheet3", "ISDN / VoIP Registration")),
      ZOLT(new TTabSheet(PageControl1, "ZOLT", "ZOLT Setup")),
      TabSheet1(new TTabSheet(PageControl1, "TabSheet1", "Welcome")),
      TabSheet2(new TTabSheet(PageControl1, "TabSheet2", "Status Message")) {
  SetCaption("ZOLT Administration Program");
  SetPosition(TPosition::poScreenCenter);
  setFixedSize(ClientWidth, ClientHeight);
  SetBorder(TBorderStyle::bsSingle, biSystemMenu | biMinimize);
  Timer1->setObjectName("Timer1");
  Timer1->OnTimer = [this] { Timer1Timer(); };
  Restarttimer->setObjectName("Restarttimer");
  Restarttimer->OnTimer = [this] { RestarttimerTimer(); };
  KillApplicationTimer->setObjectName("KillApplicationTimer");
  KillApplicationTimer->OnTimer = [this] { KillApplicationTimerTimer(); };
  BuildMenu();
  BuildPages();
  BuildLabels();
  BuildSetupPage();
  BuildRegistrationPage();
  BuildIsdnPage();
  BuildBackupItems();
  BuildQdvStatusPage();
  BuildQdvPage();
  // The change handlers are attached only after every page is built.
  PageControl1->OnChanging = [this](bool& allow) { PageControl1Changing(allow); };
  PageControl1->OnChange = [this] { PageControl1Change(); };
  FormShow();
}

void TForm1::BuildMenu() {
  File1 = new TMenuItem(Menu, "File1", "File");
  QDVFunctions1 = new TMenuItem(File1, "QDVFunctions1", "QDV Functions:");
  OPen1 = new TMenuItem(File1, "OPen1", "Open");
  Save1 = new TMenuItem(File1, "Save1", "Save");
  SaveAs1 = new TMenuItem(File1, "SaveAs1", "Save As");
  Registration1 = new TMenuItem(File1, "Registration1", "Registration/Setup Menu Options:");
  Open2 = new TMenuItem(File1, "Open2", "Open");
  Save2 = new TMenuItem(File1, "Save2", "Save");
  SaveAs2 = new TMenuItem(File1, "SaveAs2", "Save As");
  ReloadIWU1 = new TMenuItem(File1, "ReloadIWU1", "Reload IWU");
  UseronLocalNo1 = new TMenuItem(File1, "UseronLocalNo1", "User on Local No.");
  GetuserwithLID1 = new TMenuItem(File1, "GetuserwithLID1", "Get user with LID");
  Exit1 = new TMenuItem(File1, "Exit1", "Exit");
  // The four QDV items appear only while the QDV page is active (see PageControl1Change).
  // Registration1 is shown nowhere in this file.
  for (TMenuItem* hidden : {QDVFunctions1, OPen1, Save1, SaveAs1, Registration1}) hidden->SetVisible(false);
  Exit1->OnClick = [this] { Exit1Click(); };

  Options = new TMenuItem(Menu, "Options", "Options");
  Preferences1 = new TMenuItem(Options, "Preferences1", "Preferences");
  UploadBackup1 = new TMenuItem(Options, "UploadBackup1", "Commandmode");
  Phone1 = new TMenuItem(Options, "Phone1", "Phone book");
  Debug1 = new TMenuItem(Options, "Debug1", "Debug");
  ImpedanceSetup1 = new TMenuItem(Options, "ImpedanceSetup1", "Impedance Setup");
  // The command-mode item stays hidden and is reached only through the Ctrl+Shift+F12 short cut
  // below.
  UploadBackup1->SetVisible(false);
  ImpedanceSetup1->SetVisible(false);
  Preferences1->OnClick = [this] { Preferences1Click(); };
  UploadBackup1->OnClick = [this] { UploadBackup1Click(); };
  Phone1->OnClick = [this] { Phone1Click(); };
  Debug1->OnClick = [this] { Debug1Click(); };
  ImpedanceSetup1->OnClick = [this] { ImpedanceSetup1Click(); };
  // An invisible item's own short cut does not fire: the window carries it.
  CommandModeShortCut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F12")), this);
  CommandModeShortCut->setContext(Qt::WindowShortcut);
  // The short cut works only while the window is enabled. The connect loop and FormClose both
  // disable the window, so command mode cannot start during them.
  connect(CommandModeShortCut, &QShortcut::activated, this, [this] {
    if (isEnabled()) UploadBackup1->Click();
  });

  StatusMessageLevel1 = new TMenuItem(Menu, "StatusMessageLevel1", "Status Message Level");
  StatusMessageLevel01 = new TMenuItem(StatusMessageLevel1, "StatusMessageLevel01", "Status Message Level 0");
  StatusMessageLevel11 = new TMenuItem(StatusMessageLevel1, "StatusMessageLevel11", "Status Message Level 1");
  StatusMessageLevel21 = new TMenuItem(StatusMessageLevel1, "StatusMessageLevel21", "Status Message Level 2");
  StatusMessageLevel31 = new TMenuItem(StatusMessageLevel1, "StatusMessageLevel31", "Status Message Level 3");
  ViewCurrentStatusLevel1 = new TMenuItem(StatusMessageLevel1, "ViewCurrentStatusLevel1", "View Current Status Level");
  StatusMessageLevel01->OnClick = [this] { StatusMessageLevel01Click(); };
  StatusMessageLevel11->OnClick = [this] { StatusMessageLevel11Click(); };
  StatusMessageLevel21->OnClick = [this] { StatusMessageLevel21Click(); };
  StatusMessageLevel31->OnClick = [this] { StatusMessageLevel31Click(); };
  ViewCurrentStatusLevel1->OnClick = [this] { ViewCurrentStatusLevel1Click(); };

  Help1 = new TMenuItem(Menu, "Help1", "Help");
  QuickReference1 = new TMenuItem(Help1, "QuickReference1", "Quick Reference");
  Language1 = new TMenuItem(Help1, "Language1", "Language");
  about1 = new TMenuItem(Help1, "about1", "About");
  QuickReference1->OnClick = [this] { QuickReference1Click(); };
  Language1->OnClick = [this] { Language1Click(); };
  about1->OnClick = [this] { about1Click(); };
}

void TForm1::BuildPages() {
  // TabSheet3 is left to the program definition and device-kind set-up. TabSheet2 appears when
  // ShowStatusLevelSet gets a level other than 0.
  TabSheet3->SetTabVisible(false);
  TabSheet2->SetTabVisible(false);

  // QDV page.
  plat::PlacedLabel(QDV, "lblAlarmType", "Alarm type", 8, 12);
  AlertCombo = plat::PlacedPickList(QDV, "AlertCombo", 100, 8, 200);

  // Registration page.
  Usergrid = new TStringGrid(Registration, "Usergrid");
  Usergrid->SetColCount(8);
  Usergrid->SetRowCount(8);
  Usergrid->SetFixedCols(0);
  Usergrid->SetFixedRows(0);
  Usergrid->SetRowSelect(true);
  // The design widths in pixels, one per column. AfterConstruction scales all but the last on
  // large-font screens.
  const int widths[8] = {28, 29, 105, 65, 110, 65, 91, 111};
  for (int col = 0; col < 8; ++col) Usergrid->SetColWidths(col, widths[col]);
  for (int row = 0; row < 8; ++row) Usergrid->SetRowHeights(row, 18);
  // A height of 8 rows × 18 pixels plus 4 (148 in all) shows all eight rows without a scroll bar.
  Usergrid->setGeometry(8, 8, 636, 8 * 18 + 4);
  plat::PlacedLabel(Registration, "lblChooseUser", "Choose User (At Location)", 8, 176);
  IWUCombo = plat::PlacedPickList(Registration, "IWUCombo", 8, 196, 60);
  CHCombo = plat::PlacedPickList(Registration, "CHCombo", 76, 196, 60);
  plat::PlacedLabel(Registration, "lblMoveUser", "Move User(To location)", 200, 176);
  mIWUCombo = plat::PlacedPickList(Registration, "mIWUCombo", 200, 196, 60);
  mCHCombo = plat::PlacedPickList(Registration, "mCHCombo", 268, 196, 60);
  // The move-to IWU list holds 0 to 15, and both channel lists hold 0 to 7. The choose-from IWU
  // list is left empty here.
  for (int n = 0; n < 16; ++n) mIWUCombo->Items().Add(QString::number(n));
  for (int n = 0; n < 8; ++n) {
    CHCombo->Items().Add(QString::number(n));
    mCHCombo->Items().Add(QString::number(n));
  }
  Button1 = new TButton(Registration, "Button1", "Save IWU Data");
  Button1->setGeometry(400, 194, 120, 27);


  // ZOLT Setup page.
  plat::PlacedLabel(ZOLT, "lblRingingMode", "Ringing Mode", 8, 12);
  RingingMode = plat::PlacedPickList(ZOLT, "RingingMode", 110, 8, 180);
  plat::PlacedLabel(ZOLT, "lblChooseIwu", "Choose IWU card:", 320, 12);
  ZOLTIWUCombo = plat::PlacedPickList(ZOLT, "ZOLTIWUCombo", 440, 8, 80);
  RadioGroup1 = new TRadioGroup(ZOLT, "RadioGroup1", "Dial Mode");
  RadioGroup1->Items().Add(QStringLiteral("DTMF"));
  RadioGroup1->Items().Add(QStringLiteral("Pulse"));
  RadioGroup1->setGeometry(8, 40, 150, 70);
  RadioGroup2 = new TRadioGroup(ZOLT, "RadioGroup2", "Recall Mode");
  RadioGroup2->Items().Add(QStringLiteral("Loop Break"));
  RadioGroup2->Items().Add(QStringLiteral("Earth Pulse"));
  RadioGroup2->setGeometry(170, 40, 150, 70);
  struct Row { TComboBox** combo; const char* name; const char* label; };
  const Row rows[] = {{&DTMFCombo, "DTMFCombo", "DTMF Timing"},
                      {&PulseCombo, "PulseCombo", "Pulse"},
                      {&LoopCombo, "LoopCombo", "Loop Break"},
                      {&EarthCombo, "EarthCombo", "Earth Pulse"},
                      {&RingingFreqCombo, "RingingFreqCombo", "Ringing Frequency"},
                      {&DialtoneCombo, "DialtoneCombo", "Dial Tone Filter Frequency"},
                      {&PauseTimeCombo, "PauseTimeCombo", "Pause Time"},
                      {&SuppressionCombo, "SuppressionCombo", "Suppression"}};
  // Lays the eight combos out in two columns of four. Index 0 to 3 go at x 8 and 4 to 7 at x 330,
  // with y = 124 + (index % 4) × 32. DialtoneCombo, at index 5, gets x 330, y 156, with its label
  // 4 pixels lower and the combo 130 pixels to the right.
  int index = 0;
  for (const Row& row : rows) {
    const int x = index < 4 ? 8 : 330;
    const int y = 124 + (index % 4) * 32;
    // Each label's object name is "lbl" followed by its combo's name, for example
    // lblPauseTimeCombo.
    plat::PlacedLabel(ZOLT, (QByteArray("lbl") + row.name).constData(), row.label, x, y + 4);
    *row.combo = plat::PlacedPickList(ZOLT, row.name, x + 130, y, 170);
    ++index;
  }

  // Welcome page.
  Label29 = new TLabel(TabSheet1, "Label29", "Please wait system starting up !");
  QFont big = Label29->font();
  big.setPixelSize(16);
  Label29->setFont(big);
  Label29->adjustSize();
  Label29->move(16, 12);
  ProgressBar1 = new TProgressBar(TabSheet1, "ProgressBar1");
  ProgressBar1->setGeometry(16, 44, 620, 20);
  ListBox3 = new TListBox(TabSheet1, "ListBox3");
  ListBox3->setGeometry(16, 74, 620, 290);
  // Entering the page starts the connect loop only for a visible window. FocusWelcomePage raises
  // FFocusing while it switches to this page, so the loop does not start here as well as in
  // FocusWelcomePage's own direct call.
  TabSheet1->OnEnter = [this] {
    if (!FFocusing && isVisible()) TabSheet1Enter();
  };

  // Status Message page.
  Memo2 = new TMemo(TabSheet2, "Memo2");
  Memo2->SetReadOnly(true);
  Memo2->setGeometry(8, 8, 636, 300);
  Edit5 = new TEdit(TabSheet2, "Edit5");
  Edit5->setGeometry(8, 318, 200, 24);
  Button11 = new TButton(TabSheet2, "Button11", "Seek");
  Button11->setGeometry(216, 317, 80, 26);
  btnSaveStatusMessages = new TButton(TabSheet2, "btnSaveStatusMessages", "Save Status Messages to File");
  btnSaveStatusMessages->setGeometry(304, 317, 190, 26);
  Button12 = new TButton(TabSheet2, "Button12", "Clear Status message list");
  Button12->setGeometry(8, 350, 190, 26);
  Button11->OnClick = [this] { Button11Click(); };
  Button12->OnClick = [this] { Button12Click(); };
  btnSaveStatusMessages->OnClick = [this] { btnSaveStatusMessagesClick(); };
  // The filter uses the description|pattern form.
  SaveDialogStatusMessages.save = true;
  SaveDialogStatusMessages.defaultExt = QStringLiteral("txt");
  SaveDialogStatusMessages.filter = QStringLiteral("Text File (*.txt)|*.txt");
  SaveDialogStatusMessages.overwritePrompt = true;
}

// Each hidden label holds one message text. Every use reads Caption() at that moment, so the
// messages show whatever caption a label has been given since construction.
void TForm1::BuildLabels() {
  Form1Qdv3 = plat::HiddenLabel(this, "Form1Qdv3", "Restart Detected !!!");
  Form1Qdv4 = plat::HiddenLabel(this, "Form1Qdv4", "Clear EEProm");
  Form1Qdv5 = plat::HiddenLabel(this, "Form1Qdv5", "System Started");
  Form1Qdv6 = plat::HiddenLabel(this, "Form1Qdv6", "All tabpages are invisible, the program will now terminate !");
  Form1Qdv8 = plat::HiddenLabel(this, "Form1Qdv8", "Shuting Down system ");
  Form1Qdv9 = plat::HiddenLabel(this, "Form1Qdv9", "Writing status message level");
  Form1Qdv10 = plat::HiddenLabel(this, "Form1Qdv10", "Allowing Calls on the system");
  Form1Qdv16 = plat::HiddenLabel(this, "Form1Qdv16", "Sure you want to clear the status message list ?");
  Form1Qdv17 = plat::HiddenLabel(this, "Form1Qdv17", "Status message list not cleared !");
  Form1Iwu20 = plat::HiddenLabel(this, "Form1Iwu20", "Status message level is current set to :");
  Form1Iwu21 = plat::HiddenLabel(this, "Form1Iwu21", "Status message level set to :");
  Form1UsrText14 = plat::HiddenLabel(this, "Form1UsrText14", "Create");
  Form1UsrText15 = plat::HiddenLabel(this, "Form1UsrText15", "Edit");
  Form1text1 = plat::HiddenLabel(this, "Form1text1", "Master ZOLT");
  Form1Text2 = plat::HiddenLabel(this, "Form1Text2", "Slave ZOLT");
  Form1Text3 = plat::HiddenLabel(this, "Form1Text3", "Flash Program");
  Form1Text4 = plat::HiddenLabel(this, "Form1Text4", "Part No. :");
  Form1Text5 = plat::HiddenLabel(this, "Form1Text5", "Edition :");
  Form1text6 = plat::HiddenLabel(this, "Form1text6", "Boot Program Edition :");
  Form1Text7 = plat::HiddenLabel(this, "Form1Text7", "System ARI :");
  Form1Text8 = plat::HiddenLabel(this, "Form1Text8", "Time/Date :");
  Form1Text9 = plat::HiddenLabel(this, "Form1Text9", "Solo ZOLT");
  Form1Text10 = plat::HiddenLabel(this, "Form1Text10", "All");
  lblLinkTextMissing =
      plat::HiddenLabel(this, "lblLinkTextMissing", "SYSTEM\\LinkText.txt is missing! QDV-functions disabled!");
  lblPrgdefMissing = plat::HiddenLabel(this, "lblPrgdefMissing", "The program definition file is missing:");
  lblPrgdefReadFailed = plat::HiddenLabel(this, "lblPrgdefReadFailed", "The program definition file cannot be read:");
  lblPrgdefBadCode = plat::HiddenLabel(this, "lblPrgdefBadCode",
                                  "These items of SYSTEM\\prgdef.ini have no hexadecimal code and are left out:");
  lblNoHelpViewer = plat::HiddenLabel(this, "lblNoHelpViewer", "No help viewer is available for");
  // %1 is the placeholder that about1Click fills with the file's path.
  lblAboutMissing = plat::HiddenLabel(this, "lblAboutMissing", "Cannot open file \"%1\".");
  lblLinkTextReadFailed = plat::HiddenLabel(this, "lblLinkTextReadFailed", "The link text file cannot be read:");
  lblAboutReadFailed = plat::HiddenLabel(this, "lblAboutReadFailed", "The about text file cannot be read:");
  lblHelpMissing = plat::HiddenLabel(this, "lblHelpMissing", "The help file is missing:");
  lblSaveFailed = plat::HiddenLabel(this, "lblSaveFailed", "Cannot write the file");
  Form1lblError = plat::HiddenLabel(this, "Form1lblError", "Error!!");
  // Each ISDN / VoIP IWU error text carries its bit value, from 0x01 to 0x80.
  Form1lbl_ISDN_IWU_Error_01 = plat::HiddenLabel(this, "Form1lbl_ISDN_IWU_Error_01", "Local number not found (Error 0x01)");
  Form1lbl_ISDN_IWU_Error_02 = plat::HiddenLabel(this, "Form1lbl_ISDN_IWU_Error_02", "IPEI not found (Error 0x02)");
  Form1lbl_ISDN_IWU_Error_04 = plat::HiddenLabel(this, "Form1lbl_ISDN_IWU_Error_04", "Internal use (Error 0x04)");
  Form1lbl_ISDN_IWU_Error_08 = plat::HiddenLabel(this, "Form1lbl_ISDN_IWU_Error_08", "No more users allowed (Error 0x08)");
  Form1lbl_ISDN_IWU_Error_10 = plat::HiddenLabel(this, "Form1lbl_ISDN_IWU_Error_10", "No card present (Error 0x10)");
  Form1lbl_ISDN_IWU_Error_20 = plat::HiddenLabel(this, "Form1lbl_ISDN_IWU_Error_20", "Internal Use (Error 0x20)");
  Form1lbl_ISDN_IWU_Error_40 = plat::HiddenLabel(this, "Form1lbl_ISDN_IWU_Error_40", "Local number not valid (Error 0x40)");
  Form1lbl_ISDN_IWU_Error_80 = plat::HiddenLabel(this, "Form1lbl_ISDN_IWU_Error_80", "IPEI not valid (Error 0x80)");
}

void TForm1::AfterConstruction() {
  // At 110 ppi or below, every window keeps its design size.
  if (ScreenPixelsPerInch() <= LargeFontPpi) return;
  SizeWindow(Form2, 525, 715);
  SizeWindow(Form4, 264, 344);
  SizeWindow(Form5, 187, 285);
  SizeWindow(Form6, 210, 187);
  SizeWindow(Form7, 200, 359);
  SizeWindow(Form8, 476, 440);
  SizeWindow(Form9, 531, 501);
  SizeWindow(Form10, 475, 665);
  SizeWindow(Form11, 494, 713);
  SizeWindow(Form12, 525, 717);
  SizeWindow(Form13, 498, 666);
  SizeWindow(STD_Mesg, 207, 296);
  // With Button1 as BuildPages places it (x 400, width 120), the width is 2 × (400 + 60) = 920.
  SizeWindow(Sio, 158, 2 * (Button1->x() + Button1->width() / 2));
  // The user grid: all but the last column and row.
  for (int col = 0; col + 1 < Usergrid->ColCount(); ++col)
    Usergrid->SetColWidths(col, Scaled(Usergrid->ColWidths(col), LargeFontColumnFactor));
  // Rows 0 to 6 grow from 18 to 23 pixels. The last row keeps its height, just as the last column
  // (111) keeps its width.
  for (int row = 0; row + 1 < Usergrid->RowCount(); ++row)
    Usergrid->SetRowHeights(row, Scaled(Usergrid->RowHeights(row), LargeFontRowFactor));
  WidenColumns(Grid(Form12, "PP_pcs"), 3);
  WidenColumns(Grid(Form12, "StringGrid1"), 3);
  WidenColumns(Grid(Form11, "Phone_Book_Grid"), 3);
  if (TStringGrid* grid = Grid(Form2, "Stat_grid"))
    grid->SetDefaultColWidth(Scaled(grid->DefaultColWidth(), LargeFontColumnFactor));
  // Only grids that exist on an existing Form2 are scaled. A missing one is skipped.
  for (const char* name : {"StringGrid1", "StringGrid2", "StringGrid3"})
    if (TListGrid* grid = Form2 ? Form2->Component<TListGrid>(QString::fromLatin1(name)) : nullptr)
      grid->SetDefaultColWidth(Scaled(grid->DefaultColWidth(), LargeFontColumnFactor));
}

void TForm1::FormShow() {
  // TabSheet1Enter refuses to start while FClosing is set, so showing the window again re-allows
  // connecting.
  FClosing = false;  // shown again: a closed window lives again
  const int top = Menu->BarHeight();
  // The page control fills the client area below the menu bar.
  PageControl1->setGeometry(0, top, width(), height() - top);
}

// ---------------------------------------------------------------- timers

void TForm1::Timer1Timer() {
  // One-shot: the timer turns itself off, and its only effect is the flag, which FormClose clears
  // each time it rearms the timer.
  Timer1->SetEnabled(false);
  WaitTimedOut = true;
}

// One-shot, like Timer1. It ends the process through the hook, whatever state the link is in.
void TForm1::KillApplicationTimerTimer() {
  KillApplicationTimer->SetEnabled(false);
  if (EndProcessNow) EndProcessNow();
}

// ---------------------------------------------------------------- working state

void TForm1::SetWorkingState(bool On) {
  FWorking = On;
  // The Welcome and Status Message pages are not switched, and neither are the File menu's Exit
  // item and the Help menu, so these stay usable while the device is not ready.
  for (TTabSheet* page : {QDV, Status, Registration, TabSheet3, ZOLT}) page->SetEnabled(On);
  for (TMenuItem* item : {QDVFunctions1, OPen1, Save1, SaveAs1, Registration1, Open2, Save2, SaveAs2, ReloadIWU1,
                          UseronLocalNo1, GetuserwithLID1})
    item->SetEnabled(On);
  Options->SetEnabled(On);
  StatusMessageLevel1->SetEnabled(On);
}

// ---------------------------------------------------------------- connect loop

void TForm1::FocusWelcomePage() {
  {
    // While this guard holds FFocusing, the page's OnEnter handler does nothing, so the loop
    // starts exactly once, from the call below.
    plat::TFlagGuard focusing(FFocusing);
    PageControl1->SetActivePage(TabSheet1);
  }
  TabSheet1Enter();
}

void TForm1::TabSheet1Enter() {
  // Re-entry guard: a second Enter during the loop, or one while the window is closing, returns at
  // once.
  if (FInConnectLoop || FClosing) return;
  plat::TFlagGuard running(FInConnectLoop);
  CreateCaption = Form1UsrText14->Caption();
  EditCaption = Form1UsrText15->Caption();
  GroupRecipients = false;
  if (RadioButton3) RadioButton3->SetChecked(true);
  SetHourglass(true);
  // 44 with steps of 4 gives eleven steps to a full bar. This method and ConnectedSetup make seven
  // of them.
  ProgressBar1->SetMax(44);
  ProgressBar1->SetStep(4);
  setEnabled(false);
  SetWorkingState(false);
  ProgressBar1->StepIt();
  // The first try counts as a try after a change of the port settings: the
  // loop connects again only when the user chose to change them.
  int state = ConnectChangePort;
  // The loop repeats only when Connect answers ConnectChangePort. ConnectDone ends it after the
  // set-up. ConnectFlashLoad is turned into ConnectDone after its own set-up. ConnectFailed leaves
  // the loop for the hang-up and termination below.
  while (state == ConnectChangePort) {
    // A program already ending stops before the next try and is treated as a failed connect.
    if (plat::Terminated()) {
      state = ConnectFailed;
      break;
    }
    // After a device restart, the Welcome list is cleared to show only the restart text, and
    // Connect gets SmallSystem instead of true.
    if (TakeRestartSeen()) {
      ListBox3->Clear();
      ListBox3->Items().Add(Form1Qdv3->Caption());
      state = Connect(SmallSystem);
    } else {
      state = Connect(true);
    }
    if (state == ConnectDone) {
      ConnectedSetup();
    } else if (state == ConnectFlashLoad) {
      FlashLoadSetup();
      state = ConnectDone;
    }
  }
  // Runs on every way out of the loop, so no system message or wait cursor is left behind.
  CloseSystemMessage();
  SetHourglass(false);
  if (state == ConnectFailed) {
    if (ModemMode) ModemHangUp();
    plat::Terminate();
  }
}

void TForm1::ConnectedSetup() {
  ProgressBar1->StepIt();
  // The order matters. The previous model's limits are cleared first, then the program definition
  // and the device kind are applied, so a connect to another model starts from the design state.
  ResetDeviceKindStates();
  ApplyProgramDefinition();
  ProgressBar1->StepIt();
  // Each combo starts at its first item. The move-to and channel combos' first item is 0.
  for (TComboBox* combo : {IWUCombo, CHCombo, mIWUCombo, mCHCombo}) {
    combo->SetItemIndex(0);
    ProgressBar1->StepIt();
  }
  CloseSystemMessage();
  setEnabled(true);
  SetWorkingState(true);
  ApplyDeviceKind();
  Label29->SetCaption(Form1Qdv5->Caption());
  TabSheet1->SetTabVisible(false);
  // Without a landing page no tab can be used, so the program shows Form1Qdv6's text and
  // terminates.
  if (FirstPage) {
    PageControl1->SetActivePage(FirstPage);
  } else {
    TranslatedShowMessage(Form1Qdv6->Caption());
    plat::Terminate();
  }
  TabSheet2->SetTabVisible(false);
  // Run after the Welcome and Status Message tabs are hidden, so that no form stays on a hidden
  // tab.
  KeepShownPagesOnTheirTabs();
  raise();
  activateWindow();
}

// The program definition and the device kind hide tabs of the forms; a form
// left on such a page from an earlier connect opens on a page it offers.
void TForm1::KeepShownPagesOnTheirTabs() {
  // The main window moves to FirstPage if its current tab is hidden. Form2 and Form12 move to a
  // tab they still show.
  PageControl1->ActivateShownTab(FirstPage);
  if (Form2) Form2->PageControl1->ActivateShownTab();
  if (Form12) Form12->PageControl1->ActivateShownTab();
}

// The QDV and QDV Status tabs are the only ones left visible on the main window. On Form12,
// TabSheet3 is the only one of its tabs that stays shown, and it is made active.
void TForm1::FlashLoadSetup() {
  ResetDeviceKindStates();
  setEnabled(true);
  SetWorkingState(true);
  // The program definition is not applied here: only the QDV pages are offered.
  QDV->SetTabVisible(true);
  Status->SetTabVisible(true);
  TabSheet3->SetTabVisible(false);
  TabSheet1->SetTabVisible(false);
  ZOLT->SetTabVisible(false);
  Registration->SetTabVisible(false);
  // The Welcome page goes with its tab: this model works on the QDV Status page.
  PageControl1->SetActivePage(Status);
  ShowUserSearchItems(false);
  // A missing Form12 just skips its part of the set-up.
  if (Form12) {
    Form12->TabSheet1->SetTabVisible(false);
    Form12->TabSheet2->SetTabVisible(false);
    Form12->TabSheet4->SetTabVisible(false);
    Form12->PageControl1->SetActivePage(Form12->TabSheet3);
    Form12->Show();
  }
}

// Everything the device-kind switching changes, back to its design state, so
// that a connect to another model does not keep the last one's limits.
void TForm1::ResetDeviceKindStates() {
  ImpedanceSetup1->SetVisible(false);
  Phone1->SetVisible(true);  // the ISDN / VoIP page's set-up hides it
  Phone1->SetEnabled(true);
  Debug1->SetEnabled(true);
  UseronLocalNo1->SetVisible(true);
  Registration->SetEnabled(true);
  ZOLT->SetEnabled(true);
  // Form2's buttons and tabs are re-enabled only when the form exists. Tab visibility is not
  // restored here.
  if (Form2) {
    // The caption as the first connect found it (translated by then).
    if (FClearMasterCaption.isEmpty()) FClearMasterCaption = Form2->Button28->Caption();
    Form2->Button28->SetCaption(FClearMasterCaption);
    for (TTabSheet* tab : {Form2->TabSheet2, Form2->TabSheet3, Form2->TabSheet5, Form2->TabSheet6, Form2->TabSheet8})
      tab->SetEnabled(true);
    for (TButton* b : {Form2->Button3, Form2->Button4, Form2->Button5, Form2->Button6, Form2->Button24,
                       Form2->Button25, Form2->Button29, Form2->Button30, Form2->Button31, Form2->Button32})
      b->SetEnabled(true);
    Form2->Button29->SetVisible(true);
    Form2->GroupBox2->SetEnabled(true);
  }
  if (Form12) {
    for (TTabSheet* tab : {Form12->TabSheet1, Form12->TabSheet2, Form12->TabSheet3, Form12->TabSheet4})
      tab->SetEnabled(true);
  }
}

void TForm1::ApplyDeviceKind() {
  // Disables a tab and hides it too, unlike the limited ZOLT case below, which only disables tabs.
  const auto off = [](TTabSheet* tab) {
    tab->SetEnabled(false);
    tab->SetTabVisible(false);
  };
  // At most one case applies, in this order: small system, then ISDN / VoIP, then a ZOLT system
  // without full features. A full-featured ZOLT system, or one with no ZoltSystem object, keeps
  // the reset state.
  if (SmallSystem) {
    if (Form2) {
      for (TTabSheet* tab : {Form2->TabSheet8, Form2->TabSheet3, Form2->TabSheet2, Form2->TabSheet5, Form2->TabSheet6})
        off(tab);
      for (TButton* b : {Form2->Button4, Form2->Button6, Form2->Button25, Form2->Button32, Form2->Button30})
        b->SetEnabled(false);
      Form2->Button28->SetCaption(Form1Qdv4->Caption());
    }
    if (Form12)
      for (TTabSheet* tab : {Form12->TabSheet2, Form12->TabSheet3, Form12->TabSheet4}) off(tab);
    ImpedanceSetup1->SetVisible(true);
  } else if (IsdnVoipSystem) {
    // Lands on the ISDN / VoIP page when the program definition left it visible, otherwise on QDV.
    FirstPage = TabSheet3->TabVisible() ? TabSheet3 : QDV;
    off(Registration);
    off(ZOLT);
    ShowUserSearchItems(false);
    if (Form2) {
      off(Form2->TabSheet2);
      Form2->TabSheet5->SetEnabled(false);
      Form2->GroupBox2->SetEnabled(false);
    }
  } else if (ZoltSystem && !ZoltSystem->FFullFeatures) {
    if (Form2) {
      Form2->Button28->SetCaption(Form1Qdv4->Caption());
      Form2->Button29->SetVisible(false);
      Form2->Button29->SetEnabled(false);
      for (TButton* b : {Form2->Button3, Form2->Button5, Form2->Button30, Form2->Button32, Form2->Button31,
                         Form2->Button24})
        b->SetEnabled(false);
      for (TTabSheet* tab : {Form2->TabSheet5, Form2->TabSheet6, Form2->TabSheet8}) tab->SetEnabled(false);
    }
    // The limited model also loses the phone book and debug windows and the local-number user
    // search.
    Phone1->SetEnabled(false);
    Debug1->SetEnabled(false);
    UseronLocalNo1->SetVisible(false);
  }
}

// ---------------------------------------------------------------- close and restart

void TForm1::FormClose(TCloseAction& /*action*/) {
  // Runs once per showing, since FormShow clears the flag. The window stays disabled from here on.
  if (FClosing) return;
  FClosing = true;
  setEnabled(false);
  // Armed before any device call, so the process ends 12 s after the close even if a call never
  // returns.
  KillApplicationTimer->SetInterval(KillInterval);
  KillApplicationTimer->SetEnabled(true);
  // The timer is stopped before its interval is set, so each arming starts a full 5000 ms count
  // with WaitTimedOut cleared.
  const auto armTimer1 = [this] {
    WaitTimedOut = false;
    Timer1->SetEnabled(false);
    Timer1->SetInterval(CloseWaitInterval);
    Timer1->SetEnabled(true);
  };
  // The first arming covers the status-level write.
  armTimer1();
  if (STD_Mesg) {
    STD_Mesg->Label1->SetCaption(Form1Qdv8->Caption());
    STD_Mesg->Label2->SetCaption(Form1Qdv9->Caption());
    STD_Mesg->Show();
  }
  // The label texts announce the two writes in order: the status level first, then allowing calls.
  SetStatusLevel(0);
  if (STD_Mesg) STD_Mesg->Label2->SetCaption(Form1Qdv10->Caption());
  // Rearmed so that the new-calls write gets its own 5000 ms, no matter how long the first write
  // took.
  armTimer1();
  SetNewCallsState(0);
  if (ModemMode) ModemHangUp();
  // This is the end of the close path whether or not the two writes succeeded.
  plat::Terminate();
}

void TForm1::Exit1Click() { Close(); }

void TForm1::RestarttimerTimer() {
  // One-shot: the timer is turned off before it acts.
  Restarttimer->SetEnabled(false);
  CloseSystemMessage();
  SetHourglass(false);
  // Only a window in use reconnects (not one still waiting for its start, nor
  // one the command-mode window has replaced).
  if (!isVisible()) return;
  // A model that offers only flash loading never reconnects. The window just returns to its one
  // working page.
  if (FlashLoadOnly) {
    // No reconnect on this model: the QDV Status page is all it offers.
    PageControl1->SetActivePage(Status);
    return;
  }
  repaint();
  FocusWelcomePage();
  if (!WorkingState()) return;  // the reconnect failed: the program is ending
  // The working page of the system, when the program definition offers it.
  TTabSheet* landing = IsdnVoipSystem ? TabSheet3 : Registration;
  // Falls back to FirstPage when the system's working page is hidden. A null FirstPage leaves the
  // page unchanged.
  if (!landing->TabVisible()) landing = FirstPage;
  if (landing) PageControl1->SetActivePage(landing);
  repaint();
  // A visible Form7 is closed once the reconnect is complete.
  if (Form7 && Form7->Visible()) Form7->Close();
}

// ---------------------------------------------------------------- menus

void TForm1::PageControl1Changing(bool& /*allow*/) {
  // Hides the menu items of the page being left. PageControl1Change shows those of the page
  // entered, and a page change is never refused.
  TTabSheet* page = PageControl1->ActivePage();
  if (page == TabSheet3)
    for (TMenuItem* item : {Open2, Save2, SaveAs2}) item->SetVisible(false);
  if (page == QDV)
    for (TMenuItem* item : {QDVFunctions1, OPen1, Save1, SaveAs1}) item->SetVisible(false);
}

void TForm1::PageControl1Change() {
  TTabSheet* page = PageControl1->ActivePage();
  if (page == TabSheet3)
    for (TMenuItem* item : {Open2, Save2, SaveAs2}) item->SetVisible(true);
  if (page == QDV)
    for (TMenuItem* item : {QDVFunctions1, OPen1, Save1, SaveAs1}) item->SetVisible(true);
}

void TForm1::Preferences1Click() {
  if (Form2) Form2->ShowModal();
}

// Hides the main window and shows Sio. While hidden, the main window skips the reconnect in
// RestarttimerTimer.
void TForm1::UploadBackup1Click() {
  Hide();
  if (Sio) Sio->Show();
}

void TForm1::Phone1Click() {
  if (Form11) Form11->Show();
}

void TForm1::Debug1Click() {
  if (Form12) Form12->Show();
}

void TForm1::ImpedanceSetup1Click() {
  if (Form16) Form16->ShowModal();
}

void TForm1::Language1Click() {
  if (Form14) Form14->Show();
}

void TForm1::StatusMessageLevelClick(int Level) {
  // A write that answers -1 shows nothing and leaves the Status Message tab as it was.
  if (SetStatusLevel(Level) == -1) return;
  ShowStatusLevelSet(Level);
}

void TForm1::ShowStatusLevelSet(int Level) {
  // The Status Message page is shown for any level but 0. For 0 it is hidden, and the control
  // moves to FirstPage if that tab was active.
  TabSheet2->SetTabVisible(Level != 0);
  PageControl1->ActivateShownTab(FirstPage);
  TranslatedShowMessage(Form1Iwu21->Caption() + QLatin1Char(' ') + QString::number(Level));
}

void TForm1::ViewCurrentStatusLevel1Click() {
  // A negative level means the read failed. The message then still shows the number, for example
  // -1, through the failure dialog.
  const int level = ReadStatusMessageLevel();
  const QString text = Form1Iwu20->Caption() + QLatin1Char(' ') + QString::number(level);
  if (level < 0)
    ShowRequestFailed(text);
  else
    TranslatedShowMessage(text);
}

void TForm1::QuickReference1Click() {
  const QString path = plat::ProgramFile(QStringLiteral("zolthelp.HLP"));
  // The help file is registered even when it is missing.
  plat::SetHelpFile(path);
  if (!QFileInfo::exists(path)) {
    TranslatedShowMessage(lblHelpMissing->Caption() + QLatin1Char(' ') + path);
    return;
  }
  // There is no viewer of its own for this format: the desktop's handler opens it.
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
    TranslatedShowMessage(lblNoHelpViewer->Caption() + QLatin1Char(' ') + path);
}

void TForm1::about1Click() {
  const QString path = plat::ProgramFile(QStringLiteral("SYSTEM\\AboutText.txt"));
  QStringList lines;
  QString error;
  // When the read fails, the message depends on the file: one that exists gets the read-failure
  // text with the error, and a missing one gets the path put into the %1 text.
  if (!ReadTextLines(path, lines, &error)) {
    plat::ShowException(plat::Exception(QFileInfo::exists(path)
                                            ? lblAboutReadFailed->Caption() + QLatin1Char(' ') + error
                                            : lblAboutMissing->Caption().arg(path)));
    return;
  }
  // Without Form17 the text is read but never shown.
  if (!Form17) return;
  Form17->ListBox1->Items().Clear();
  for (const QString& line : lines) Form17->ListBox1->Items().Add(line);
  Form17->Show();
}

// ---------------------------------------------------------------- Status Message page

void TForm1::Button11Click() {
  const QString text = Edit5->Text();
  // Nothing is searched and no window appears when Form13 is missing.
  if (!Form13) return;
  TMemo* hits = Form13->Memo1;
  // The search is case-sensitive, and an empty text adds nothing but still shows the window. Hits
  // are appended without clearing the memo, so repeated searches pile up in Form13.
  if (!text.isEmpty()) {
    const TMemoLines& lines = Memo2->Lines();
    for (int i = 0; i < lines.Count(); ++i)
      if (lines.Strings(i).contains(text, Qt::CaseSensitive)) hits->Lines().Add(lines.Strings(i));
  }
  Form13->Show();
}

void TForm1::Button12Click() {
  // Only OK clears the list. Cancel, or closing the dialog, shows the not-cleared text.
  if (TranslatedMessageDlg(Form1Qdv16->Caption(), mtWarning, mbOK | mbCancel) == mrOk)
    Memo2->Clear();
  else
    TranslatedShowMessage(Form1Qdv17->Caption());
}

void TForm1::btnSaveStatusMessagesClick() {
  // A cancelled dialog gives no name and nothing is written.
  const std::optional<QString> name = plat::ShowFileDialog(SaveDialogStatusMessages);
  if (!name) return;
  QString error;
  // The memo is saved as CP1252 in one atomic write. On failure, the message names the file and
  // the error.
  if (!plat::WriteFileAtomic(*name, plat::ToCp1252(Memo2->Lines().Text()), &error))
    plat::ShowException(plat::Exception(lblSaveFailed->Caption() + QStringLiteral(" \"") + *name +
                                        QStringLiteral("\": ") + error));
}

// ---------------------------------------------------------------- card status

void TForm1::StoreNicCardStatus(const std::uint8_t* Data, int Len) { ::StoreNicCardStatus(FNicCardStatus, Data, Len); }
