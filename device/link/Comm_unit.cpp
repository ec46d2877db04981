// The serial link: port, timers, senders, waits, receive buffer, protocol
// log, trace feed and the carrier-change handler. The receive engine itself
// is in Comm_engine.cpp.
#include "device/link/Comm_unit.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <utility>
#include <vector>

#include "device/link/Comm_exchange.h"
#include "device/link/Comm_internal.h"
#include "device/events/DeviceTexts.h"
#include "device/events/LinkEvents.h"
#include "device/protocol/Protocol.h"
#include "device/model/ZOLT_Classes.h"
#include "platform/Exception.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/FlagGuard.h"
#include "platform/Pump.h"

// ---------------------------------------------------------------------------
// Unit state

TLinkUnitState LinkUnit;

TLinkState Link;

ILinkEvents* LinkEvents = nullptr;

ILinkEvents& Events() {
  static ILinkEvents none;
  return LinkEvents ? *LinkEvents : none;
}

ITraceSink* TraceSink = nullptr;
QString& DebugPendingLine = LinkUnit.DebugPendingLine;
int& DebugLineCount = LinkUnit.DebugLineCount;

TVACom::~TVACom() = default;

namespace {

const char* const ProtocolLogName = "Wheeee.txt";


// Runs a release that ReleaseDeviceModelWhenFree deferred, once nothing holds the link. It is
// called from each TWaitScope and TCommandGuard destructor after the depth is lowered, so the last
// holder to leave performs the release; while any wait or guard remains, the flag stays set.
void RunDeferredRelease() {
  if (!LinkUnit.ReleasePending || LinkBusy()) return;
  LinkUnit.ReleasePending = false;
  ReleaseDeviceModel();
}

// The deadline timer is switched off first, so it fires once per expectation. When the expectation
// was already cleared (the restart was seen or cleared in time), nothing else happens; otherwise
// the expectation is dropped, a poll is asked for and the user is told.
void RestartDeadlinePassed() {
  if (LinkUnit.RestartDeadline) LinkUnit.RestartDeadline->SetEnabled(false);
  if (!Link.RestartExpected) return;
  Link.RestartExpected = false;
  comm::TraceLine("restart not announced in time");
  Exchange.PollSoon();
  Events().ShowMessage(DeviceText(TDeviceText::lblRestartTimedOut));
}

template <class T>
void ReplaceTimer(std::unique_ptr<T>& timer, int interval, void (*handler)()) {
  if (timer) timer->SetEnabled(false);
  timer = std::make_unique<T>(nullptr, interval, false);
  timer->OnTimer = handler;
}

// Opening and closing the port start again from a fresh link state; the
// end of a streamed log belongs to the run and stays.
void ResetLinkState(bool reopen) {
  // Assigning a fresh TLinkState bypasses TRestartExpectation::operator=, which is why the
  // deadline timer is stopped by hand just below. Exchange, engine and the event listeners are
  // reset only after Link, so they all see the fresh state.
  const bool logFinished = Link.DiagLogFinished;
  Link = TLinkState{};
  Link.DiagLogFinished = logFinished;
  if (LinkUnit.RestartDeadline) LinkUnit.RestartDeadline->SetEnabled(false);
  comm::ResetNotices();
  Exchange.Reset(reopen);
  comm::ResetEngine();
  Events().LinkReset();
}

// A wait's bookkeeping: one wait at a time, its end actions on every way out.
class TWaitScope {
 public:
  // Counts the wait in WaitDepth (and ReplyWaitDepth for WaitReply), so LinkBusy and
  // AnotherWaitRuns see it for the wait's whole life, including early returns.
  explicit TWaitScope(bool replyWait) : FReplyWait(replyWait) {
    ++LinkUnit.WaitDepth;
    if (FReplyWait) ++LinkUnit.ReplyWaitDepth;
  }
  // Stops the reply time-out on every way out, then undoes the counts before RunDeferredRelease,
  // so a release deferred during this wait can run once this was the last holder.
  ~TWaitScope() {
    if (RcvTimer) RcvTimer->SetEnabled(false);
    --LinkUnit.WaitDepth;
    if (FReplyWait) --LinkUnit.ReplyWaitDepth;
    RunDeferredRelease();
  }
  TWaitScope(const TWaitScope&) = delete;
  TWaitScope& operator=(const TWaitScope&) = delete;

