// The serial link: port, timers, senders, waits, receive buffer, protocol
// log, trace feed and the carrier-change handler. The receive engine itself
// is in Comm_engine.cpp.
#include "device/Comm_unit.h"

#include <QDate>
#include <QTime>
#include <algorithm>

#include "device/Comm_internal.h"
#include "device/DialogsTranslation.h"
#include "device/ZOLT_Classes.h"
#include "frame/STDMesg.h"
#include "frame/Status_Sort.h"
#include "frame/Unit6.h"
#include "frame/Upstart.h"
#include "frame/language.h"
#include "mainwin/GUI.h"
#include "mainwin/Ph_Book.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Pump.h"
#include "service/Back_Rest.h"
#include "service/Debug.h"
#include "service/Diag_Old.h"
#include "service/GUI2.h"
#include "service/Iwu_Option.h"
#include "service/ZOLT_Com.h"

// ---------------------------------------------------------------------------
// Unit state

std::unique_ptr<TVACom> VACom;
// The link's three timers are rebuilt by each OpenLink and destroyed by CloseLink; until the first
// OpenLink they are null, which is why every handler here tests them before use.
std::unique_ptr<TCheckTimer> CheckTimer;
std::unique_ptr<TRcvTimer> RcvTimer;
std::unique_ptr<TEnqTimer> EnqTimer;
TMsg LinkMsg;
std::shared_ptr<TQdv_Msg> QdvActive1;
std::shared_ptr<TQdv_Msg> QdvActive2;
std::shared_ptr<TQdv_Msg> QdvActive3;

// One larger than RcvBufSize because the buffer is used from index 1: StoreRxByte puts the first
// byte at [1], so RcvCount is both the count and the index of the last byte, and [0] stays unused.
std::array<std::uint8_t, RcvBufSize + 1> RcvBuf{};
int RcvCount = 0;
bool DlePaired = false;
// Filled 1-based like RcvBuf; WaitReply treats it as complete when ReplyLen equals ReplyBuf[4] +
// 7.
std::array<std::uint8_t, RcvBufSize + 1> ReplyBuf{};
int ReplyLen = 0;
bool ReplyReady = false;
std::array<std::uint8_t, SendBufSize> SendBuf{};
int SendLen = 0;

std::unique_ptr<TTextLog> ProtocolLog;
bool LogEnabled = false;
int BaudSelect = 1;
bool RcvTimedOut = false;
std::uint8_t RxEventCount = 0;
std::uint8_t RxEventSeen = 0;
std::uint8_t TxSeq = 0;

bool RequestPending = false;
bool AwaitingReply = false;
bool EnterCmdMode = false;
bool CmdAckWait = false, CmdAcked = false;
bool EtbStatusSeen = false;
bool CallSetupWait = false, CallSetupAcked = false;
bool BulkRead = false, BulkMode = false, BulkReadDone = false, BulkDone = false;
int BulkMark = 0;
std::uint8_t BulkAckSeq = 0;
// Set when anything arrives from the controller; senders and waits clear it first, so a true value
// means an answer came after that point.
bool DataReceived = false;
bool RawAckWait = false, RawAckMode = false, RawAck = false, RawNak = false;
TRestartExpectation RestartExpected;
bool RestartSeen = false;
bool EnqAfterSend = false;
bool DiagLogDone = false, DiagLogFinished = false;
bool DialerMode = false, DiagBlockOpen = false, CommandMode = false, CaptureMode = false;
bool CmdLinesOff = false;

// How the most recent send or wait ended; EnterWith in Comm_service.cpp reads it to turn a failed
// command-mode entry into TimedOut, Busy or NotEntered.
TWaitEnd LastWaitEnd = TWaitEnd::None;
std::function<void(TVACom&)> LinkPortOpener;

ITraceSink* TraceSink = nullptr;
QString DebugPendingLine;
int DebugLineCount = 0;

TVACom::~TVACom() = default;

