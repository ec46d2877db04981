// Service exchanges of the link: the text command mode, the way back from it
// and the raw-acknowledge block loop.
#include "device/flows/Comm_service.h"

#include "device/api/Comm_commands.h"
#include "device/link/Comm_exchange.h"
#include "device/link/Comm_unit.h"
#include "device/util/Timing.h"
#include "platform/Pump.h"

namespace {

// Writes Count bytes unframed; false when the port did not take them all.
bool WriteRaw(const std::uint8_t* Bytes, int Count) { return VACom && VACom->WriteBuf(Bytes, Count) == Count; }

// The controller sent something since DataReceived was last cleared.
TCommandModeResult AwaitControllerText(int TimeoutMs) {
  return ControllerAnswers(TimeoutMs) ? TCommandModeResult::Answered : TCommandModeResult::TimedOut;
}

// Runs one of the command-mode requests and says how it ended.
TCommandModeResult EnterWith(const std::function<int()>& enter, int TimeoutMs) {
  if (LinkBusy()) return TCommandModeResult::Busy;
  enter();
  if (Link.CommandMode) {
    // The acceptance is no answer: the controller's text follows the CR
    // that the entry has just written.
    Link.DataReceived = false;
    return AwaitControllerText(TimeoutMs);
  }
  switch (Link.LastWaitEnd) {
    case TWaitEnd::TimedOut:
    case TWaitEnd::Terminated:
      return TCommandModeResult::TimedOut;
    case TWaitEnd::Busy:
      return TCommandModeResult::Busy;
    default:
      return TCommandModeResult::NotEntered;
  }
}

}  // namespace

bool ControllerAnswers(int TimeoutMs) {
  // The link is held meanwhile: a port lost in the wait is the caller's to tell.
  const TCommandGuard guard;
  return Exchange.Await([] { return Link.DataReceived; }, TimeoutMs) == TAwaitEnd::Done && !Link.PortLost;
}

TCommandModeResult EnterTextCommandMode(TCmdLineHandler LineHandler, int TimeoutMs) {
  return EnterWith([&] { return EnterCommandMode(std::move(LineHandler)); }, TimeoutMs);
}

TCommandModeResult EnterUnitTextCommandMode(TCmdLineHandler LineHandler, int Unit, int TimeoutMs) {
  return EnterWith([&] { return EnterUnitCommandMode(std::move(LineHandler), Unit); }, TimeoutMs);
}

TCommandModeResult SendCommandLine(const QString& Line, int TimeoutMs, TLineSecrecy Secrecy) {
  TCommandGuard guard;
  if (!guard) return TCommandModeResult::Busy;
  const int written = Secrecy == TLineSecrecy::Secret ? SendSecretLine(Line) : SendLine(Line);
  if (written <= 0) return TCommandModeResult::WriteFailed;
  return AwaitControllerText(TimeoutMs);
}

bool ReturnToDefaultMode(const std::function<void()>& Settle) {
  // The controller's echo of the text is not command-mode text any more.
  Link.CmdLinesOff = true;
  TMsg text;
  BuildDefaultModeText(text, Link.TxSeq);
  Link.DataReceived = false;
  const bool written = WriteRaw(text.FFrame.data(), text.FLength);
  if (written) Exchange.PcWrote();  // the controller's answer to it comes before any poll
  const bool answered = written && ControllerAnswers(DefaultModeAnswerTimeout);
  if (Settle && !Link.PortLost) Settle();
  DropUnfinishedUnit();
  Link.CommandMode = false;
  Link.CmdLinesOff = false;
  if (!Link.PortLost) SendEnq();  // a lost port is reported by the caller
  return answered;
}

namespace {

void Pause(int Ms) {
  if (Ms > 0) PreciseDelay(Ms);
}

// Writes the raw pieces of Block before its last one; the rest, 1 to
// RawPieceSize bytes, is returned in Last. False when a write failed.
bool WriteLeadingPieces(std::span<const std::uint8_t> Block, int GapMs, std::span<const std::uint8_t>& Last) {
  while (Block.size() > static_cast<std::size_t>(RawPieceSize)) {
    if (!WriteRaw(Block.data(), RawPieceSize)) return false;
    Pause(GapMs);
    Block = Block.subspan(RawPieceSize);
  }
  Last = Block;
  return true;
}

// Sends one block until the controller acknowledges it.
TRawTransferResult SendRawBlock(std::span<const std::uint8_t> Block, const TRawPacing& Pacing) {
  for (int refusals = 0;;) {
    std::span<const std::uint8_t> last;
    if (!WriteLeadingPieces(Block, Pacing.PieceGapMs, last))
      return PortGone() ? TRawTransferResult::PortLost : TRawTransferResult::WriteFailed;
    switch (SendBlockWaitAck(last.data(), static_cast<int>(last.size()))) {
      case BlockAcked:
        return TRawTransferResult::Acked;
      case BlockNaked:
        if (++refusals >= MaxBlockRefusals) return TRawTransferResult::RefusedTooOften;
        Pause(Pacing.ResendDelayMs);
        break;
      case BlockWriteFailed:
        if (PortGone()) return TRawTransferResult::PortLost;
        return Link.LastWaitEnd == TWaitEnd::Busy ? TRawTransferResult::Busy : TRawTransferResult::WriteFailed;
      default:
        return PortGone() ? TRawTransferResult::PortLost : TRawTransferResult::TimedOut;
    }
  }
}

}  // namespace

TRawTransferResult SendRawBlocks(const TRawBlockSource& NextBlock, const std::function<void()>& OnBlockAcked,
                                 const TRawPacing& Pacing) {
  TCommandGuard guard;
  if (!guard) return TRawTransferResult::Busy;
  for (std::span<const std::uint8_t> block = NextBlock(); !block.empty(); block = NextBlock()) {
    const TRawTransferResult result = SendRawBlock(block, Pacing);
    if (result != TRawTransferResult::Acked) return result;
    if (OnBlockAcked) OnBlockAcked();
  }
  return TRawTransferResult::Acked;
}
