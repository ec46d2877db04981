// The exchange of the link: polls, turns, the open exchange of a request,
// the waits and the keep-alive.
#include "device/link/Comm_exchange.h"

#include <array>
#include <utility>

#include "device/events/DeviceTexts.h"
#include "device/events/LinkEvents.h"
#include "device/link/Comm_internal.h"
#include "device/link/Comm_unit.h"
#include "device/protocol/STD_Protocol_impl.h"
#include "platform/Pump.h"

TLinkExchange Exchange;

namespace {

// A unit of the PC unanswered for the reply time leaves the controller
// silent: it answers within tens of milliseconds, and a PC that is slow to read
// (a busy event loop) must not take a late answer for silence, or its poll
// crosses that answer and the controller's unit behind it is answered twice.
constexpr int TurnTimeout = RcvTimerInterval;

bool Elapsed(std::uint32_t since, int ms) {
  return plat::GetTickCount() - since >= static_cast<std::uint32_t>(plat::ScaledMs(ms));
}

// The longest a loaded machine takes to hand the controller's answer over (a
// pty's or a USB adapter's delivery waits for the system's own worker): a
// unit of the PC younger than this is not taken for dropped, however short
// the keep-alive's interval is set. Real milliseconds, never scaled.
constexpr std::uint32_t HandOverMs = 250;

bool HandOverPassed(std::uint32_t since) { return plat::GetTickCount() - since >= HandOverMs; }

// The controller is polled only in its framed protocol.
bool FramedLink() {
  return !Link.CommandMode && !Link.RawAckMode && !Link.DialerMode && !Link.BulkMode && !Link.CaptureMode;
}

bool KeepAliveTicks() { return CheckTimer && CheckTimer->Enabled(); }

// The controller's bytes that the engine has not read yet answer the PC's
// unit as much as those it has read: a busy event loop may run a timer's
// poll before their read, and that poll would cross the answer. Looked at
// last, as it asks the system.
bool AnswerUnread() { return !Link.PortLost && VACom && VACom->InputWaiting(); }

}  // namespace

// ---------------------------------------------------------------------------
// Polls

bool TLinkExchange::AnswerBlocked() { return FState.Held || !ExchangeClosed(); }

bool TLinkExchange::PollBlocked() {
  if (AnswerBlocked()) return true;
  // On a lost port the poll's failed write tells the user.
  return !Link.PortLost && comm::UnitArriving();
}

bool TLinkExchange::PollAllowed() {
  if (PollBlocked()) return false;
  if (!Link.PortLost && FState.ControllerTurn && !Elapsed(FState.TurnSince, TurnTimeout)) return false;
  return !AnswerUnread();
}

void TLinkExchange::KeepAliveTick(bool silent) {
  const bool dropped =
      FState.TurnAtTick && FState.TurnSinceAtTick == FState.TurnSince && HandOverPassed(FState.TurnSince);
  FState.TurnAtTick = FState.ControllerTurn;
  FState.TurnSinceAtTick = FState.TurnSince;
  if (!silent || FState.AnswerDue || PollBlocked()) return;
  if (!Link.PortLost && FState.ControllerTurn && !dropped && !Elapsed(FState.TurnSince, TurnTimeout)) return;
  if (AnswerUnread()) return;
  WritePoll();
}

int TLinkExchange::Poll() {
  if (FState.AnswerDue) {
    // The engine's answer is armed: this poll is that answer, and the
    // one-shot timer writes no second one.
    if (AnswerBlocked()) return 0;
    FState.AnswerDue = false;
    if (EnqTimer) EnqTimer->SetEnabled(false);
    return WritePoll();
  }
  if (!PollAllowed()) return 0;
  return WritePoll();
}

int TLinkExchange::WritePoll() {
  std::array<std::uint8_t, 2> b{};
  BuildEnq1(b);
  FState.GoAheadAwaited = false;
  const int n = comm::WritePort(b.data(), 2);
  if (n == -1) {
    // Once per failure: while the writes keep failing, the trace and the
    // protocol log go on telling.
    if (!Link.CommErrorShown) {
      Link.CommErrorShown = true;
      // A port the system took away gives the connect's lost-connection text.
      Events().ShowMessage(PortGone() ? PortLostText() : DeviceText(TDeviceText::CommText17));
    }
  } else {
    Link.TxSeq = 0;
    PcWrote();
    comm::PollWritten();
  }
  return n;
}

void TLinkExchange::PollSoon() {
  if (EnqTimer) EnqTimer->SetEnabled(true);
}

void TLinkExchange::AnswerSoon() {
  FState.AnswerDue = true;
  PollSoon();
}

bool TLinkExchange::OneShotTick() {
  const bool answer = std::exchange(FState.AnswerDue, false);
  if (answer ? AnswerBlocked() : !PollAllowed()) return false;
  WritePoll();
  return true;
}

bool TLinkExchange::PollOutstanding() { return !PollAllowed() || (EnqTimer && EnqTimer->Enabled()); }

