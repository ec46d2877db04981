// The receive engine: VAComRxChar cuts the received byte stream into the
// controller's units and handles each as if it had arrived alone.
//
// Units of the framed protocol, at the start of the unread bytes:
//   15 c            NAK with code c (00-03)
//   06              the controller's go-ahead after our ENQ '2'
//   00 06           acceptance of the frame we wrote
//   10 17 x         end of exchange with status x
//   10 04           restart announcement
//   0D 0A, 0A, 20   start of command-mode text (20 not while CmdLinesOff),
//                   taken only once it has settled (see Candidate)
//   frame           seq class cmd L data 10 1E sum, every 10 doubled except
//                   the trailer's DLE; it ends at the first undoubled DLE,
//                   which must be DLE RS, and takes the sum's doubling partner.
// Anything else is dropped with a trace line and the parser resynchronises.
#include <QCoreApplication>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <array>
#include <vector>

#include "device/events/LinkEvents.h"
#include "device/link/Comm_exchange.h"
#include "device/link/Comm_internal.h"
#include "device/link/Comm_qdv.h"
#include "device/link/Comm_unit.h"
#include "device/protocol/Protocol.h"
#include "platform/FlagGuard.h"
#include "platform/Pump.h"

namespace {

using namespace proto;

// The engine's own state between reads. Reset (a fresh object) whenever the
// link's state is reset.
struct TEngineState {
  std::vector<std::uint8_t> Raw;  // received bytes not yet consumed
  int Committed = 0;              // RcvBuf bytes of consumed units that stay (a frame stream)
  int RcvMirror = 0;              // RcvCount as the engine left it
  bool Poll = false;              // ask for a poll when the read is handled
  bool OtherFrameOpen = false;    // an unclaimed frame waits for its DLE ETB
  bool HeadWaits = false;         // the last read left an unfinished unit at the head
  bool QuietPassed = false;       // no byte came for UnitSettle behind the unfinished head
  bool CandidateWaits = false;    // the head is a start of command-mode text, not yet settled
  // The frame being handed to a consumer.
  bool FrameAcked = true;
  std::uint8_t FrameSeq = 0;
};

TEngineState E;

// What the engine keeps beside E, across its resets: the generation that a
// reset bumps and the flag of a running read must outlive it; ResetEngine
// drops the two timers itself.
struct TEngineUnit {
  unsigned Generation = 0;  // bumped by ResetEngine: a running dispatch stops
  bool InEngine = false;
  // A log block that stays unfinished is dropped when its deadline passes, so
  // the bytes behind it are read as units of their own again.
  std::unique_ptr<TTimer> BlockDeadline;
  // The quiet time behind an unfinished unit at the head of the unread bytes.
  std::unique_ptr<TTimer> Quiet;
};
TEngineUnit gEngine;

// Unsettled: a command-mode candidate that waits for its settle time.
// Stalled: the head byte of a unit that the quiet line left unfinished.
enum class Kind { Incomplete, Unsettled, Stalled, Junk, StrayText, Nak, GoAhead, Accept, Etb, Eot, CmdText, Frame, BadFrame };

struct Unit {
  Kind kind = Kind::Incomplete;
  int raw = 0;            // raw bytes the unit (or the junk) takes
  std::uint8_t code = 0;  // NAK code, ETB status
  // Frames: the sum byte carried and the one computed from class, command,
  // L and data. Only the trace and the protocol log look at them.
  std::uint8_t sum = 0, computed = 0;
};

Unit Make(Kind kind, int raw, std::uint8_t code = 0) {
  Unit u;
  u.kind = kind;
  u.raw = raw;
  u.code = code;
  return u;
}

bool ValidClass(std::uint8_t cls) { return cls == 0x00 || (cls >= 0x20 && cls <= 0x2D); }

// A frame at p[0..n): delimited by its trailer, checked against its L. Only
// the first four de-doubled bytes (sequence, class, command, L), the count
// and the sum are looked at, so nothing is copied.
Unit ParseFrame(const std::uint8_t* p, int n) {
  const int firstRaw = p[0] == DLE ? 2 : 1;  // a doubled DLE as the sequence byte
  std::array<std::uint8_t, 4> head{};
  int size = 0;                // de-doubled bytes so far
  std::uint8_t computed = 0;   // the sum of class, command, L and data
  const auto take = [&](std::uint8_t b) {
    if (size < 4) head[static_cast<std::size_t>(size)] = b;
    if (size > 0) computed = static_cast<std::uint8_t>(computed + b);
    ++size;
  };
  // The log-finished frame is judged by its trailer, every other one also by L.
  const auto byTrailer = [&] { return size >= 3 && head[1] == 0x27 && head[2] == 0x22; };
  int i = 0;
  for (;;) {
    if (i >= n) return Make(Kind::Incomplete, 0);
    if (p[i] == DLE) {
      if (i + 1 >= n) return Make(Kind::Incomplete, 0);
      if (p[i + 1] != DLE) break;  // an undoubled DLE
      take(DLE);
      i += 2;
    } else {
      take(p[i]);
      ++i;
    }
    if (size == 2 && !ValidClass(head[1])) return Make(Kind::Junk, firstRaw);
    if (size == 3 && head[1] == 0x00 && head[2] != 0x00) return Make(Kind::Junk, firstRaw);
    if (size >= 4 && !byTrailer() && size > head[3] + 4) return Make(Kind::Junk, firstRaw);
    if (size > MaxFrameLength) return Make(Kind::Junk, firstRaw);
  }
  // p[i] is an undoubled DLE; junk before it (or the DLE itself) goes.
  if (p[i + 1] != RS || size < 4) return Make(Kind::Junk, std::max(i, 1));
  if (i + 2 >= n) return Make(Kind::Incomplete, 0);
  const std::uint8_t sum = p[i + 2];
  int end = i + 3;
  if (sum == DLE) {
    if (end >= n) return Make(Kind::Incomplete, 0);
    if (p[end] == DLE) ++end;  // the sum's doubling partner
  }
  if (!byTrailer() && size != head[3] + 4) return Make(Kind::BadFrame, end);
  Unit u = Make(Kind::Frame, end);
  u.sum = sum;
  u.computed = computed;
  return u;
}

bool IsTextByte(std::uint8_t b) { return b == 0x09 || b == LF || b == CR || (b >= 0x20 && b <= 0x7E) || b >= 0xA0; }

// A start of command-mode text (its first `lead` bytes) at p[0..n). The
// controller's own text is text to its end, so the candidate is taken once
// UnitSettle has passed with nothing else behind it; a byte that is no
// text (a NAK, an acceptance, a frame's DLE) shows that the controller still
// talks its framed protocol, and the candidate is a stray byte. A complete
// frame that happens to begin with such a byte is a frame.
Unit Candidate(const std::uint8_t* p, int n, int lead) {
  const Unit frame = ParseFrame(p, n);
  if (frame.kind == Kind::Frame) return frame;
  const bool allText = std::all_of(p + lead, p + n, IsTextByte);
  if (!allText) return frame.kind == Kind::Incomplete ? frame : Make(Kind::StrayText, lead);
  return E.QuietPassed ? Make(Kind::CmdText, lead) : Make(Kind::Unsettled, 0);
}

Unit ParseMain(const std::uint8_t* p, int n) {
  const std::uint8_t b0 = p[0];
  switch (b0) {
    case CR:
      if (n < 2) return Make(Kind::Incomplete, 0);
      if (p[1] == LF) return Candidate(p, n, 2);
      break;
    case LF:
      return Candidate(p, n, 1);
    case BLANK:
      if (!Link.CmdLinesOff) return Candidate(p, n, 1);
      break;
    case NAK:
      if (n < 2) return Make(Kind::Incomplete, 0);
      return p[1] <= 0x03 ? Make(Kind::Nak, 2, p[1]) : Make(Kind::Junk, 1);
    case ACK:
      if (Exchange.GoAheadAwaited()) return Make(Kind::GoAhead, 1);
      break;
    case 0x00:
      if (n < 2) return Make(Kind::Incomplete, 0);
      if (p[1] == ACK) return Make(Kind::Accept, 2);
      break;
    case DLE:
      if (n < 2) return Make(Kind::Incomplete, 0);
      if (p[1] == ETB) return n < 3 ? Make(Kind::Incomplete, 0) : Make(Kind::Etb, 3, p[2]);
      if (p[1] == EOT) return Make(Kind::Eot, 2);
      if (p[1] != DLE) return Make(Kind::Junk, 1);
      break;
    default:
      break;
  }
  return ParseFrame(p, n);
}

// RcvBuf := the de-doubled bytes of a unit (behind the kept stream bytes).
void LoadIntoRcvBuf(const std::uint8_t* p, int raw, int base) {
  Link.RcvCount = base;
  Link.DlePaired = base > 0;
  for (int i = 0; i < raw; ++i) StoreRxByte(p[i]);
}

void WriteAck(std::uint8_t seq) {
  Link.SendBuf[0] = seq;
  Link.SendBuf[1] = ACK;
  Link.SendLen = 2;
  if (comm::WritePort(Link.SendBuf.data(), Link.SendLen) == 2) Exchange.PcWrote();  // answered by the next frame or the end
}

void Drop(const std::uint8_t* p, int raw, const char* why) {
  comm::TraceLine(QStringLiteral("--> ") + comm::HexBytes(p, raw) + QString::fromLatin1(why));
}

// The sum of a received frame is not checked: the frame is used and
// acknowledged whatever its sum byte says. A sum that differs from the rule
// is only marked in the trace and the protocol log, so that line noise can
// be seen.
// The frame is RcvBuf[from + 1 .. RcvCount].
void MarkSum(const Unit& u, int from = 0) {
  if (u.sum == u.computed) return;
  const QString mark = QStringLiteral("sum %1, computed %2").arg(ByteToHex(u.sum), ByteToHex(u.computed));
  const std::uint8_t* frame = Link.RcvBuf.data() + 1 + from;
  const int count = Link.RcvCount - from;
  const QString hex = comm::HexBytes(frame, count);
  if (LogEnabled)
    comm::LogLine(QStringLiteral("--> ") + comm::DecBytes(frame, count) + mark, QStringLiteral("--> ") + hex + mark);
  else
    comm::TraceLine(QStringLiteral("--> ") + hex + mark);
}

bool SomethingToSend() {
  if (Link.RequestPending) return true;
  for (const auto* slot : {&QdvActive1, &QdvActive2, &QdvActive3})
    if (*slot && (*slot)->FSendPending) return true;
  return false;
}

bool IsLoginRequest(const TMsg& msg) { return msg.FFrame[1] == 0x20 && msg.FFrame[2] == 0x22; }
bool IsPasswordChange(const TMsg& msg) { return msg.FFrame[1] == 0x24 && msg.FFrame[2] == 0x3A; }

// How many bytes of a request the log shows. A login shows sequence, class,
// command and its L (always 0); a password change not even its L, which
// follows from the passwords' lengths.
int LoggedLength(const TMsg& msg) {
  if (IsLoginRequest(msg)) return std::min(4, msg.FLength);
  if (IsPasswordChange(msg)) return std::min(3, msg.FLength);
  return msg.FLength;
}

// Writes a request frame at the go-ahead; false when the port did not take it.
bool WriteFrame(TMsg& msg) {
  if (comm::WritePort(msg.FFrame.data(), msg.FLength) != msg.FLength) {
    comm::TraceLine(QStringLiteral("<-- write failed"));
    return false;
  }
  if (!LogEnabled) return true;  // the lines are not even formatted
  const int shown = LoggedLength(msg);
  comm::LogLine(QStringLiteral("<-- ") + comm::DecBytes(msg.FFrame.data(), shown) + QStringLiteral(" to ZOLT"),
                QStringLiteral("<-- ") + comm::HexBytes(msg.FFrame.data(), shown) + QStringLiteral(" to ZOLT"));
  return true;
}

// ---------------------------------------------------------------------------
// Main-path units

void OnNak(std::uint8_t code) {
  if (LogEnabled)
    comm::LogLine(QStringLiteral("-->$15 $%1 from ZOLT").arg(code, 2, 10, QLatin1Char('0')),
                  QStringLiteral("-->15 %1 from ZOLT").arg(ByteToHex(code)));
  switch (code) {
    case 0x02:
      SendDataTrunc();
      break;
    case 0x03:
      if (SomethingToSend()) {
        comm::LogLine(QStringLiteral("<--$05 $32 to ZOLT"), QStringLiteral("<--05 32 to ZOLT"));
        SendEnq2();
      } else {
        E.Poll = true;
      }
      break;
    default:
      E.Poll = true;
      break;
  }
}

void OnGoAhead() {
  comm::LogLine(QStringLiteral("-->$06 from ZOLT"), QStringLiteral("-->06 from ZOLT"));
  bool written = false;
  if (Link.RequestPending) {
    if (WriteFrame(Link.LinkMsg)) {
      ++Link.LinkMsg.FSendCount;
      Link.AwaitingReply = true;
      Link.RequestPending = false;
      written = true;
    }
  } else if (TQdv_Msg* slot = QdvSlotToSend()) {
    TMsg& part = slot->FParts[std::clamp(slot->FCurrentPart, 0, 7)];
    if (WriteFrame(part)) {
      slot->FSendPending = false;
      slot->FLastSent = QdvNow();
      Link.AwaitingReply = true;
      Link.RequestPending = false;
      written = true;
    }
  }
  if (written) Exchange.FrameWritten();
  if (Link.EnqAfterSend) {
    // Asked for once, after an RFP code load: the poll right behind the frame.
    Exchange.WritePoll();
    Link.EnqAfterSend = false;
  }
}

void OnAccept() {
  comm::LogLine(QStringLiteral("-->$0 $6from ZOLT"), QStringLiteral("-->00 06 from ZOLT"));
  std::array<std::uint8_t, 3> etb{};
  BuildDleEtb(etb);
  // While the request is still to be written, this acceptance is of an
  // exchange before it: a QDV part written first, or a request whose wait ran
  // out before the controller answered. It ends that exchange and accepts
  // nothing of the request: no wait ends, no stream or mode begins.
  if (Link.RequestPending) {
    comm::WritePort(etb.data(), 3);
    E.Poll = true;
    return;
  }
  if (Link.RawAckWait) {
    Link.RawAck = true;
    Link.RawAckMode = true;
    Link.RawAckWait = false;
    return;
  }
  comm::WritePort(etb.data(), 3);
  if (Link.CmdAckWait) Link.CmdAcked = true;
  if (Link.BulkRead) Link.BulkMode = true;
  if (Link.CallSetupWait) Link.CallSetupAcked = true;
  if (Link.EnterCmdMode) {
    Link.CommandMode = true;
    Link.EnterCmdMode = false;
  } else {
    E.Poll = true;
  }
}

// An end of exchange with a non-zero status ends the transaction of a
// request that was written at most three times (main path and frame stream
// alike); true when it did.
bool EndsTransaction() {
  if (Link.LinkMsg.FSendCount > 3) return false;
  Link.AwaitingReply = false;
  E.Poll = true;
  return true;
}

void OnEtb(std::uint8_t x, bool closesOtherFrame) {
  if (closesOtherFrame) {
    Link.AwaitingReply = false;
    E.Poll = true;
    return;
  }
  if (LogEnabled)
    comm::LogLine(QStringLiteral("--> 16 23 %1 From ZOLT").arg(x),
                  QStringLiteral("--> 10 17 %1 From ZOLT").arg(ByteToHex(x)));
  if (x == 0) {
    E.Poll = true;
    // The end of an earlier exchange that comes while a request still waits
    // to be written ends nothing of it.
    if (!Link.RequestPending) Link.BulkReadDone = true;
  } else if (EndsTransaction()) {
    Link.EtbStatusSeen = true;
  }
}

// The controller announced the restart the PC asked for: the device model
// goes, the windows wait for the reconnect.
void RunRestartActions() {
  Link.RestartExpected = false;
  E.Poll = true;
  Link.RestartSeen = true;
  comm::ReleaseDeviceModelWhenFree();
  ILinkEvents& events = Events();
  events.DeviceModelGone();  // working pages off until the reconnect
  events.StartRestartTimer();
  events.HideWelcomeWindow();
  comm::CloseWorkingWindows(TWorkingWindows::RestartOrder);
  events.ShowWelcomePage();
  Link.CommandMode = false;
  Link.CaptureMode = false;
  EndCapture();
  comm::ShowSystemMessage();
}

void OnUnannouncedRestart() {
  E.Poll = true;
  Link.RestartSeen = true;
  Events().StartRestartTimer();
}

// The reply's log lines and acknowledgement, without taking the frame as a reply.
void LogAndAckUnsolicited() {
  const std::uint8_t seq = Link.RcvBuf[1];
  if (LogEnabled)
    comm::LogLine(QStringLiteral("--> ") + comm::DecBytes(Link.RcvBuf.data() + 1, Link.RcvCount) + QStringLiteral(" from ZOLT"),
                  QStringLiteral("--> ") + comm::HexBytes(Link.RcvBuf.data() + 1, Link.RcvCount) + QStringLiteral(" from ZOLT"));
  WriteAck(seq);
  if (LogEnabled)
    comm::LogLine(QStringLiteral("<-- %1 6 ACK To ZOLT").arg(seq), QStringLiteral("<-- %1 06 ACK To ZOLT").arg(ByteToHex(seq)));
}

// A matched reply (or the PP menu release): copied, logged, acknowledged.
void TakeAsReply() {
  Link.ReplyReady = true;
  std::copy_n(Link.RcvBuf.begin() + 1, Link.RcvCount, Link.ReplyBuf.begin() + 1);
  Link.ReplyLen = Link.RcvCount;
  LogAndAckUnsolicited();
}

bool UnsolicitedKind(std::uint8_t cls, std::uint8_t cmd, TRxFrameKind& kind) {
  const int L = Link.RcvBuf[4];
  struct Row {
    std::uint8_t cls, cmd;
    TRxFrameKind kind;
  };
  static const Row rows[] = {
      {0x21, 0x27, TRxFrameKind::QdvPartAck},      {0x21, 0x25, TRxFrameKind::QdvStep},
      {0x21, 0x26, TRxFrameKind::QdvRelease},      {0x21, 0x30, TRxFrameKind::OutgoingMessage},
      {0x27, 0x22, TRxFrameKind::DiagLogFinished}, {0x29, 0x23, TRxFrameKind::PhoneBookEntry},
      {0x25, 0x24, TRxFrameKind::StatusLine},      {0x22, 0x46, TRxFrameKind::NicCardStatus},
      {0x21, 0x38, TRxFrameKind::AlarmEvent},      {0x20, 0x55, TRxFrameKind::NotAvailable},
      {0x00, 0x00, TRxFrameKind::DiagLogBlock},
  };
  for (const Row& row : rows) {
    if (row.cls != cls || row.cmd != cmd) continue;
    // The card status here is the slave part; a "not available" frame has L = 3.
    if (row.kind == TRxFrameKind::NicCardStatus && !(L >= 2 && Link.RcvBuf[6] == 0x02)) return false;
    if (row.kind == TRxFrameKind::NotAvailable && L != 3) return false;
    kind = row.kind;
    return true;
  }
  return false;
}

void HandToConsumer(TRxFrameKind kind, bool alreadyAcked) {
  E.FrameSeq = Link.RcvBuf[1];
  E.FrameAcked = alreadyAcked;
  if (LinkConsumers.UnsolicitedFramePath) LinkConsumers.UnsolicitedFramePath(kind);
  AckRxFrame();
  E.FrameAcked = true;
}

void OnFrame(const Unit& u) {
  MarkSum(u);
  const std::uint8_t cls = Link.RcvBuf[2], cmd = Link.RcvBuf[3];
  const bool awaitsFrame = !(Link.LinkMsg.FReplyClass == 0 && Link.LinkMsg.FReplyCmd == 0);
  if (Link.AwaitingReply && comm::ReplyWaitActive() && awaitsFrame && cls == Link.LinkMsg.FReplyClass &&
      cmd == Link.LinkMsg.FReplyCmd) {
    TakeAsReply();
    return;
  }
  if (cls == 0x21 && cmd == 0x2D) {
    // Taken like a reply, but it never ends the wait of another request.
    if (comm::ReplyWaitActive())
      LogAndAckUnsolicited();
    else
      TakeAsReply();
    HandToConsumer(TRxFrameKind::PpMenuReleased, true);
    return;
  }
  TRxFrameKind kind{};
  if (UnsolicitedKind(cls, cmd, kind)) {
    HandToConsumer(kind, false);
    return;
  }
  if (cls >= 0x20 && cls <= 0x29) {
    WriteAck(Link.RcvBuf[1]);
    E.OtherFrameOpen = true;
    return;
  }
  Drop(Link.RcvBuf.data() + 1, Link.RcvCount, "unknown frame, dropped");
}

int MainStep(const std::uint8_t* p, int n) {
  Unit u = ParseMain(p, n);
  E.CandidateWaits = u.kind == Kind::Unsettled;
  if (u.kind == Kind::Incomplete || u.kind == Kind::Unsettled) {
    // The controller writes a unit without pauses: a head that stayed
    // unfinished while the line was quiet is junk.
    if (!E.QuietPassed) {
      E.HeadWaits = true;
      return 0;
    }
    u = Make(Kind::Stalled, 1);
  }
  const bool closesOtherFrame = E.OtherFrameOpen && u.kind == Kind::Etb;
  E.OtherFrameOpen = false;
  // Whatever the controller sends next is its answer to our ENQ '2' or frame.
  Exchange.ExchangeOver();
  LoadIntoRcvBuf(p, u.raw, 0);
  switch (u.kind) {
    case Kind::Junk:
      Drop(p, u.raw, "not understood, dropped");
      break;
    case Kind::BadFrame:
      Drop(p, u.raw, "length byte does not fit, dropped");
      break;
    case Kind::StrayText:
      Drop(p, u.raw, "no command-mode text, dropped");
      break;
    case Kind::Stalled:
      Drop(p, u.raw, "unit not completed, dropped");
      break;
    case Kind::CmdText:
      Link.CommandMode = true;
      break;
    case Kind::Nak:
      OnNak(u.code);
      break;
    case Kind::GoAhead:
      OnGoAhead();
      break;
    case Kind::Accept:
      OnAccept();
      break;
    case Kind::Etb:
      OnEtb(u.code, closesOtherFrame);
      break;
    case Kind::Eot:
      OnUnannouncedRestart();
      break;
    case Kind::Frame:
      OnFrame(u);
      break;
    case Kind::Incomplete:
    case Kind::Unsettled:
      break;
  }
  Link.RcvCount = 0;
  E.Committed = 0;
  return u.raw;
}

// ---------------------------------------------------------------------------
// The other paths

// The statistics stream: frames collect in RcvBuf, each acknowledged, until
// DLE ETB x.
int BulkStep(const std::uint8_t* p, int n) {
  Unit u;
  if (p[0] == DLE && n >= 2 && p[1] == ETB)
    u = n < 3 ? Make(Kind::Incomplete, 0) : Make(Kind::Etb, 3, p[2]);
  else if (p[0] == DLE && n < 2)
    u = Make(Kind::Incomplete, 0);
  else
    u = ParseFrame(p, n);
  if (u.kind == Kind::Incomplete) return 0;
  if (u.kind != Kind::Etb && u.kind != Kind::Frame) {
    Drop(p, u.raw, "not part of the stream, dropped");
    return u.raw;
  }
  if (E.Committed + u.raw > RcvBufSize) {
    comm::TraceLine(QStringLiteral("receive buffer full, emptied"));
    E.Committed = 0;
  }
  const int from = E.Committed;
  LoadIntoRcvBuf(p, u.raw, from);
  if (u.kind == Kind::Frame) {
    MarkSum(u, from);
    Link.BulkAckSeq = p[0];
    WriteAck(Link.BulkAckSeq);
    Link.BulkMark = Link.RcvCount;
  } else if (u.code == 0) {
    Link.AwaitingReply = false;
    E.Poll = true;
    Link.BulkReadDone = true;
    Link.BulkMode = false;
    Link.BulkDone = true;
  } else if (EndsTransaction()) {
    Link.BulkMode = false;
    Link.BulkReadDone = true;
    Link.RcvCount = 0;
  }
  E.Committed = Link.RcvCount;
  return u.raw;
}

int RawAckStep(const std::uint8_t* p, int /*n*/) {
  if (p[0] == ACK) {
    Link.RawAck = true;
    Link.RcvCount = E.Committed = 0;
  } else if (p[0] == NAK) {
    Link.RawNak = true;
    Link.RcvCount = E.Committed = 0;
  } else {
    Drop(p, 1, "no acknowledgement, dropped");
  }
  return 1;
}

int TextStep(const TRxTextPath& path, const std::uint8_t* p, int n) {
  if (!path) return n;
  return std::clamp(path(p, n), 0, n);
}

int Step(const std::uint8_t* p, int n) {
  if (Link.DialerMode) return TextStep(LinkConsumers.DialerTextPath, p, n);
  if (Link.BulkMode) return BulkStep(p, n);
  // DiagBlockOpen: the parser completes a log block itself, so its rest is
  // read like any frame on the main path.
  if (Link.CommandMode) return Link.CmdLinesOff ? n : TextStep(LinkConsumers.CommandTextPath, p, n);
  if (Link.CaptureMode) return TextStep(LinkConsumers.CapturePath, p, n);
  if (Link.RawAckMode) return RawAckStep(p, n);
  return MainStep(p, n);
}

bool NoModeSet() { return !Link.DialerMode && !Link.BulkMode && !Link.CommandMode && !Link.CaptureMode && !Link.RawAckMode; }

// Handles the unread bytes, holding back the last `hold` of them.
void Dispatch(int hold) {
  const unsigned generation = gEngine.Generation;
  std::size_t pos = 0;
  while (gEngine.Generation == generation && !Exchange.Held() && E.Raw.size() > pos + static_cast<std::size_t>(hold)) {
    const int n = static_cast<int>(E.Raw.size() - pos) - hold;
    const bool modeBefore[] = {Link.DialerMode, Link.BulkMode, Link.CommandMode, Link.CaptureMode, Link.RawAckMode, Link.CmdLinesOff};
    const int used = Step(E.Raw.data() + pos, n);
    if (gEngine.Generation != generation) return;
    if (used <= 0) {
      // A path that took nothing ends the round unless it switched modes.
      const bool modeAfter[] = {Link.DialerMode, Link.BulkMode, Link.CommandMode, Link.CaptureMode, Link.RawAckMode, Link.CmdLinesOff};
      if (std::equal(std::begin(modeBefore), std::end(modeBefore), std::begin(modeAfter))) break;
      continue;
    }
    pos += static_cast<std::size_t>(used);
  }
  E.Raw.erase(E.Raw.begin(), E.Raw.begin() + static_cast<std::ptrdiff_t>(std::min(pos, E.Raw.size())));
}

// The restart watch: an undoubled DLE EOT anywhere in the unread bytes.
// Returns its position, or -1; *trailingDle tells whether the bytes end with
// a DLE that may pair with the next read.
int FindRestart(bool* trailingDle) {
  *trailingDle = false;
  const int n = static_cast<int>(E.Raw.size());
  for (int i = 0; i < n; ++i) {
    if (E.Raw[i] != DLE) continue;
    if (i + 1 >= n) {
      *trailingDle = true;
      break;
    }
    if (E.Raw[i + 1] == EOT) return i;
    if (E.Raw[i + 1] == DLE) ++i;
  }
  return -1;
}


bool UnfinishedLogBlock() {
  if (E.Raw.size() < 3 || !NoModeSet()) return false;
  const std::size_t cls = E.Raw[0] == DLE ? 2 : 1;  // a doubled DLE as the sequence byte
  return E.Raw.size() > cls + 1 && E.Raw[cls] == 0x00 && E.Raw[cls + 1] == 0x00;
}

void BlockDeadlinePassed() {
  if (gEngine.BlockDeadline) gEngine.BlockDeadline->SetEnabled(false);
  if (!Link.DiagBlockOpen || gEngine.InEngine) return;
  Link.DiagBlockOpen = false;
  if (Link.RcvCount != E.RcvMirror || E.Raw.empty()) return;  // emptied meanwhile
  Drop(E.Raw.data(), static_cast<int>(E.Raw.size()), "log block not completed in time, dropped");
  E.Raw.clear();
  Link.RcvCount = E.Committed;
  E.RcvMirror = Link.RcvCount;
  Exchange.PollSoon();
}

void WatchLogBlock() {
  const bool open = UnfinishedLogBlock();
  if (open && !Link.DiagBlockOpen) {
    if (!gEngine.BlockDeadline) {
      gEngine.BlockDeadline = std::make_unique<TTimer>(nullptr, DiagBlockDeadline, false);
      gEngine.BlockDeadline->OnTimer = BlockDeadlinePassed;
    }
    gEngine.BlockDeadline->SetEnabled(false);
    gEngine.BlockDeadline->SetEnabled(true);
  } else if (!open && gEngine.BlockDeadline) {
    gEngine.BlockDeadline->SetEnabled(false);
  }
  Link.DiagBlockOpen = open;
}

void MirrorUnread() {
  Link.RcvCount = E.Committed;
  Link.DlePaired = E.Committed > 0;
  for (std::uint8_t b : E.Raw) StoreRxByte(b);
  E.RcvMirror = Link.RcvCount;
}

void WatchHead();

void FinishRead() {
  if (Exchange.Held()) {
    // Nothing of what waits behind the box is looked at, and the controller
    // waits for us: no deadline runs and no poll goes out.
    if (gEngine.Quiet) gEngine.Quiet->SetEnabled(false);
    if (gEngine.BlockDeadline) gEngine.BlockDeadline->SetEnabled(false);
    E.HeadWaits = false;
    E.Poll = false;
    return;
  }
  WatchLogBlock();
  WatchHead();
  MirrorUnread();
  if (E.Poll) Exchange.AnswerSoon();
}


void QuietPassed() {
  if (gEngine.InEngine) return;  // ticks again; the running read restarts it when the head still waits
  if (gEngine.Quiet) gEngine.Quiet->SetEnabled(false);
  if (Link.RcvCount != E.RcvMirror || E.Raw.empty()) return;  // emptied meanwhile
  {
    const plat::TFlagGuard running(gEngine.InEngine);
    const plat::TFlagGuard quiet(E.QuietPassed);
    E.Poll = false;
    Link.RcvCount = E.Committed;
    Dispatch(0);
    FinishRead();
  }
  comm::ReportLogError();
}

// Every read that leaves an unfinished head starts the quiet time anew. An
// unfinished log block has a deadline of its own.
void WatchHead() {
  const bool waits = E.HeadWaits && !E.Raw.empty() && !Link.DiagBlockOpen && !E.QuietPassed;
  E.HeadWaits = false;
  if (!waits) {
    if (gEngine.Quiet) gEngine.Quiet->SetEnabled(false);
    return;
  }
  if (!gEngine.Quiet) {
    gEngine.Quiet = std::make_unique<TTimer>(nullptr, UnitSettle, false);
    gEngine.Quiet->OnTimer = QuietPassed;
  }
  gEngine.Quiet->SetEnabled(false);
  gEngine.Quiet->SetEnabled(true);
}

void HandleUnread();

void Intake(const std::uint8_t* chunk, int n) {
  if (Exchange.Held()) {
    // Kept in order for when the box is closed; a wait that ends meanwhile
    // does not drop them.
    E.Raw.insert(E.Raw.end(), chunk, chunk + n);
    return;
  }
  // Someone emptied the buffer (a wait's end, a form): an unfinished unit goes.
  if (Link.RcvCount != E.RcvMirror) {
    E.Raw.clear();
    E.Committed = std::clamp(Link.RcvCount, 0, RcvBufSize);
  }
  Link.RcvCount = E.Committed;
  E.Raw.insert(E.Raw.end(), chunk, chunk + n);
  HandleUnread();
}

// The restart watch and the dispatch of the unread bytes.
void HandleUnread() {
  if (Link.RestartExpected) {
    bool trailingDle = false;
    if (FindRestart(&trailingDle) >= 0) {
      E.Raw.clear();
      Link.RcvCount = E.Committed = 0;
      RunRestartActions();
      return;
    }
    const int hold = trailingDle ? 1 : 0;
    // The request that asks for the restart (set before it is written) still
    // runs its transaction; after it the framed protocol is quiet until the
    // controller has restarted.
    if (NoModeSet() && !Link.RequestPending && !Link.AwaitingReply) {
      const int drop = static_cast<int>(E.Raw.size()) - hold;
      if (drop > 0) {
        Drop(E.Raw.data(), drop, "ignored while a restart is expected");
        E.Raw.erase(E.Raw.begin(), E.Raw.begin() + drop);
      }
      return;
    }
    Dispatch(hold);
    return;
  }
  Dispatch(0);
}

// The box that held the link is closed: the held frame is acknowledged now
// when it waited for that, then the bytes that came meanwhile are handled.
void ReleaseHold(bool ack, std::uint8_t seq) {
  Exchange.Release();
  {
    const plat::TFlagGuard running(gEngine.InEngine);
    E.Poll = false;
    if (ack) WriteAck(seq);
    Link.RcvCount = E.Committed;
    HandleUnread();
    FinishRead();
  }
  comm::ReportLogError();
}

}  // namespace

