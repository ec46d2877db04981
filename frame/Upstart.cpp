#include "frame/Upstart.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMetaObject>
#include <QPixmap>
#include <algorithm>
#include <exception>

#include "device/flows/Func_Layer.h"
#include "device/link/Comm_unit.h"
#include "device/util/Timing.h"
#include "frame/Dialer.h"
#include "frame/DialogSupport.h"
#include "frame/DialogsUnit.h"
#include "frame/ProgramBlock.h"
#include "frame/Unit6.h"
#include "frame/language.h"
#include "frame/myDebug.h"
#include "mainwin/GUI.h"
#include "platform/Application.h"
#include "platform/DialogsTranslation.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Pump.h"

TForm3* Form3 = nullptr;
QString ComPort;
QString ComMode;
QStringList CommandLineParams;
std::function<void(const QString& fileName)> TranslateWelcomeWindow;
std::function<void(const QString& fileName)> TranslateOtherWindows;

namespace {

constexpr int SplashMinimumMs = 3000;
// The port is opened this long before the welcome time is over, so that the
// main window (or the dialler) comes on the screen when that time ends, not
// after the opening (which writes the device's lock file through to disk).
constexpr int PortOpenLeadMs = 50;
// The main window's first picture is made this long before the welcome time
// is over, over the welcome window, which goes when its time ends; the main
// window is then on the screen at that time, not the time of its first
// picture after it.
constexpr int MainWindowLeadMs = 20;
const char* const ApplicationTitleText = "ZOLT Administration";
const char* const MainCaption = "ZOLT Administration Program";

bool FileExists(const QString& path) { return QFileInfo(path).isFile(); }

// Makes the page the active one without entering it: the main window is not
// on the screen yet, so nothing takes the focus.
void ActivateWithoutEntering(TTabSheet* page) {
  std::function<void()> enter = std::move(page->OnEnter);
  page->OnEnter = nullptr;
  try {
    page->PageControl()->SetActivePage(page);
  } catch (...) {
    page->OnEnter = std::move(enter);
    throw;
  }
  page->OnEnter = std::move(enter);
}

// Gives the focus to the page: it becomes the active page and its enter event
// runs before this returns.
void EnterPage(TTabSheet* page) {
  TPageControl* control = page->PageControl();
  if (control->ActivePage() != page)
    control->SetActivePage(page);
  else if (page->OnEnter)
    page->OnEnter();
  page->setFocus();
}

void ShowMainWindow() {
  Form1->Show();
  // Its first picture goes to the screen now, before the connect loop's
  // first exchange; the user's input waits for the loop.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ConnectMainWindow() {
  plat::Guarded([] { EnterPage(Form1->TabSheet1); });
  plat::ProcessMessages();
}

}  // namespace

TForm3::TForm3()
    : TForm("Form3"),
      Image1(new TImage(this, "Image1")),
      ProgressBar1(new TProgressBar(this, "ProgressBar1")),
      Label1(new TLabel(this, "Label1", "Current Com. Settings : ")),
      Label3(new TLabel(this, "Label3", "COM1")),
      Label4(new TLabel(this, "Label4", "DIRECT")),
      Button1(new TButton(this, "Button1", "Change Communications Configuration")),
      // Runs from the creation on; its tick starts the step only for a shown
      // window, so windows made without being shown (as in tests) never run
      // the start step on their own (the show arms it again).
      Timer1(new TTimer(this, 500, true)) {
  SetCaption("Welcome");
  SetPosition(TPosition::poScreenCenter);
  Timer1->setObjectName("Timer1");
  setFixedSize(420, 330);
  SetBorder(TBorderStyle::bsDialog);
  Image1->setGeometry(10, 10, 400, 180);
  Image1->SetStretch(true);
  Image1->SetVisible(false);
  ProgressBar1->setGeometry(10, 200, 400, 18);
  ProgressBar1->SetMin(0);
  ProgressBar1->SetMax(10000);
  Label1->move(10, 232);
  Label3->move(170, 232);
  Label4->move(260, 232);
  Button1->setGeometry(10, 262, 400, 30);
  Button1->OnClick = [this] { Button1Click(); };
  Timer1->OnTimer = [this] { Timer1Timer(); };
}

void TForm3::LoadSplash() {
  const QString path = plat::ProgramFile(QStringLiteral("System\\startup.bmp"));
  // A picture that is missing or cannot be read is skipped.
  if (Image1->Tag() == 1 || !Image1->LoadFromFile(path)) return;
  Image1->SetTag(1);
  Image1->SetVisible(true);
}

