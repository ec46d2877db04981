/*
 * Runs the command-mode window: a terminal on the controller's text command mode, the return to
 * the framed protocol and the automatic flash download. OpenTerminal enters command mode on the
 * master or on unit SlaveUnit with AppendTerminalText as the line handler, which feeds each piece
 * through AppendCommandPiece into Memo1, where Link.CmdLineOpen decides whether it extends the
 * last line. Waits go through Pause, which pumps events until Timer2's tick sets the shared
 * SioWaitElapsed. Button9Click leaves command mode and closes the window; Timer1 runs the download
 * that ArmFlashDownload schedules, and FFlashArmed blocks a second one until it ends.
 */
#include "service/ZOLT_Com.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QPalette>

#include "device/api/Comm_commands.h"
#include "device/flows/Comm_autoflash.h"
#include "device/flows/Comm_service.h"
#include "device/flows/Comm_transfers.h"
#include "device/link/Comm_exchange.h"
#include "device/link/Comm_unit.h"
#include "device/model/ZOLT_Classes.h"
#include "frame/DialogSupport.h"
#include "mainwin/GUI.h"
#include "platform/DialogsTranslation.h"
#include "platform/Placement.h"
#include "platform/Pump.h"

TSio* Sio = nullptr;
// Shared with Timer2Timer: Pause clears it, the tick sets it, and the wait ends on it.
bool SioWaitElapsed = false;

namespace {

// The window's sizes: idle, as the terminal, after Default mode, and as the
// connect shows it.
constexpr int IdleWidth = 352, IdleHeight = 204;
constexpr int TerminalWidth = 683, TerminalHeight = 600;
constexpr int DefaultModeWidth = 440, DefaultModeHeight = 257;
constexpr int ProbeWidth = 350, ProbeHeight = 250;
// Timer2's first interval in milliseconds; Pause waits at most this plus 1000, so 4500 ms, until a
// flash download sets another interval.
constexpr int PauseInterval = 3500;

// The unit number that the slave terminal passes to EnterUnitCommandMode.
constexpr int SlaveUnit = 2;

}  // namespace

void AppendCommandPiece(TMemoLines& Lines, const QString& Line) {
  // With the last line "OK>" still open, a piece "ver" turns it into "OK>ver": the last line is
  // removed and re-added joined.
  if (Link.CmdLineOpen && Lines.Count() > 0) {
    const int last = Lines.Count() - 1;
    const QString joined = Lines.Strings(last) + Line;
    Lines.Delete(last);
    Lines.Add(joined);
    return;
  }
  // An open line in an emptied memo becomes its first line, even when empty.
  if (Link.CmdLineOpen || !Line.isEmpty()) Lines.Add(Line);
}

void AppendTerminalText(const QString& Line) {
  // Without the window the text is dropped.
  if (Sio) AppendCommandPiece(Sio->Memo1->Lines(), Line);
}