 private:
  bool FReplyWait;
};

// A wait called while another one runs does nothing: its no-reply result,
// LastWaitEnd = Busy.
bool AnotherWaitRuns() {
  // Only WaitDepth is checked: a wait started inside a held TCommandGuard proceeds, only a second
  // wait is refused.
  if (LinkUnit.WaitDepth == 0) return false;
  Link.LastWaitEnd = TWaitEnd::Busy;
  return true;
}

// The end actions of the framed waits.
void EndTransaction() {
  // DropUnfinishedUnit last, so bytes half-received during this exchange do not count for the next
  // one.
  Exchange.ExchangeOver();
  Link.AwaitingReply = false;
  Link.RequestPending = false;
  Link.EnterCmdMode = false;
  Link.RawAckWait = false;
  Link.TxSeq = 0;
  DropUnfinishedUnit();
}

// A framed request's wait: its reply time, and the request goes out at the
// controller's next answer to a poll (polled at once when none is
// outstanding).
bool AwaitAnswer(const std::function<bool()>& done) {
  // Exchange.Await's result is the only success signal here: true only for TAwaitEnd::Done, so a
  // time-out, loss or termination reads as false and the caller sorts the cause from Link.
  Exchange.RequestWaiting();
  return Exchange.Await(done, RcvTimerInterval, TAwaitKind::Reply) == TAwaitEnd::Done;
}

// ReplyBuf[4] is the length byte L, so a frame with L = 3 is complete once ReplyLen equals 3 +
// proto::FrameOverhead; the ReplyLen >= 4 test keeps an unfilled length byte from being read as a
// short frame.
bool ReplyComplete() { return Link.ReplyReady && Link.ReplyLen >= 4 && Link.ReplyLen == Link.ReplyBuf[4] + proto::FrameOverhead; }

}  // namespace

// ---------------------------------------------------------------------------
// Restart expectation

TRestartExpectation& TRestartExpectation::operator=(bool on) {
  // The timer is created on first use with the 60 s RestartDeadline. Disabling before enabling
  // restarts the count, so a second assignment of true while one runs gives a full 60 s again
  // rather than the remainder.
  FOn = on;
  if (on) {
    if (!LinkUnit.RestartDeadline) {
      LinkUnit.RestartDeadline = std::make_unique<TTimer>(nullptr, RestartDeadline, false);
      LinkUnit.RestartDeadline->OnTimer = RestartDeadlinePassed;
    }
    // A new expectation gets the full deadline.
    LinkUnit.RestartDeadline->SetEnabled(false);
    LinkUnit.RestartDeadline->SetEnabled(true);
  } else if (LinkUnit.RestartDeadline) {
    LinkUnit.RestartDeadline->SetEnabled(false);
  }
  return *this;
}

// Returns the flag as it was and clears it, so each announcement is reported to one caller only.
bool TakeRestartSeen() { return std::exchange(Link.RestartSeen, false); }

// Assignment goes through TRestartExpectation::operator=, so the deadline timer is stopped as
// well.
void ClearRestartExpectation() { Link.RestartExpected = false; }

// ---------------------------------------------------------------------------
// One command at a time

bool LinkBusy() { return LinkUnit.WaitDepth > 0 || LinkUnit.GuardDepth > 0; }

// Acquired only when neither a wait nor another guard holds the link; an unacquired guard touches
// no count, and its destructor returns at once.
TCommandGuard::TCommandGuard() : FAcquired(!LinkBusy()) {
  if (FAcquired) ++LinkUnit.GuardDepth;
}

TCommandGuard::~TCommandGuard() {
  if (!FAcquired) return;
  --LinkUnit.GuardDepth;
  RunDeferredRelease();
}

