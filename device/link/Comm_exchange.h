#pragma once
// The exchange of the link: the one owner of the rules that every poll and
// every wait share.
//
// Requests go out at the controller's answer to a poll, and each answer of
// the controller brings the PC's next poll (the poll chain). The exchange
// decides
//  - who may poll and when (PollAllowed): no poll while an enquiry for a
//    go-ahead (05 32) or a written frame waits for the controller's answer
//    (at most the reply time), while a message box holds the link, while a
//    unit of the controller is still arriving or has come unread, or while
//    the PC's last unit still waits for its answer (at most the reply time:
//    longer, the controller is silent);
//  - so each unit of the controller gets at most one answer: the engine's own
//    answer, never a timer's poll beside it;
//  - a request made while no poll is outstanding polls at once, so a
//    controller that answers gets it within one poll cycle;
//  - how a wait ends (Await): its deadline, the end on a lost port, a reply
//    that came behind a box counts; a reply wait that timed out gives the
//    exchange up and, when the controller fell silent, polls it again;
//  - the keep-alive: switched on and off by the flows, paused by the forms
//    (TKeepAlivePause) for their own traffic.
//
// Its state (TExchangeState) is started afresh whenever the link's state is
// (opening and closing the port), except that a reopen keeps the PC's
// unanswered unit: the controller may still be answering it. The
// keep-alive's pauses belong to the objects that hold them and outlive a
// reopen.
#include <cstdint>
#include <functional>

// How a wait of the exchange ended.
enum class TAwaitEnd {
  Done,        // its condition came true
  PortLost,    // the port went away
  TimedOut,    // the deadline passed
  Terminated,  // the program is ending
};

// The deadline a wait runs against.
enum class TAwaitKind {
  // A framed request's answer, against the reply timer (RcvTimer, the reply
  // time): a time-out gives the exchange up.
  Reply,
  // Any other wait (a raw block's verdict, command-mode text, the way back
  // from command mode, the probe, a stream's end, a log download).
  Other,
};

// What the exchange keeps. Reset by assignment from a fresh object.
struct TExchangeState {
  bool GoAheadAwaited = false;      // 05 32 written, the controller's 06 not yet seen
  bool AcceptAwaited = false;       // a frame written, the controller's answer not yet seen
  std::uint32_t ExchangeSince = 0;  // tick count when the last of the two was set
  // The PC wrote a unit that the controller answers (a poll, an enquiry, a
  // frame, an acknowledgement, the end of a stream) and nothing came since.
  bool ControllerTurn = false;
  std::uint32_t TurnSince = 0;
  // That unit is the open exchange's own (its enquiry or its frame): giving
  // the exchange up gives up the wait for its answer too.
  bool TurnOfExchange = false;
  // The one-shot poll is armed as the engine's answer to the unit it handled.
  bool AnswerDue = false;
  // The PC's unit that the keep-alive's last tick found unanswered.
  bool TurnAtTick = false;
  std::uint32_t TurnSinceAtTick = 0;
  // A message box holds the link: no unit is handled until it is closed.
  bool Held = false;
  // The keep-alive as the flows switched it (a pause holds it off meanwhile).
  bool KeepAliveOn = false;
  bool operator==(const TExchangeState&) const = default;
};