namespace {

const char* const ProtocolLogName = "Wheeee.txt";
const char* const RestartTimedOutText =
    "The controller did not announce its restart within 60 seconds; the link resumes.";

// These depths let LinkBusy refuse a second command while a wait or a TCommandGuard is active; a
// device-model release asked for meanwhile waits in gReleasePending.
int gWaitDepth = 0;        // waits running
int gReplyWaitDepth = 0;   // of them, WaitReply
int gGuardDepth = 0;       // command guards held
bool gReleasePending = false;
std::unique_ptr<TTimer> gRestartDeadline;

// Called whenever a wait or guard ends, so a release requested during a command runs as soon as
// the last holder lets go and never in the middle of one.
void RunDeferredRelease() {
  if (!gReleasePending || LinkBusy()) return;
  gReleasePending = false;
  ReleaseDeviceModel();
}

// Disabled first so the deadline fires once; if the restart was announced in time the expectation
// is already off and nothing else happens, otherwise the link resumes polling and the user is
// told.
void RestartDeadlinePassed() {
  if (gRestartDeadline) gRestartDeadline->SetEnabled(false);
  if (!RestartExpected) return;
  // Assigning false goes through TRestartExpectation::operator=, which disables the deadline timer
  // again.
  RestartExpected = false;
  comm::TraceLine("restart not announced in time");
  comm::RequestPoll();
  TranslatedShowMessage(QString::fromLatin1(RestartTimedOutText));
}

template <class T>
void ReplaceTimer(std::unique_ptr<T>& timer, int interval, void (*handler)()) {
  if (timer) timer->SetEnabled(false);
  timer = std::make_unique<T>(nullptr, interval, false);
  timer->OnTimer = handler;
}

// The flags that opening the port, a wait's end and the like reset.
void ClearLinkFlags() {
  // Called by both OpenLink and CloseLink, so no mode, partial frame or pending transaction of one
  // link carries over into the next.
  CmdLineOpen = false;
  IwuDatabaseLoaded = false;
  CaptureMode = false;
  RequestPending = false;
  TxSeq = 0;
  RestartSeen = false;
  RestartExpected = false;
  EnqAfterSend = false;
  CmdLinesOff = false;
  // Every other mode and transaction flag, so nothing of an earlier link survives.
  AwaitingReply = false;
  EnterCmdMode = false;
  CmdAckWait = CmdAcked = false;
  EtbStatusSeen = false;
  CallSetupWait = CallSetupAcked = false;
  BulkRead = BulkMode = BulkReadDone = BulkDone = false;
  BulkMark = 0;
  BulkAckSeq = 0;
  RawAckWait = RawAckMode = RawAck = RawNak = false;
  DiagLogDone = false;
  DialerMode = DiagBlockOpen = CommandMode = false;
  RcvTimedOut = false;
  ReplyReady = false;
  ReplyLen = 0;
  RcvCount = 0;
  DlePaired = false;
  // Clears the receive engine's own state, kept in Comm_engine.cpp, together with the buffers
  // above.
  comm::ResetEngine();
}

// A wait's bookkeeping: one wait at a time, its end actions on every way out.
class TWaitScope {
 public:
  // Each wait holds one of these for its whole run; the callers check gWaitDepth before building
  // it, so only one wait runs at a time and a second gets TWaitEnd::Busy.
  explicit TWaitScope(bool replyWait) : FReplyWait(replyWait) {
    ++gWaitDepth;
    if (FReplyWait) ++gReplyWaitDepth;
  }
  // Runs on every return path, so the reply timer is stopped and a deferred release runs even when
  // the wait ends early.
  ~TWaitScope() {
    if (RcvTimer) RcvTimer->SetEnabled(false);
    --gWaitDepth;
    if (FReplyWait) --gReplyWaitDepth;
    RunDeferredRelease();
  }
  TWaitScope(const TWaitScope&) = delete;
  TWaitScope& operator=(const TWaitScope&) = delete;