void TLinkExchange::RequestWaiting() {
  if (Link.PortLost || !FramedLink() || PollOutstanding()) return;
  PollSoon();
}

// ---------------------------------------------------------------------------
// Turns

void TLinkExchange::PcWrote() {
  FState.ControllerTurn = true;
  FState.TurnSince = plat::GetTickCount();
  FState.TurnOfExchange = false;
}

void TLinkExchange::ControllerSpoke() { FState.ControllerTurn = false; }

bool TLinkExchange::ControllerSilent() const {
  return FState.ControllerTurn && Elapsed(FState.TurnSince, TurnTimeout);
}

// ---------------------------------------------------------------------------
// The open exchange of a request

void TLinkExchange::GoAheadAsked(bool written) {
  FState.GoAheadAwaited = written;
  if (!written) return;
  FState.ExchangeSince = plat::GetTickCount();
  PcWrote();
  FState.TurnOfExchange = true;
}

void TLinkExchange::FrameWritten() {
  FState.AcceptAwaited = true;
  FState.ExchangeSince = plat::GetTickCount();
  PcWrote();
  FState.TurnOfExchange = true;
}

void TLinkExchange::ExchangeOver() { FState.GoAheadAwaited = FState.AcceptAwaited = false; }

bool TLinkExchange::ExchangeClosed() {
  if (!FState.GoAheadAwaited && !FState.AcceptAwaited) return true;
  // A controller that never answers leaves the exchange open no longer than
  // a reply may take.
  if (!Elapsed(FState.ExchangeSince, RcvTimerInterval)) return false;
  ExchangeOver();
  return true;
}

// ---------------------------------------------------------------------------
// Waits

TAwaitEnd TLinkExchange::Await(const std::function<bool()>& done, int deadlineMs, TAwaitKind kind) {
  const bool reply = kind == TAwaitKind::Reply;
  if (reply) {
    Link.RcvTimedOut = false;
    if (RcvTimer) {
      RcvTimer->SetEnabled(false);
      RcvTimer->SetEnabled(true);
    }
  }
  // The reply timer's own tick and the pump's deadline both end a reply wait.
  const bool inTime =
      plat::WaitUntil([&] { return done() || Link.PortLost || (reply && Link.RcvTimedOut); }, deadlineMs);
  const bool isDone = done();
  if (reply) {
    if (!inTime && !plat::Terminated()) Link.RcvTimedOut = true;
    if (RcvTimer) RcvTimer->SetEnabled(false);
    if (isDone || Link.PortLost) Link.RcvTimedOut = false;
    if (Link.RcvTimedOut && !plat::Terminated()) ControllerFellSilent();
  }
  if (isDone) return TAwaitEnd::Done;
  if (Link.PortLost) return TAwaitEnd::PortLost;
  if (plat::Terminated()) return TAwaitEnd::Terminated;
  return TAwaitEnd::TimedOut;
}

void TLinkExchange::PortLost() {
  // Nothing more is awaited of the controller; the waits see Link.PortLost
  // and end at once.
  ExchangeOver();
}

void TLinkExchange::ControllerFellSilent() {
  // The controller did not answer: the exchange is given up, and with it the
  // wait for the answer to its enquiry or frame. A poll of the chain that
  // came later is still answered.
  ExchangeOver();
  if (FState.TurnOfExchange) FState.ControllerTurn = false;
  // The keep-alive's tick starts the chain again; in command mode and in the
  // raw transfer modes the controller is not polled.
  if (KeepAliveTicks() || Link.CommandMode || Link.RawAckMode || Link.RawAckWait) return;
  // The one-shot poll goes out only when nothing is outstanding: a controller
  // that answers polls but sent no reply keeps the chain running itself.
  PollSoon();
}

// ---------------------------------------------------------------------------
// Keep-alive

void TLinkExchange::ApplyKeepAlive() {
  if (CheckTimer) CheckTimer->SetEnabled(FState.KeepAliveOn && FPauses == 0);
}

void TLinkExchange::SetKeepAlive(bool on) {
  FState.KeepAliveOn = on;
  ApplyKeepAlive();
}

bool TLinkExchange::KeepAliveOn() const { return FPauses > 0 ? FState.KeepAliveOn : KeepAliveTicks(); }

void TLinkExchange::Reset(bool reopen) {
  TExchangeState fresh;
  if (reopen) {
    // The line goes on behind a reopened port: the controller may still be
    // answering the PC's last unit from before, and a poll must not cross it.
    fresh.ControllerTurn = FState.ControllerTurn;
    fresh.TurnSince = FState.TurnSince;
  }
  FState = fresh;
}

TKeepAlivePause::TKeepAlivePause() {
  if (Exchange.FPauses++ == 0) Exchange.FState.KeepAliveOn = KeepAliveTicks();
  Exchange.ApplyKeepAlive();
}

TKeepAlivePause::~TKeepAlivePause() {
  if (--Exchange.FPauses == 0) Exchange.ApplyKeepAlive();
}