TSio::TSio()
    : TForm("Sio"),
      Label3(plat::PlacedLabel(this, "Label3", "The ZOLT has changed into  COMMAND MODE", 16, 8)),
      Label4(plat::PlacedLabel(this, "Label4", "for use of relevant commands", 16, 30)),
      Label7(plat::PlacedLabel(this, "Label7", QString(), 16, 54)),
      Button5(plat::PlacedButton(this, "Button5", "Command mode", 16, 96, 150)),
      Button1(plat::PlacedButton(this, "Button1", "Slave Command mode", 184, 96, 150)),
      Memo1(new TMemo(this, "Memo1")),
      Edit1(plat::PlacedEdit(this, "Edit1", CommandLineLength, 8, 508, 667)),
      Button8(plat::PlacedButton(this, "Button8", "Send Command", 8, 548, 150)),
      Button9(plat::PlacedButton(this, "Button9", "Default mode", 266, 548, 150)),
      Button2(plat::PlacedButton(this, "Button2", "Clear Screen", 525, 548, 150)),
      Label1(plat::PlacedLabel(this, "Label1", "BLOCKS LEFT", 184, 54)),
      Label2(plat::PlacedLabel(this, "Label2", QString(), 290, 54)),
      Timer1(new TTimer(this, AutoFlashStartDelay, false)),
      Timer2(new TTimer(this, PauseInterval, false)),
      Restart(plat::HiddenLabel(this, "Restart", "System restarting !!!")),
      MasterMode(plat::HiddenLabel(this, "MasterMode", "Master Command Mode")),
      FileError(plat::HiddenLabel(this, "FileError", "File do not exists !!!")),
      Master(plat::HiddenLabel(this, "Master", "Master ZOLT")),
      Slave(plat::HiddenLabel(this, "Slave", "Slave ZOLT")),
      NoDefaultAnswer(plat::HiddenLabel(this, "NoDefaultAnswer",
                                        "The ZOLT did not answer the return to default mode.")),
      FlashStopped(plat::HiddenLabel(this, "FlashStopped", "The flash download was stopped.")) {
  SetCaption("Commandmode");
  SetPosition(TPosition::poScreenCenter);
  // No title-bar buttons: the window closes through Default mode only. Its
  // size is set by what it shows (ResizeCentred), not by the user.
  SetBorder(TBorderStyle::bsSingle, 0);
  setFixedSize(IdleWidth, IdleHeight);
  Timer1->setObjectName("Timer1");
  Timer2->setObjectName("Timer2");
  Timer1->OnTimer = [this] { Timer1Timer(); };
  Timer2->OnTimer = [this] { Timer2Timer(); };

  Memo1->setGeometry(8, 80, 667, 420);
  Memo1->SetReadOnly(true);
  Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  QPalette colours = Memo1->palette();
  colours.setColor(QPalette::Base, Qt::black);
  colours.setColor(QPalette::Text, Qt::yellow);
  Memo1->setPalette(colours);
  // The terminal controls stay hidden until OpenTerminal; Label1 and Label2 show only during a
  // flash download.
  SetTerminalVisible(false);
  Label1->SetVisible(false);
  Label2->SetVisible(false);

  Button5->OnClick = [this] { Button5Click(); };
  Button1->OnClick = [this] { Button1Click(); };
  Button8->OnClick = [this] { Button8Click(); };
  Button9->OnClick = [this] { Button9Click(); };
  Button2->OnClick = [this] { Button2Click(); };
  // Enter reaches the edit as a key, not as a typed character.
  Edit1->OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    QChar typed(QLatin1Char('\r'));
    Edit1KeyPress(typed);
    // Edit1KeyPress nulls the character when it took the CR; key is then cleared to 0.
    if (typed.isNull()) key = 0;
  };
}

void TSio::SetTerminalVisible(bool On) {
  for (QWidget* w : std::initializer_list<QWidget*>{Memo1, Edit1, Button8, Button9, Button2}) w->setVisible(On);
}

// The window's size changes while it may be up: it is placed again as its
// position says (centred on the screen).
void TSio::ResizeCentred(int Width, int Height) {
  setFixedSize(Width, Height);
  move(PlacedAt());
}

// Timer2 is disabled after the wait whether it ticked or the limit ran out, so a late tick cannot
// set the flag for the next pause.
void TSio::Pause() {
  SioWaitElapsed = false;
  Timer2->SetEnabled(true);
  plat::WaitUntil([] { return SioWaitElapsed; }, Timer2->Interval() + 1000);
  Timer2->SetEnabled(false);
}

void TSio::Timer2Timer() {
  // One tick per pause: the timer stops itself.
  Timer2->SetEnabled(false);
  SioWaitElapsed = true;
}

void TSio::FormShow() {
  // No keep-alive traffic while the window is up; Button9Click turns it back on.
  Exchange.SetKeepAlive(false);
  SetHourglass(false);
  // The slave terminal is offered only on a system that is not small, and Button5 then names the
  // master.
  Button1->SetVisible(!SmallSystem);
  if (!SmallSystem) Button5->SetCaption(MasterMode->Caption());
}

void TSio::ShowForProbe() {
  // Read by Button9Click, which then brings the welcome page to the front.
  FShownByConnect = true;
  ResizeCentred(ProbeWidth, ProbeHeight);
  SetTerminalVisible(false);
  Button5->SetVisible(true);
  Show();
}

void TSio::closeEvent(QCloseEvent* e) {
  // Not from the title bar (or the window manager): Default mode closes it.
  if (e->spontaneous()) {
    e->ignore();
    return;
  }
  TForm::closeEvent(e);
}

void TSio::FormClose(TCloseAction& /*Action*/) {
  if (!Form1) return;
  Form1->setEnabled(true);
  Form1->Show();
}

void TSio::Button5Click() { OpenTerminal(false); }
void TSio::Button1Click() { OpenTerminal(true); }