 private:
  bool FReplyWait;
};

// The end actions of the framed waits.
void EndTransaction() {
  // Shared end of the framed waits: the sequence number restarts at 0 and the receive buffer is
  // emptied, ready for the next request.
  AwaitingReply = false;
  RequestPending = false;
  EnterCmdMode = false;
  RawAckWait = false;
  TxSeq = 0;
  RcvCount = 0;
}

// Pumps until done() or the reply timer fires; the timer's own tick and the
// pump's deadline both end it.
void PumpWithReplyTimer(const std::function<bool()>& done) {
  // Disabling and re-enabling restarts the timer, so each wait gets the full RcvTimerInterval
  // rather than what is left of an earlier one.
  RcvTimedOut = false;
  if (RcvTimer) {
    RcvTimer->SetEnabled(false);
    RcvTimer->SetEnabled(true);
  }
  // The pump's own deadline equals the timer interval, so the wait ends whether or not the timer's
  // tick gets to run.
  const bool ended = plat::WaitUntil([&] { return done() || RcvTimedOut; }, RcvTimerInterval);
  // Marks a timeout the timer's tick did not report, so callers see RcvTimedOut either way; an
  // ending caused by termination is left to plat::Terminated().
  if (!ended && !plat::Terminated()) RcvTimedOut = true;
  if (RcvTimer) RcvTimer->SetEnabled(false);
}

// A reply is complete when its length is byte 4 plus 7: for example, ReplyBuf[4] = 10 needs
// ReplyLen = 17.
bool ReplyComplete() { return ReplyReady && ReplyLen >= 4 && ReplyLen == ReplyBuf[4] + 7; }

// Yields the form only when it exists and is shown, so callers can test and use it in one step.
QWidget* Visible(TForm* form) { return form && form->Visible() ? form : nullptr; }

void CloseIfVisible(TForm* form) {
  if (form && form->Visible()) form->Close();
}

}  // namespace

// ---------------------------------------------------------------------------
// Restart expectation

TRestartExpectation& TRestartExpectation::operator=(bool on) {
  // The timer is created on first use and kept until CloseLink resets it.
  FOn = on;
  if (on) {
    if (!gRestartDeadline) {
      gRestartDeadline = std::make_unique<TTimer>(nullptr, RestartDeadline, false);
      gRestartDeadline->OnTimer = RestartDeadlinePassed;
    }
    // A new expectation gets the full deadline.
    gRestartDeadline->SetEnabled(false);
    gRestartDeadline->SetEnabled(true);
  } else if (gRestartDeadline) {
    gRestartDeadline->SetEnabled(false);
  }
  return *this;
}

// ---------------------------------------------------------------------------
// One command at a time

bool LinkBusy() { return gWaitDepth > 0 || gGuardDepth > 0; }

// Takes the command slot only when neither a wait nor another guard holds it; callers test the
// guard and back off when it failed.
TCommandGuard::TCommandGuard() : FAcquired(!LinkBusy()) {
  if (FAcquired) ++gGuardDepth;
}

// Only a guard that took the slot gives it back, so a failed guard leaves the depth alone.
TCommandGuard::~TCommandGuard() {
  if (!FAcquired) return;
  --gGuardDepth;
  RunDeferredRelease();
}

namespace comm {

bool ReplyWaitActive() { return gReplyWaitDepth > 0; }

// Marks the release as wanted and runs it now if the link is idle; otherwise the next ending wait
// or guard runs it.
void ReleaseDeviceModelWhenFree() {
  gReleasePending = true;
  RunDeferredRelease();
}

int WritePort(const std::uint8_t* bytes, int count) {
  // -1 means no open port; partial writes return the count written, which callers compare with
  // what they asked for.
  if (!VACom || !VACom->Active()) return -1;
  return VACom->WriteBuf(bytes, count);
}

void LogLine(const QString& fileText, const QString& traceText) {
  // The file line and the trace line are written only while logging is on; a failed file write
  // ends the caller with an exception carrying the log's error.
  if (!LogEnabled) return;
  if (ProtocolLog && ProtocolLog->IsOpen() && !ProtocolLog->WriteLine(fileText))
    throw plat::Exception(ProtocolLog->LastError());
  DebugMonitorLine(traceText, true);
}

void TraceLine(const QString& text) { DebugMonitorLine(text, true); }

QString DecBytes(const std::uint8_t* bytes, int count) {
  QString s;
  for (int i = 0; i < count; ++i) s += QString::number(bytes[i]) + QLatin1Char(' ');
  return s;
}

QString HexBytes(const std::uint8_t* bytes, int count) {
  QString s;
  for (int i = 0; i < count; ++i) s += ByteToHex(bytes[i]) + QLatin1Char(' ');
  return s;
}

// Enabling the one-shot ENQ timer schedules a single poll after EnqTimerInterval rather than
// sending at once.
void RequestPoll() {
  if (EnqTimer) EnqTimer->SetEnabled(true);
}

void CloseWorkingForms(bool restartOrder) {
  // The restart order also closes Form6 and Form9; the other order stops Form7's Timer2 before
  // closing Form7 so it cannot tick into a closed form.
  if (restartOrder) {
    for (TForm* form : std::initializer_list<TForm*>{Form2, Form6, Form10, Form11, Form12, Form13, Form7, Form9})
      CloseIfVisible(form);
  } else {
    for (TForm* form : std::initializer_list<TForm*>{Form2, Form10, Form11, Form12, Form13}) CloseIfVisible(form);
    if (Visible(Form7)) {
      if (Form7->Timer2) Form7->Timer2->SetEnabled(false);
      Form7->Close();
    }
  }
  if (Visible(Sio)) {
    // The command-mode window's pending wait is terminated before the window closes.
    plat::Terminate();
    Sio->Close();
  }
  CloseIfVisible(STD_Mesg);
}

void ShowSystemMessage() {
  if (!STD_Mesg) return;
  // The system message borrows its texts from two of Form2's labels and blanks the third line.
  if (STD_Mesg->Label1 && Form2 && Form2->Form2Text16) STD_Mesg->Label1->SetCaption(Form2->Form2Text16->Caption());
  if (STD_Mesg->Label2 && Form2 && Form2->Form2Text17) STD_Mesg->Label2->SetCaption(Form2->Form2Text17->Caption());
  if (STD_Mesg->Label3) STD_Mesg->Label3->SetCaption(QString());
  STD_Mesg->Show();
}

void ShowWelcomeTab() {
  if (!Form1 || !Form1->TabSheet1) return;
  Form1->TabSheet1->SetTabVisible(true);
  Form1->TabSheet1->SetEnabled(true);
}

}  // namespace comm