void TForm3::LoadIcon() {
  const QString path = plat::ProgramFile(QStringLiteral("system\\Zelk.Ico"));
  // Read as every file is (a FIFO or a device is refused, not waited on); an
  // icon that is missing or cannot be read is skipped. Every picture of the
  // file is a size of the icon.
  QByteArray bytes;
  if (!plat::ReadWholeFile(path, bytes)) return;
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer);
  QIcon icon;
  const int pictures = std::max(1, reader.imageCount());
  for (int i = 0; i < pictures && (i == 0 || reader.jumpToNextImage()); ++i) {
    QImage image;
    if (reader.read(&image)) icon.addPixmap(QPixmap::fromImage(image));
  }
  if (!icon.isNull()) QApplication::setWindowIcon(icon);
}

void TForm3::FormShow() {
  const TIniFile ini(SettingsFileName());
  LoadSplash();
  const QString section = QString::fromLatin1(SettingsSection);
  ComPort = ini.ReadString(section, QStringLiteral("Port"), QStringLiteral("COM1"));
  ComMode = ini.ReadString(section, QStringLiteral("Mode"), QStringLiteral("DIRECT"));
  LanguageFile = ini.ReadString(section, QStringLiteral("Language"), QString());
  // A settings file that cannot be read (too large) is reported; the defaults apply.
  if (!ini.ReadError().isEmpty())
    TranslatedMessageDlg(SettingsReadFailedText() + QLatin1Char(' ') + ini.ReadError(), mtError, mbOK);
  plat::SetApplicationTitle(QString::fromLatin1(ApplicationTitleText));
  const QString help = plat::ProgramFile(QStringLiteral("Zolthelp.hlp"));
  if (FileExists(help)) plat::SetHelpFile(help);
  LoadIcon();

  if (!LanguageFile.isEmpty() && TranslateWelcomeWindow) TranslateWelcomeWindow(LanguageFile);
  Label3->SetCaption(ComPort);
  Label4->SetCaption(ComMode);
  if (FormsCreated()) PrepareOtherWindows();
  FShown = true;
  if (!FStartStepRan) Timer1->SetEnabled(true);
}

void TForm3::paintEvent(QPaintEvent* e) {
  TForm::paintEvent(e);
  // The first picture of the window goes to the screen when this returns;
  // the other windows are made in the next turn.
  if (FormsCreated() || FOthersQueued) return;
  FOthersQueued = true;
  QMetaObject::invokeMethod(this, [this] { CreateOtherWindows(); }, Qt::QueuedConnection);
}

void TForm3::CreateOtherWindows() {
  if (FormsCreated()) return;
  CreateForms();
  if (FShown) PrepareOtherWindows();
}

void TForm3::PrepareOtherWindows() {
  if (Form1) {
    ActivateWithoutEntering(Form1->TabSheet1);
    Form1->SetCaption(QString::fromLatin1(MainCaption));
    // The main window comes on the screen at the end of the welcome time:
    // its style is made now, while the welcome window waits, so that its
    // first show is quick. (Its native window is not: one made before the
    // show is placed by the window manager before the window is centred.)
    Form1->ensurePolished();
    // Its first picture is drawn once off the screen while the welcome
    // window waits, in a turn of its own, so that the pictures and glyphs it
    // needs are ready when it is shown.
    QMetaObject::invokeMethod(
        Form1,
        [] {
          if (!Form1 || Form1->isVisible()) return;
          QImage scratch(Form1->size(), QImage::Format_ARGB32_Premultiplied);
          Form1->render(&scratch);
        },
        Qt::QueuedConnection);
  }
  if (!CommandLineParams.isEmpty() &&
      CommandLineParams.front().compare(QLatin1String("-Debug"), Qt::CaseInsensitive) == 0 && myDebugForm) {
    myDebugForm->move(0, 0);
    myDebugForm->Show();
  }
}