namespace comm {

// True only while a WaitReply runs, not for WaitCmdAck, WaitBulkRead or SendBlockWaitAck.
bool ReplyWaitActive() { return LinkUnit.ReplyWaitDepth > 0; }

void ReleaseDeviceModelWhenFree() {
  // Marks the release and tries it at once; if the link is busy, the last TWaitScope or
  // TCommandGuard to end performs it.
  LinkUnit.ReleasePending = true;
  RunDeferredRelease();
}

void MarkPortLost(const QString& reason) {
  // Only the first loss is recorded and reported; its reason stays until ResetLinkState clears
  // PortLost on the next open or close.
  if (Link.PortLost) return;
  Link.PortLost = true;
  Link.PortLostReason = reason;
  TraceLine(QStringLiteral("port lost: ") + reason);
  Exchange.PortLost();
  Events().PortLost();
  TellPortLost();
}

int WritePort(const std::uint8_t* bytes, int count) {
  // Without a port object the write fails without marking a loss.
  if (!VACom) return -1;
  if (!VACom->Active()) {
    MarkPortLost(QStringLiteral("the port is closed"));
    return -1;
  }
  const int n = VACom->WriteBuf(bytes, count);
  if (n != count) {
    // A write may find the hang-up before the read notice does.
    MarkPortLost(VACom->LineGone() ? QStringLiteral("the line hung up") : QStringLiteral("the port did not take the bytes"));
    return -1;
  }
  // A successful write means the failure is over, so the next one may show its error again.
  Link.CommErrorShown = false;
  return n;
}

void LogLine(const QString& fileText, const QString& traceText) {
  // With logging off, neither the file nor the trace gets the line. The file text is masked here;
  // the trace text is masked by DebugMonitorLine.
  if (!LogEnabled) return;
  if (ProtocolLog && ProtocolLog->IsOpen() && !ProtocolLog->WriteLine(MaskLoggedSecrets(fileText))) {
    // The log is switched off until it is enabled again (the next opening
    // of the port); the link goes on.
    const QString reason = ProtocolLog->LastError();
    ProtocolLog->Close();
    ProtocolLog.reset();
    FileWriteFailed(reason + QStringLiteral(". The protocol log is switched off."));
  }
  DebugMonitorLine(traceText, true);
}

void FileWriteFailed(const QString& message) {
  // Errors are queued; inside the receive engine they are not shown at once but left in FileErrors
  // until ReportLogError runs outside it.
  LinkUnit.FileErrors << message;
  if (!InEngine()) ReportLogError();
}

void ReportLogError() {
  while (!LinkUnit.FileErrors.isEmpty()) Events().ShowError(LinkUnit.FileErrors.takeFirst());
}

void TraceLine(const QString& text) { DebugMonitorLine(text, true); }

QString DecBytes(const std::uint8_t* bytes, int count) {
  QString s;
  // Each byte is followed by a blank, so {65, 66} gives "65 66 "; TLoggedSecret trims that last
  // blank.
  for (int i = 0; i < count; ++i) s += QString::number(bytes[i]) + QLatin1Char(' ');
  return s;
}

QString HexBytes(const std::uint8_t* bytes, int count) {
  QString s;
  for (int i = 0; i < count; ++i) s += ByteToHex(bytes[i]) + QLatin1Char(' ');
  return s;
}

void ShowSystemMessage() {
  Events().ShowSystemMessage(DeviceText(TDeviceText::Form2Text16), DeviceText(TDeviceText::Form2Text17), QString(),
                             false);
}

}  // namespace comm


// A loss from a failed write on a line that is still up and open does not count here.
bool PortGone() { return Link.PortLost && VACom && (!VACom->Active() || VACom->LineGone()); }

QString RequestFailedText(const QString& NoAnswer) {
  // Three cases: no loss gives NoAnswer; a loss already told gives an empty text; otherwise the
  // loss text, which also marks it as told.
  if (!Link.PortLost) return NoAnswer;
  if (Link.CommErrorShown) return {};
  return TakePortLostText();
}