TQdvTimeStamp QdvNow() {
  // Date counts days with QDate(1, 1, 1) as day 1; Time is milliseconds since midnight.
  static const qint64 firstDay = QDate(1, 1, 1).toJulianDay();
  TQdvTimeStamp t;
  t.Time = QTime::currentTime().msecsSinceStartOfDay();
  t.Date = static_cast<std::int32_t>(QDate::currentDate().toJulianDay() - firstDay + 1);
  return t;
}

// ---------------------------------------------------------------------------
// Opening and closing

bool OpenLink(const QString& PortName) {
  // Flags are cleared before anything else, so even a link whose log fails to open starts from a
  // clean state.
  ClearLinkFlags();

  if (ProtocolLog) ProtocolLog->Close();
  ProtocolLog.reset();
  if (LogEnabled) {
    ProtocolLog = std::make_unique<TTextLog>();
    // When the protocol log cannot be opened the function throws before any timer or port is
    // touched.
    if (!ProtocolLog->Open(QString::fromLatin1(ProtocolLogName), true)) {
      const QString reason = ProtocolLog->LastError();
      ProtocolLog.reset();
      throw plat::Exception(reason);
    }
  }

  ReplaceTimer(CheckTimer, CheckTimerInterval, CheckTimerTimer);
  RxEventCount = RxEventSeen = 0;
  ReplaceTimer(RcvTimer, RcvTimerInterval, RcvTimerTimer);
  ReplaceTimer(EnqTimer, EnqTimerInterval, EnqTimerTimer);
  QdvActive1 = std::make_shared<TQdv_Msg>();
  QdvActive2 = std::make_shared<TQdv_Msg>();
  QdvActive3 = std::make_shared<TQdv_Msg>();
  LinkMsg = TMsg{};

  if (VACom) VACom->Close();
  VACom = std::make_unique<TVACom>();
  VACom->CtsFlowControl = true;
  // The port name gets the device-namespace prefix; BaudSelect 2 chooses 9600 baud and any other
  // value 19200.
  VACom->DeviceName = QStringLiteral("\\\\.\\") + PortName;
  VACom->BaudRate = BaudSelect == 2 ? 9600 : 19200;
  VACom->DataBits = 8;
  VACom->ReadBufSize = ChunkBufSize;
  VACom->WriteBufSize = ChunkBufSize;
  VACom->OnRxChar = VAComRxChar;
  VACom->OnRlsd = VAComRlsd;
  VACom->StopBits = 1;
  VACom->Parity = 'N';

  // LinkPortOpener, when set, replaces the ordinary Open, for example to attach another endpoint;
  // the handshake lines are still raised after it.
  if (LinkPortOpener)
    LinkPortOpener(*VACom);
  else
    VACom->Open();
  VACom->SetDTR(true);
  VACom->SetRTS(true);
  // The result is the CTS state after DTR and RTS are raised, that is, whether the other side
  // answered the handshake.
  return VACom->CTS();
}