TLinkConsumers LinkConsumers{.OnCmdLine = {},
                             .OnEventFrame = {},
                             .DialerTextPath = comm::StandardDialerText,
                             .CommandTextPath = comm::StandardCommandText,
                             .CapturePath = comm::StandardCapture,
                             .UnsolicitedFramePath = comm::StandardUnsolicited,
                             .PortOpener = {}};

void AckRxFrame() {
  if (E.FrameAcked) return;
  E.FrameAcked = true;
  WriteAck(E.FrameSeq);
}

void VAComRxChar(int Count) {
  if (gEngine.InEngine || !VACom) return;
  {
    const plat::TFlagGuard running(gEngine.InEngine);

    ++Link.RxEventCount;
    E.Poll = false;
    Link.DataReceived = true;
    comm::ControllerHeard();

    std::array<std::uint8_t, ChunkBufSize> chunk;  // filled by the read
    const int want = Count > 0 ? std::min(Count, ChunkBufSize) : ChunkBufSize;
    const int n = std::max(0, VACom->ReadBuf(chunk.data(), want));
    if (n > 0) Exchange.ControllerSpoke();

    Intake(chunk.data(), n);
    FinishRead();
  }
  // Every unit of the read is handled; now a failed log write may be shown.
  comm::ReportLogError();
}