QString PortLostText() {
  if (!Link.PortLost) return {};
  // Without a port object the device part of the text is empty.
  const QString device = VACom ? TVaComm::MapDeviceName(VACom->DeviceName) : QString();
  return DeviceText(TDeviceText::lblPortLost).arg(device, Link.PortLostReason);
}

QString TakePortLostText() {
  Link.CommErrorShown = true;
  return PortLostText();
}

QString PortOpenFailureText(const plat::TPortOpenFailure& Failure) {
  switch (Failure.Fault) {
    case plat::TPortFault::NotFound: return DeviceText(TDeviceText::lblPortNotFound).arg(Failure.Path);
    case plat::TPortFault::InUse: return DeviceText(TDeviceText::lblPortInUse).arg(Failure.Path);
    case plat::TPortFault::JoinGroup: return DeviceText(TDeviceText::lblPortJoinGroup).arg(Failure.Path, Failure.Group);
    case plat::TPortFault::NoRight: return DeviceText(TDeviceText::lblPortNoRight).arg(Failure.Path);
    // Other carries no dedicated text and falls through to the generic message with the system's
    // reason.
    case plat::TPortFault::Other: break;
  }
  return DeviceText(TDeviceText::lblPortOpenFailed).arg(Failure.Path, Failure.Reason);
}

// ---------------------------------------------------------------------------
// Opening and closing

bool OpenLink(const QString& PortName) {
  // The reopen flag tells the exchange whether a port object existed before this open.
  ResetLinkState(VACom != nullptr);

  if (ProtocolLog) ProtocolLog->Close();
  ProtocolLog.reset();
  if (LogEnabled) {
    ProtocolLog = std::make_unique<TTextLog>();
    // The log is opened before any timer or the port is touched, so a log that cannot be opened
    // throws with the old timers and port object still in place.
    if (!ProtocolLog->Open(QString::fromLatin1(ProtocolLogName), true)) {
      const QString reason = ProtocolLog->LastError();
      ProtocolLog.reset();
      throw plat::Exception(reason);
    }
  }

  // Each timer is replaced, not reused, so handlers and intervals are fresh for the new port.
  ReplaceTimer(CheckTimer, CheckTimerInterval, CheckTimerTimer);
  Link.RxEventCount = Link.RxEventSeen = 0;
  ReplaceTimer(RcvTimer, RcvTimerInterval, RcvTimerTimer);
  ReplaceTimer(EnqTimer, EnqTimerInterval, EnqTimerTimer);
  QdvActive1 = std::make_shared<TQdv_Msg>();
  QdvActive2 = std::make_shared<TQdv_Msg>();
  QdvActive3 = std::make_shared<TQdv_Msg>();
  Link.LinkMsg = TMsg{};

  // The old port is closed before its object is dropped and a new one built.
  if (VACom) VACom->Close();
  VACom = std::make_unique<TVACom>();
  VACom->CtsFlowControl = true;
  VACom->DeviceName = QStringLiteral("\\\\.\\") + PortName;
  VACom->BaudRate = BaudSelect == 2 ? 9600 : 19200;
  VACom->DataBits = 8;
  VACom->ReadBufSize = ChunkBufSize;
  VACom->WriteBufSize = ChunkBufSize;
  VACom->OnRxChar = VAComRxChar;
  VACom->OnRlsd = VAComRlsd;
  VACom->OnLost = [](const QString& reason) { comm::MarkPortLost(reason); };
  VACom->StopBits = 1;
  VACom->Parity = 'N';

  try {
    if (LinkConsumers.PortOpener)
      LinkConsumers.PortOpener(*VACom);
    else
      VACom->Open();
  } catch (const plat::ESerialError& e) {
    // The open failure is rethrown with the user-facing text built from the same Failure, which is
    // kept for callers that inspect it.
    throw plat::ESerialError(PortOpenFailureText(e.Failure()), e.Failure());
  }
  // DTR and RTS are raised only after a successful open; the returned CTS is read after both are
  // set.
  VACom->SetDTR(true);
  VACom->SetRTS(true);
  return VACom->CTS();
}