void CloseLink() {
  // Timers are disabled before being destroyed so none fires while the link is being taken down.
  for (TTimer* timer : std::initializer_list<TTimer*>{CheckTimer.get(), RcvTimer.get(), EnqTimer.get()})
    if (timer) timer->SetEnabled(false);
  CheckTimer.reset();
  RcvTimer.reset();
  EnqTimer.reset();
  // The restart deadline is dropped as well; a later expectation creates a new one.
  gRestartDeadline.reset();
  if (VACom) VACom->Close();
  VACom.reset();
  if (ProtocolLog) ProtocolLog->Close();
  ProtocolLog.reset();
  ClearLinkFlags();
}

// ---------------------------------------------------------------------------
// Timers

void CheckTimerTimer() {
  // A tick that saw new receive events since the last one only records them; a tick with no
  // traffic polls with ENQ. The counters are bytes compared for inequality, so they wrap around.
  if (RxEventCount != RxEventSeen)
    RxEventSeen = RxEventCount;
  else
    SendEnq();
  if (CommandMode && Sio) Sio->Show();
}

void RcvTimerTimer() {
  if (RcvTimer) RcvTimer->SetEnabled(false);
  RcvTimedOut = true;
}

void EnqTimerTimer() {
  // One-shot: each RequestPoll gives exactly one logged ENQ.
  if (EnqTimer) EnqTimer->SetEnabled(false);
  comm::LogLine(QStringLiteral("<-- $05 $31 To ZOLT"), QStringLiteral("<-- 05 31 To ZOLT"));
  SendEnq();
}

// ---------------------------------------------------------------------------
// Senders

int SendEnq() {
  std::array<std::uint8_t, 2> b{};
  BuildEnq1(b);
  // A plain ENQ ends any wait for a go-ahead that SendEnq2 started.
  comm::SetGoAheadAwaited(false);
  const int n = comm::WritePort(b.data(), 2);
  // Only a missing or closed port gives -1 and the error message; a written ENQ restarts the frame
  // sequence at 0.
  if (n == -1) {
    TranslatedShowMessage(Form14 && Form14->CommText17 ? Form14->CommText17->Caption()
                                                       : QStringLiteral("Communication Error"));
  } else {
    TxSeq = 0;
  }
  return n;
}

int SendEnq2() {
  std::array<std::uint8_t, 2> b{};
  BuildEnq2(b);
  const int n = comm::WritePort(b.data(), 2);
  // The go-ahead is awaited only when both bytes went out.
  comm::SetGoAheadAwaited(n == 2);
  return n;
}

int SendAck0() {
  std::array<std::uint8_t, 2> b{};
  BuildAck(b, 0);
  const int n = comm::WritePort(b.data(), 2);
  comm::LogLine(QStringLiteral("<-- $00 $06 ACK. to ZOLT"), QStringLiteral("<-- 00 06 ACK. to ZOLT"));
  return n;
}

int SendDataTrunc() {
  std::array<std::uint8_t, 2> b{};
  BuildDleEsc(b);
  const int n = comm::WritePort(b.data(), 2);
  comm::LogLine(QStringLiteral("<-- $10 $1B Data Trunc to ZOLT"), QStringLiteral("<-- 10 1B Data Trunc to ZOLT"));
  return n;
}

int SendLine(const QString& S) {
  DataReceived = false;
  const QByteArray text = plat::ToCp1252(S);
  // The text plus its CR must fit SendBuf, so at most SendBufSize - 1 bytes of CP1252 text; a
  // longer line is refused without writing.
  if (text.size() + 1 > SendBufSize) return SendLineTooLong;
  std::copy(text.begin(), text.end(), SendBuf.begin());
  SendBuf[text.size()] = 0x0D;
  SendLen = static_cast<int>(text.size()) + 1;
  return comm::WritePort(SendBuf.data(), SendLen);
}