void TForm3::Timer1Timer() {
  Timer1->SetEnabled(false);
  // The step belongs to the shown welcome window.
  if (!FShown) return;
  if (FStartStepRan) return;
  CreateOtherWindows();
  // Com Settings opened before the step began: the step waits for it and
  // then starts with the settings it left.
  if (Form6 && Form6->Modal()) {
    FStartWaitsForComSettings = true;
    return;
  }
  FStartStepRan = true;
  const std::uint32_t t0 = plat::GetTickCount();

  for (int counter = 0; counter < ProgressBar1->Max() && !plat::Terminated(); counter += 5) {
    ProgressBar1->SetPosition(ProgressBar1->Position() + 5);
    plat::ProcessMessages();
  }
  if (plat::Terminated()) return;

  if (Form1) Form1->SetCaption(QString::fromLatin1(MainCaption));
  LoadSplash();
  LoadIcon();
  if (!LanguageFile.isEmpty() && TranslateOtherWindows) TranslateOtherWindows(LanguageFile);
  LoadDialogCaptions();

  const double elapsed = MsSince(t0);
  if (elapsed < SplashMinimumMs - PortOpenLeadMs)
    TickDelay(static_cast<int>(SplashMinimumMs - PortOpenLeadMs - elapsed));
  if (plat::Terminated()) return;

  FWelcomeFrom = t0;
  TakeRoad();
  FWelcomeFrom.reset();
}

double TForm3::MsSince(std::uint32_t tick) { return (plat::GetTickCount() - tick) / plat::TimeScale(); }

void TForm3::WaitWelcomeTime(int beforeEndMs) {
  if (!FWelcomeFrom) return;
  const double rest = SplashMinimumMs - beforeEndMs - MsSince(*FWelcomeFrom);
  // The end of the welcome time after the opening: nothing runs in it, as
  // nothing ran while the port opened, so the step goes on as it did.
  if (rest > 0) plat::SleepScaled(static_cast<int>(rest));
}

void TForm3::TakeRoad() {
  const QString port = Label3->Caption();
  const QString mode = Label4->Caption();
  FRoadPending = true;
  const QString problem = PortNameProblem(port);
  if (!problem.isEmpty()) {
    TranslatedMessageDlg(problem, mtError, mbOK);
    return;
  }
  ModemMode = mode == QLatin1String("MODEM");
  try {
    OpenLink(port);
  } catch (const std::exception& e) {
    // The welcome window stays; Com Settings can open another port.
    plat::ShowException(e);
    return;
  }
  if (Form6) Form6->WritePendingSettings();
  FollowRoad();
}

void TForm3::ContinueRoad() {
  if (!FRoadPending) return;
  if (!VACom || !VACom->Active()) {
    TakeRoad();  // no port was opened yet: open the one the labels name
    return;
  }
  ModemMode = Label4->Caption() == QLatin1String("MODEM");
  FollowRoad();
}

void TForm3::FollowRoad() {
  FRoadPending = false;
  if (ModemMode) {
    WaitWelcomeTime(0);
    if (Form8) Form8->Show();
    return;
  }
  if (!Form1) {
    Hide();
    return;
  }
  WaitWelcomeTime(MainWindowLeadMs);
  ShowMainWindow();
  WaitWelcomeTime(0);
  Hide();
  ConnectMainWindow();
}

void ShowMainWindowConnecting() {
  if (!Form1) return;
  ShowMainWindow();
  ConnectMainWindow();
}

void TForm3::Button1Click() {
  CreateOtherWindows();
  if (!Form6) return;
  Form6->ShowModal();
  if (FStartWaitsForComSettings) {
    FStartWaitsForComSettings = false;
    Timer1Timer();
    return;
  }
  // A start step cut short by a port that would not open goes on once
  // Com Settings has opened one.
  if (FStartStepRan && FRoadPending) ContinueRoad();
}

void TForm3::FormClose(TCloseAction& /*action*/) {
  // The welcome window is the application's main window: closing it ends the run.
  plat::Terminate();
}

void TForm3::LoadDialogCaptions() {
  if (!DialogsForm) return;
  const TDialogsForm& d = *DialogsForm;
  TDialogTexts texts;
  texts.FWarning = d.lblWarning->Caption();
  texts.FError = d.lblError->Caption();
  texts.FInformation = d.lblInformation->Caption();
  texts.FConfirmation = d.lblConfirmation->Caption();
  texts.FCustom = d.lblCustom->Caption();
  texts.FYes = d.lblYes->Caption();
  texts.FNo = d.lblNo->Caption();
  texts.FOk = d.lblOk->Caption();
  texts.FCancel = d.lblCancel->Caption();
  texts.FAbort = d.lblAbort->Caption();
  texts.FRetry = d.lblRetry->Caption();
  texts.FIgnore = d.lblIgnore->Caption();
  texts.FAll = d.lblAll->Caption();
  texts.FNoToAll = d.lblNoToAll->Caption();
  texts.FYesToAll = d.lblYesToAll->Caption();
  texts.FHelp = d.lblHelp->Caption();
  SetDialogTexts(texts);
}