void CloseLink() {
  // Timers are stopped before being destroyed so none fires during teardown.
  for (TTimer* timer : std::initializer_list<TTimer*>{CheckTimer.get(), RcvTimer.get(), EnqTimer.get()})
    if (timer) timer->SetEnabled(false);
  CheckTimer.reset();
  RcvTimer.reset();
  EnqTimer.reset();
  LinkUnit.RestartDeadline.reset();
  if (VACom) VACom->Close();
  VACom.reset();
  if (ProtocolLog) ProtocolLog->Close();
  ProtocolLog.reset();
  // Reset comes last, so LinkReset listeners see the port and the log already gone.
  ResetLinkState(false);
}

// ---------------------------------------------------------------------------
// Timers

void CheckTimerTimer() {
  // Silent means the engine did not run since the last tick; the seen count is then brought up to
  // date for the next one.
  const bool silent = Link.RxEventCount == Link.RxEventSeen;
  Link.RxEventSeen = Link.RxEventCount;
  Exchange.KeepAliveTick(silent);
  if (Link.CommandMode) Events().ShowCommandModeWindow();
}

void RcvTimerTimer() {
  // The reply time-out fires once; the running wait reads RcvTimedOut.
  if (RcvTimer) RcvTimer->SetEnabled(false);
  Link.RcvTimedOut = true;
}

void EnqTimerTimer() {
  if (EnqTimer) EnqTimer->SetEnabled(false);
  // The poll is logged only when the exchange says the one-shot tick actually sent it.
  if (Exchange.OneShotTick()) comm::LogLine(QStringLiteral("<-- $05 $31 To ZOLT"), QStringLiteral("<-- 05 31 To ZOLT"));
}

// ---------------------------------------------------------------------------
// Senders

// Held back inside an exchange, behind a box or while the controller's
// answer is still due: nothing is written.
int SendEnq() { return Exchange.Poll(); }

int SendEnq2() {
  std::array<std::uint8_t, 2> b{};
  BuildEnq2(b);
  const int n = comm::WritePort(b.data(), 2);
  // The exchange learns whether both bytes went out, not just that a send was tried.
  Exchange.GoAheadAsked(n == 2);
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
  if (n == 2) Exchange.PcWrote();  // answered by the end of the stream
  comm::LogLine(QStringLiteral("<-- $10 $1B Data Trunc to ZOLT"), QStringLiteral("<-- 10 1B Data Trunc to ZOLT"));
  return n;
}

namespace {

int WriteLine(const QString& S, bool wipe) {
  // Cleared before the write so any later DataReceived comes from traffic after this line.
  Link.DataReceived = false;
  QByteArray text = plat::ToCp1252(S);
  // The CR needs one byte: 255 encoded bytes plus CR fill the 256-byte SendBuf, while 256 bytes
  // return SendLineTooLong without writing.
  if (text.size() + 1 > SendBufSize) {
    if (wipe) text.fill('\0');
    return SendLineTooLong;
  }
  std::copy(text.begin(), text.end(), Link.SendBuf.begin());
  Link.SendBuf[text.size()] = 0x0D;
  Link.SendLen = static_cast<int>(text.size()) + 1;
  // The line goes out without LogLine, so it reaches neither the protocol log nor the trace.
  const int n = comm::WritePort(Link.SendBuf.data(), Link.SendLen);
  if (wipe) {
    text.fill('\0');
    Link.SendBuf.fill(0);
  }
  return n;
}

}  // namespace

int SendLine(const QString& S) { return WriteLine(S, false); }

int SendSecretLine(const QString& S) { return WriteLine(S, true); }