int SendBlockWaitAck(const std::uint8_t* Buf, int Count) {
  // Refused before writing, so a busy link never sees the block.
  if (gWaitDepth > 0) {
    LastWaitEnd = TWaitEnd::Busy;
    return BlockWriteFailed;
  }
  if (comm::WritePort(Buf, Count) != Count) {
    LastWaitEnd = TWaitEnd::WriteFailed;
    return BlockWriteFailed;
  }
  // The scope is taken only after a complete write, so a failed write does not count as a wait.
  TWaitScope scope(false);
  RawAckWait = true;
  RawAck = false;
  RawNak = false;
  // The outcome is read from the flags, not from this result, so an ACK arriving at the deadline
  // still counts.
  plat::WaitUntil([] { return RawAck || RawNak; }, BlockAckTimeout);
  RawAckWait = false;
  if (RawAck) {
    LastWaitEnd = TWaitEnd::RawAck;
    return BlockAcked;
  }
  if (RawNak) {
    LastWaitEnd = TWaitEnd::RawNak;
    return BlockNaked;
  }
  LastWaitEnd = plat::Terminated() ? TWaitEnd::Terminated : TWaitEnd::TimedOut;
  return BlockTimedOut;
}

// ---------------------------------------------------------------------------
// Waits

bool WaitReply(std::uint8_t* Buf, int Size) {
  if (gWaitDepth > 0) {
    LastWaitEnd = TWaitEnd::Busy;
    return false;
  }
  TWaitScope scope(true);
  CallSetupAcked = false;
  DataReceived = false;
  RequestPending = true;
  ReplyReady = false;
  ReplyLen = 0;
  EtbStatusSeen = false;
  // A raw-transfer request ends with the controller's acceptance; an
  // acknowledgement or log end left over from earlier traffic ends nothing.
  const bool rawWait = RawAckWait;
  const bool diagDoneBefore = DiagLogDone;
  const auto rawAcked = [&] { return rawWait && RawAck; };
  const auto diagDone = [&] { return DiagLogDone && !diagDoneBefore; };

  PumpWithReplyTimer([&] {
    return ReplyComplete() || CommandMode || rawAcked() || CallSetupAcked || diagDone() || EtbStatusSeen;
  });

  bool result = false;
  // Termination and timeout are checked before the success cases, so a reply that arrives with the
  // timeout still reports TimedOut.
  if (plat::Terminated()) {
    LastWaitEnd = TWaitEnd::Terminated;
  } else if (RcvTimedOut) {
    LastWaitEnd = TWaitEnd::TimedOut;
  } else if (rawAcked()) {
    LastWaitEnd = TWaitEnd::RawAck;
    result = true;
  } else if (CommandMode) {
    LastWaitEnd = TWaitEnd::CommandMode;
    result = true;
  } else if (CallSetupAcked) {
    LastWaitEnd = TWaitEnd::CallSetup;
    result = true;
  } else if (ReplyComplete()) {
    // Buf[0] gets the low byte of ReplyLen and Buf[1..] at most Size - 1 bytes: ReplyLen 17 with
    // Size 10 copies 9 bytes and Buf[0] becomes 17.
    const int n = std::min(ReplyLen, Size - 1);
    if (Buf && Size > 0) {
      Buf[0] = static_cast<std::uint8_t>(ReplyLen & 0xFF);
      std::copy_n(ReplyBuf.begin() + 1, std::max(n, 0), Buf + 1);
    }
    // The reply bytes are zeroed and the ready flag dropped so the next wait cannot see this reply
    // again.
    std::fill_n(ReplyBuf.begin() + 1, ReplyLen, std::uint8_t{0});
    ReplyLen = 0;
    ReplyReady = false;
    LastWaitEnd = TWaitEnd::Reply;
    result = true;
  } else if (EtbStatusSeen) {
    LastWaitEnd = TWaitEnd::Refused;
  } else {
    // The only condition left here is a diagnostic log that ended during this wait.
    LastWaitEnd = TWaitEnd::DiagLogDone;
  }
  CallSetupWait = false;
  DiagLogDone = false;
  EndTransaction();
  return result;
}

bool WaitCmdAck(std::uint8_t* /*Buf*/, int /*Size*/) {
  if (gWaitDepth > 0) {
    LastWaitEnd = TWaitEnd::Busy;
    return false;
  }
  TWaitScope scope(false);
  EtbStatusSeen = false;
  DataReceived = false;
  RequestPending = true;
  CmdAcked = false;
  CmdAckWait = true;
  PumpWithReplyTimer([] { return CmdAcked || EtbStatusSeen; });

  bool result = false;
  if (CmdAcked) {
    LastWaitEnd = TWaitEnd::Accepted;
    result = true;
  } else if (EtbStatusSeen) {
    LastWaitEnd = TWaitEnd::Refused;
  } else {
    LastWaitEnd = plat::Terminated() ? TWaitEnd::Terminated : TWaitEnd::TimedOut;
  }
  EndTransaction();
  return result;
}