void TSio::OpenTerminal(bool ToSlave) {
  // The controller would not be asked: the window stays as it is.
  if (RefusedWhileLinkBusy()) return;
  ResizeCentred(TerminalWidth, TerminalHeight);
  // The memo is emptied before command mode is entered, so the controller's first answer starts
  // the screen.
  Memo1->Clear();
  SetTerminalVisible(true);
  Edit1->setFocus();
  Button1->SetVisible(false);
  Button5->SetVisible(false);
  Exchange.SetKeepAlive(false);
  // Whatever the controller answers, the terminal opens.
  if (ToSlave)
    EnterUnitCommandMode(AppendTerminalText, SlaveUnit);
  else
    EnterCommandMode(AppendTerminalText);
  // The controller gets a pause before the label names which one the terminal talks to.
  Pause();
  Label7->SetCaption(ToSlave ? Slave->Caption() : Master->Caption());
}

void TSio::Button8Click() {
  SendLine(Edit1->Text());
  Edit1->SetText(QString());
}

void TSio::Edit1KeyPress(QChar& Key) {
  if (Key != QLatin1Char('\r')) return;
  // A null key tells the key-down handler that the CR was taken.
  Key = QChar();
  Button8Click();
}

void TSio::Button2Click() {
  Memo1->Clear();
  SendLine(QStringLiteral(" "));
}

void TSio::Button9Click() {
  ResizeCentred(DefaultModeWidth, DefaultModeHeight);
  SetTerminalVisible(false);
  Button5->SetVisible(true);
  SetHourglass(true);
  // Pause is handed to ReturnToDefaultMode as its way to wait; the result says whether the
  // controller answered.
  const bool answered = ReturnToDefaultMode([this] { Pause(); });
  // The connect had found command mode and built no device model: it runs again.
  const bool reconnect = FShownByConnect;
  FShownByConnect = false;
  // Close is not spontaneous, so closeEvent passes it on instead of ignoring it.
  Close();
  SetHourglass(false);
  Exchange.SetKeepAlive(true);
  // The failure is reported after the window has closed and the keep-alive is back.
  if (!answered) ShowRequestFailed(NoDefaultAnswer->Caption());
  if (!Form1) return;
  Form1->activateWindow();
  if (reconnect) Form1->FocusWelcomePage();
}

void TSio::ArmFlashDownload() {
  // A request while one is pending or running is ignored; FFlashArmed is cleared only after
  // RunAutoFlashDownload returns.
  if (FFlashArmed) return;
  FFlashArmed = true;
  Timer1->SetInterval(AutoFlashStartDelay);
  Timer1->SetEnabled(true);
}

void TSio::Timer1Timer() {
  // One shot: the download runs once per arming.
  Timer1->SetEnabled(false);
  Label1->SetVisible(true);
  Label2->SetCaption(QString());
  Label2->SetVisible(true);
  TAutoFlashProgress progress;
  progress.OnFile = [this](const QString& FileName) { Memo1->Lines().Add(FileName); };
  // The download's pause sets Timer2's interval for the window's later pauses.
  progress.Pause = [this](int Ms) {
    Timer2->SetInterval(Ms);
    Pause();
  };
  progress.OnBlocksLeft = [this](int Left) { Label2->SetCaption(QString::number(Left)); };
  // The download runs here to its end; file names go to the memo and the blocks left to Label2
  // through the progress callbacks.
  const TAutoFlashOutcome outcome = RunAutoFlashDownload(AutoFlashFileName(), progress);
  // Cleared before the outcome is shown, so the controller can arm the next download.
  FFlashArmed = false;
  switch (outcome.Result) {
    case TAutoFlashResult::Sent:
      // Sent: both labels stay visible, Label1 now with the restart text.
      Label1->SetCaption(Restart->Caption());
      Label2->SetCaption(QString());
      return;
    case TAutoFlashResult::FileMissing:
    case TAutoFlashResult::FileInvalid:
    case TAutoFlashResult::Busy:
      // The download did not run to its end: the progress labels go away and one message says why.
      Label1->SetVisible(false);
      Label2->SetVisible(false);
      if (outcome.Result == TAutoFlashResult::FileMissing)
        TranslatedShowMessage(FileError->Caption());
      else if (outcome.Result == TAutoFlashResult::FileInvalid)
        TranslatedShowMessage(outcome.FaultText);
      else
        TranslatedShowMessage(FlashStopped->Caption());
      return;
    case TAutoFlashResult::Stopped:
      // Stopped: the labels stay with the last count; a silent controller gets its own text,
      // otherwise the transfer's verdict picks the message.
      if (outcome.ControllerSilent)
        TranslatedShowMessage(TakeControllerSilentText());
      else
        ShowRequestFailed(IsStrangeVerdict(outcome.Transfer) ? QStringLiteral("Somethings fishy") : FlashStopped->Caption());
      return;
  }
}