int SendBlockWaitAck(const std::uint8_t* Buf, int Count) {
  // The busy check and a failed write both return before TWaitScope exists, so neither counts as a
  // wait or runs its end actions.
  if (AnotherWaitRuns()) return BlockWriteFailed;
  if (comm::WritePort(Buf, Count) != Count) {
    Link.LastWaitEnd = TWaitEnd::WriteFailed;
    return BlockWriteFailed;
  }
  TWaitScope scope(false);
  // RawAck and RawNak are cleared after the write; the exchange is only awaited after this, so the
  // acknowledgement is read inside the wait.
  Link.RawAckWait = true;
  Link.RawAck = false;
  Link.RawNak = false;
  Exchange.Await([] { return Link.RawAck || Link.RawNak; }, BlockAckTimeout);
  Link.RawAckWait = false;
  // Checks run in order loss, ACK, NAK, then time-out or termination, so a loss wins over an
  // answer that also arrived.
  if (Link.PortLost) {
    Link.LastWaitEnd = TWaitEnd::PortLost;
    return BlockTimedOut;
  }
  if (Link.RawAck) {
    Link.LastWaitEnd = TWaitEnd::RawAck;
    return BlockAcked;
  }
  if (Link.RawNak) {
    Link.LastWaitEnd = TWaitEnd::RawNak;
    return BlockNaked;
  }
  Link.LastWaitEnd = plat::Terminated() ? TWaitEnd::Terminated : TWaitEnd::TimedOut;
  return BlockTimedOut;
}

// ---------------------------------------------------------------------------
// Waits

bool WaitReply(std::uint8_t* Buf, int Size) {
  if (AnotherWaitRuns()) return false;
  TWaitScope scope(true);
  Link.CallSetupAcked = false;
  Link.DataReceived = false;
  Link.RequestPending = true;
  Link.ReplyReady = false;
  Link.ReplyLen = 0;
  Link.EtbStatusSeen = false;
  // A raw-transfer request ends with the controller's acceptance; an
  // acknowledgement or log end left over from earlier traffic ends nothing.
  const bool rawWait = Link.RawAckWait;
  const bool diagDoneBefore = Link.DiagLogDone;
  const auto rawAcked = [&] { return rawWait && Link.RawAck; };
  const auto diagDone = [&] { return Link.DiagLogDone && !diagDoneBefore; };

  AwaitAnswer([&] {
    return ReplyComplete() || Link.CommandMode || rawAcked() || Link.CallSetupAcked || diagDone() || Link.EtbStatusSeen;
  });

  bool result = false;
  // Termination, loss and time-out are checked before any success, so a reply that completed
  // together with the time-out still ends as TimedOut.
  if (plat::Terminated()) {
    Link.LastWaitEnd = TWaitEnd::Terminated;
  } else if (Link.PortLost) {
    Link.LastWaitEnd = TWaitEnd::PortLost;
  } else if (Link.RcvTimedOut) {
    Link.LastWaitEnd = TWaitEnd::TimedOut;
  } else if (rawAcked()) {
    Link.LastWaitEnd = TWaitEnd::RawAck;
    result = true;
  } else if (Link.CommandMode) {
    Link.LastWaitEnd = TWaitEnd::CommandMode;
    result = true;
  } else if (Link.CallSetupAcked) {
    Link.LastWaitEnd = TWaitEnd::CallSetup;
    result = true;
  } else if (ReplyComplete()) {
    // With Size = 64 and ReplyLen = 10, Buf[0] = 10 and Buf[1..10] get the frame; a longer reply
    // is cut at Size - 1 bytes, while Buf[0] still gives its full length (low byte).
    const int n = std::min(Link.ReplyLen, Size - 1);
    if (Buf && Size > 0) {
      Buf[0] = static_cast<std::uint8_t>(Link.ReplyLen & 0xFF);
      std::copy_n(Link.ReplyBuf.begin() + 1, std::max(n, 0), Buf + 1);
    }
    // The reply copy is wiped and marked consumed so the next wait cannot match it again.
    std::fill_n(Link.ReplyBuf.begin() + 1, Link.ReplyLen, std::uint8_t{0});
    Link.ReplyLen = 0;
    Link.ReplyReady = false;
    Link.LastWaitEnd = TWaitEnd::Reply;
    result = true;
  } else if (Link.EtbStatusSeen) {
    Link.LastWaitEnd = TWaitEnd::Refused;
  } else {
    // Reached only when the diag-log completion ended the wait.
    Link.LastWaitEnd = TWaitEnd::DiagLogDone;
  }
  // Cleared on every way out, alongside the shared end actions of EndTransaction.
  Link.CallSetupWait = false;
  Link.DiagLogDone = false;
  EndTransaction();
  return result;
}