int WaitBulkRead(std::uint8_t* Buf, int Size) {
  if (gWaitDepth > 0) {
    LastWaitEnd = TWaitEnd::Busy;
    return 0;
  }
  TWaitScope scope(false);
  DataReceived = false;
  RequestPending = true;
  BulkReadDone = false;
  BulkRead = true;
  BulkMark = 0;
  PumpWithReplyTimer([] { return BulkReadDone; });

  int result = 0;
  if (BulkReadDone) {
    // Copies 1-based like WaitReply but leaves Buf[0] alone; the result is the full count, even
    // when Size limited the copy.
    if (Buf && Size > 1) std::copy_n(RcvBuf.begin() + 1, std::min(RcvCount, Size - 1), Buf + 1);
    result = RcvCount;
    LastWaitEnd = TWaitEnd::StreamEnd;
  } else {
    // A stream that never ended must not keep the link in stream mode.
    BulkMode = false;
    LastWaitEnd = plat::Terminated() ? TWaitEnd::Terminated : TWaitEnd::TimedOut;
  }
  BulkRead = false;
  EndTransaction();
  return result;
}

// ---------------------------------------------------------------------------
// Receive buffer and conversions

void StoreRxByte(std::uint8_t B) {
  // An empty buffer starts afresh at [1] and forgets any DLE pairing.
  if (RcvCount <= 0) {
    RcvBuf[1] = B;
    RcvCount = 1;
    DlePaired = false;
    return;
  }
  // A DLE after a stored, unpaired DLE is dropped as the second byte of a doubled DLE: bytes 10 10
  // 10 10 store as 10 10.
  if (B == 0x10 && RcvBuf[RcvCount] == 0x10 && !DlePaired) {
    DlePaired = true;
    return;
  }
  if (RcvCount >= RcvBufSize) return;  // full: the byte is not stored
  RcvBuf[++RcvCount] = B;
  DlePaired = false;
}

void ByteToHex(std::uint8_t B, QString& S) { S = ByteToHex(B); }

QString ByteToHex(std::uint8_t B) {
  static const char digits[] = "0123456789ABCDEF";
  const char text[3] = {digits[B / 16], digits[B % 16], 0};
  return QString::fromLatin1(text, 2);
}

std::uint8_t HexToByte(const QString& S) {
  static const QString digits = QStringLiteral("0123456789ABCDEF");
  const QString u = S.toUpper();
  // Characters that are not hex digits count as 0, so "G5" gives 5; lengths other than 1 or 2 give
  // 0.
  const auto value = [&](QChar c) { return std::max<int>(0, static_cast<int>(digits.indexOf(c))); };
  if (u.size() == 2) return static_cast<std::uint8_t>(16 * value(u[0]) + value(u[1]));
  if (u.size() == 1) return static_cast<std::uint8_t>(value(u[0]));
  return 0;
}

void DebugMonitorLine(const QString& Text, bool EndOfLine) {
  // Text is gathered only while a trace sink is active; pieces are joined with spaces until
  // EndOfLine, then numbered and sent as one line.
  if (!TraceSink || !TraceSink->TraceActive()) return;
  DebugPendingLine += Text + QLatin1Char(' ');
  if (!EndOfLine) return;
  // Counts only the lines delivered to the sink; the trace-window bench reads the difference to
  // count lines.
  ++DebugLineCount;
  const QString line = QString::number(DebugLineCount) + QLatin1Char('\t') + DebugPendingLine;
  DebugPendingLine.clear();
  TraceSink->AddTraceLine(line);
}

// ---------------------------------------------------------------------------
// Carrier change

void VAComRlsd() {
  if (Form1) Form1->ISDNUserGrid->SetTag(0);
  if (Visible(Form3)) Form3->Hide();
  comm::CloseWorkingForms(false);
  // In ModemMode the carrier change only closes the forms; the link's modes and the capture stay
  // as they are.
  if (ModemMode) return;
  if (Form7 && Form7->Timer2) Form7->Timer2->SetEnabled(false);
  comm::ShowWelcomeTab();
  CommandMode = false;
  CaptureMode = false;
  EndCapture();
  RcvCount = 0;
  // The system message is shown only when it is not already visible.
  if (!Visible(STD_Mesg)) comm::ShowSystemMessage();
}