class TLinkExchange {
 public:
  // ---- Polls
  // The one rule for every poll that no unit of the controller asks for (the
  // keep-alive, the one-shot poll, the poll after a time-out, the flows'
  // polls), and for the engine's answer when it goes out late.
  bool PollAllowed();
  // 05 31 when PollAllowed, or as the engine's answer when that is armed
  // (the one-shot timer then writes none); 0 when held back, -1 when the
  // write failed ("Communication Error" is shown once per failure).
  int Poll();
  // 05 31 whatever PollAllowed says: the engine's answer that must go now.
  int WritePoll();
  // The keep-alive's tick. After a tick in which the controller sent
  // nothing, 05 31 goes out unless PollAllowed forbids it for any reason but
  // the PC's unanswered unit: that one counts as unanswered once it was so
  // at the tick before (the controller dropped it) and is older than the
  // system may take to hand an answer over, so a silent controller is polled
  // at every other tick, and an answer that is merely late (a busy event
  // loop, a loaded machine's delivery) is not crossed by a poll.
  void KeepAliveTick(bool silent);
  // The one-shot poll, 5 ms from now (EnqTimer), for a poll that no unit of
  // the controller asks for: it goes out if PollAllowed then.
  void PollSoon();
  // The one-shot poll as the engine's answer to the unit it handled: it goes
  // out whatever the PC's unanswered unit, only not inside an exchange or
  // behind a box.
  void AnswerSoon();
  // The one-shot timer's tick; true when the poll went out.
  bool OneShotTick();
  // A request waits to be written: with no poll outstanding (none written
  // and unanswered, none due from the one-shot timer, no unit arriving) and a
  // framed link, the controller is polled at once.
  void RequestWaiting();

  // ---- Turns
  // The PC wrote a unit that the controller answers.
  void PcWrote();
  // Bytes came from the controller.
  void ControllerSpoke();
  // The PC's last unit went unanswered for the reply time: the controller is
  // silent.
  bool ControllerSilent() const;

  // ---- The open exchange of a request
  void GoAheadAsked(bool written);  // 05 32 written (or not)
  void FrameWritten();              // a request frame or QDV part written
  bool GoAheadAwaited() const { return FState.GoAheadAwaited; }
  // The controller answered (its next unit is that answer), or the exchange
  // was given up: nothing of it is awaited any more.
  void ExchangeOver();
  // No exchange open, or its answer is overdue (then it is given up).
  bool ExchangeClosed();

  // ---- Waits
  // Pumps the event loop until done() holds, the port is lost, the program
  // ends or the deadline passes. A message box opened inside the wait holds
  // it until it is closed; what came meanwhile counts, even when the time ran
  // out too. A reply wait that timed out gives the exchange up and calls
  // ControllerFellSilent.
  TAwaitEnd Await(const std::function<bool()>& done, int deadlineMs, TAwaitKind kind = TAwaitKind::Other);
  // The port went away: every wait ends at once (the link's MarkPortLost
  // calls it).
  void PortLost();
  // A reply wait timed out: the controller answered nothing of the request.
  // When the poll chain ended (nothing outstanding) and the link is framed,
  // the controller is polled again, or every request after it would wait for
  // a go-ahead that never comes.
  void ControllerFellSilent();

  // ---- The hold behind a box
  bool Held() const { return FState.Held; }
  void Hold() { FState.Held = true; }
  void Release() { FState.Held = false; }

  // ---- Keep-alive
  // The flows' switch: on once connected, off around raw transfers, command
  // mode and other traffic that must not be polled into.
  void SetKeepAlive(bool on);
  // Switched on (whether or not a pause holds it off).
  bool KeepAliveOn() const;

  // Back to the start (opening and closing the port); a reopen of the port
  // keeps the PC's unanswered unit.
  void Reset(bool reopen);

 private:
  friend class TKeepAlivePause;
  void ApplyKeepAlive();
  bool PollOutstanding();
  // The rules of PollAllowed except the PC's unanswered unit.
  bool PollBlocked();
  // Inside an exchange or behind a box: not even an answer goes out.
  bool AnswerBlocked();
  TExchangeState FState;
  int FPauses = 0;  // TKeepAlivePause objects alive
};

extern TLinkExchange Exchange;

// Keeps the keep-alive poll off for its lifetime: the forms' own traffic runs
// without polls. At the end of the last pause the keep-alive runs again when
// it is switched on (it was on when the first pause began, or a flow switched
// it on meanwhile).
class TKeepAlivePause {
 public:
  TKeepAlivePause();
  ~TKeepAlivePause();
  TKeepAlivePause(const TKeepAlivePause&) = delete;
  TKeepAlivePause& operator=(const TKeepAlivePause&) = delete;
};