bool WaitCmdAck(std::uint8_t* /*Buf*/, int /*Size*/) {
  if (AnotherWaitRuns()) return false;
  TWaitScope scope(false);
  Link.EtbStatusSeen = false;
  Link.DataReceived = false;
  Link.RequestPending = true;
  Link.CmdAcked = false;
  Link.CmdAckWait = true;
  AwaitAnswer([] { return Link.CmdAcked || Link.EtbStatusSeen; });

  bool result = false;
  if (Link.PortLost) {
    Link.LastWaitEnd = TWaitEnd::PortLost;
  } else if (Link.CmdAcked) {
    Link.LastWaitEnd = TWaitEnd::Accepted;
    result = true;
  } else if (Link.EtbStatusSeen) {
    Link.LastWaitEnd = TWaitEnd::Refused;
  } else {
    // Neither accepted, refused nor lost: termination if the program is ending, else a time-out.
    Link.LastWaitEnd = plat::Terminated() ? TWaitEnd::Terminated : TWaitEnd::TimedOut;
  }
  EndTransaction();
  return result;
}

int WaitBulkRead(std::uint8_t* Buf, int Size) {
  if (AnotherWaitRuns()) return 0;
  TWaitScope scope(false);
  Link.DataReceived = false;
  Link.RequestPending = true;
  Link.BulkReadDone = false;
  Link.BulkRead = true;
  Link.BulkMark = 0;
  AwaitAnswer([] { return Link.BulkReadDone; });

  int result = 0;
  if (Link.PortLost) {
    Link.BulkMode = false;
    Link.LastWaitEnd = TWaitEnd::PortLost;
  } else if (Link.BulkReadDone) {
    // At most Size - 1 bytes are copied into Buf[1..], but the full RcvCount is returned, so a
    // caller must compare it with its buffer.
    if (Buf && Size > 1) std::copy_n(Link.RcvBuf.begin() + 1, std::min(Link.RcvCount, Size - 1), Buf + 1);
    result = Link.RcvCount;
    Link.LastWaitEnd = TWaitEnd::StreamEnd;
  } else {
    // A stream that never ended must not keep the link in stream mode.
    Link.BulkMode = false;
    Link.LastWaitEnd = plat::Terminated() ? TWaitEnd::Terminated : TWaitEnd::TimedOut;
  }
  Link.BulkRead = false;
  EndTransaction();
  return result;
}

// ---------------------------------------------------------------------------
// Receive buffer and conversions

void StoreRxByte(std::uint8_t B) {
  // An empty buffer starts a new unit at index 1, whatever the byte, and resets the pairing.
  if (Link.RcvCount <= 0) {
    Link.RcvBuf[1] = B;
    Link.RcvCount = 1;
    Link.DlePaired = false;
    return;
  }
  // A DLE right after a stored unpaired DLE is its doubling partner and is dropped; the next DLE
  // is stored again. So 10 10 10 10 stores two DLEs.
  if (B == proto::DLE && Link.RcvBuf[Link.RcvCount] == proto::DLE && !Link.DlePaired) {
    Link.DlePaired = true;
    return;
  }
  if (Link.RcvCount >= RcvBufSize) return;  // full: the byte is not stored
  Link.RcvBuf[++Link.RcvCount] = B;
  Link.DlePaired = false;
}

void DropUnfinishedUnit() { Link.RcvCount = 0; }

void ByteToHex(std::uint8_t B, QString& S) { S = ByteToHex(B); }

QString ByteToHex(std::uint8_t B) {
  static const char digits[] = "0123456789ABCDEF";
  // B = 91 gives digits[5] and digits[11], "5B".
  const char text[3] = {digits[B / 16], digits[B % 16], 0};
  return QString::fromLatin1(text, 2);
}