namespace comm {

void ResetEngine() {
  ++gEngine.Generation;
  E = TEngineState{};
  Link.DiagBlockOpen = false;
  gEngine.BlockDeadline.reset();
  gEngine.Quiet.reset();
  ResetStreams();
}

bool EngineAtRest() {
  const TEngineState fresh;
  return E.Raw.empty() && !Exchange.Held() && Exchange.ExchangeClosed() && E.Committed == fresh.Committed && E.RcvMirror == fresh.RcvMirror && E.Poll == fresh.Poll &&
         E.OtherFrameOpen == fresh.OtherFrameOpen &&
         E.FrameAcked == fresh.FrameAcked && E.FrameSeq == fresh.FrameSeq &&
         E.HeadWaits == fresh.HeadWaits && E.QuietPassed == fresh.QuietPassed &&
         E.CandidateWaits == fresh.CandidateWaits && !gEngine.BlockDeadline && !gEngine.Quiet;
}

bool InEngine() { return gEngine.InEngine; }

}  // namespace comm

bool CommandTextUnsettled() { return E.CandidateWaits && !E.Raw.empty(); }

namespace comm {

// A start of command-mode text is no unit still arriving: what the controller
// sends behind it (its answer to the next poll) tells text from a stray byte.
bool UnitArriving() { return (gEngine.Quiet && gEngine.Quiet->Enabled() && !E.CandidateWaits) || Link.DiagBlockOpen; }

void ShowHoldingLink(const QString& text, bool ackAfterClose) {
  const bool ack = ackAfterClose && !E.FrameAcked;
  const std::uint8_t seq = E.FrameSeq;
  if (ackAfterClose) E.FrameAcked = true;  // by ReleaseHold, once the box is closed
  Exchange.Hold();
  const unsigned generation = gEngine.Generation;
  // Opened once the engine has returned, so no box runs inside it.
  QTimer::singleShot(0, QCoreApplication::instance(), [text, ack, seq, generation] {
    Events().ShowMessage(text);
    if (generation == gEngine.Generation && Exchange.Held()) ReleaseHold(ack, seq);
  });
}

}  // namespace comm