std::uint8_t HexToByte(const QString& S) {
  static const QString digits = QStringLiteral("0123456789ABCDEF");
  const QString u = S.toUpper();
  // A character that is not a hex digit counts as 0, so "G1" gives 1.
  const auto value = [&](QChar c) { return std::max<int>(0, static_cast<int>(digits.indexOf(c))); };
  // Input is upper-cased first, so "7f" gives 16 * 7 + 15 = 127; any length other than 1 or 2
  // gives 0.
  if (u.size() == 2) return static_cast<std::uint8_t>(16 * value(u[0]) + value(u[1]));
  if (u.size() == 1) return static_cast<std::uint8_t>(value(u[0]));
  return 0;
}

TLoggedSecret::TLoggedSecret(const QString& Secret) {
  const QByteArray bytes = plat::ToCp1252(Secret);
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData());
  const int n = static_cast<int>(bytes.size());
  // Three forms are pushed, plain text, decimal list and hex list, each masked by "****".
  LinkUnit.LoggedSecrets.emplace_back(Secret, QStringLiteral("****"));
  // The byte lists end with a blank; the masked list keeps one.
  LinkUnit.LoggedSecrets.emplace_back(comm::DecBytes(p, n).trimmed(), QStringLiteral("****"));
  LinkUnit.LoggedSecrets.emplace_back(comm::HexBytes(p, n).trimmed(), QStringLiteral("****"));
}

TLoggedSecret::~TLoggedSecret() {
  // Pops the last three entries, so secrets must end in reverse order of creation, as scoped
  // objects do.
  for (int k = 0; k < 3 && !LinkUnit.LoggedSecrets.empty(); ++k) LinkUnit.LoggedSecrets.pop_back();
}

namespace comm {

QString MaskLoggedSecrets(QString text) {
  for (const auto& [form, mask] : LinkUnit.LoggedSecrets)
    if (!form.isEmpty()) text.replace(form, mask, Qt::CaseInsensitive);
  return text;
}

}  // namespace comm

void DebugMonitorLine(const QString& Text, bool EndOfLine) {
  if (!TraceSink || !TraceSink->TraceActive()) return;
  // Each piece is followed by a blank; pieces gather until EndOfLine. After ("A", false) and ("B",
  // true) with six lines before, the line "7\tA B " is added.
  DebugPendingLine += comm::MaskLoggedSecrets(Text) + QLatin1Char(' ');
  if (!EndOfLine) return;
  ++DebugLineCount;
  const QString line = QString::number(DebugLineCount) + QLatin1Char('\t') + DebugPendingLine;
  DebugPendingLine.clear();
  TraceSink->AddTraceLine(line);
}

// ---------------------------------------------------------------------------
// Carrier change

bool LinkClosingWindows() { return LinkUnit.ClosingWindows; }

namespace comm {

void CloseWorkingWindows(TWorkingWindows Which) {
  // ClosingWindows is held by the guard for the duration of the call, so windows closed by it see
  // LinkClosingWindows as true.
  const plat::TFlagGuard closing(LinkUnit.ClosingWindows);
  Events().CloseWorkingWindows(Which);
}

}  // namespace comm

void VAComRlsd() {
  // The page reset, the hiding of the welcome window and the closing of the working windows happen
  // in both modes; in modem mode the handler stops there.
  ILinkEvents& events = Events();
  events.ResetIsdnPage();
  events.HideWelcomeWindow();
  comm::CloseWorkingWindows(TWorkingWindows::CarrierOrder);
  if (ModemMode) return;
  events.StopTransferTimer();
  events.ShowWelcomePage();
  // Command and capture modes end before the unit is dropped, so the engine neither routes
  // leftover text nor keeps half a unit across the carrier change.
  Link.CommandMode = false;
  Link.CaptureMode = false;
  EndCapture();
  DropUnfinishedUnit();
  // The system message is shown only if it is not already visible.
  if (!events.SystemMessageVisible()) comm::ShowSystemMessage();
}
