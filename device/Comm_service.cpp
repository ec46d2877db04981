// Service exchanges of the link: the text command mode and the way back from it.
#include "device/Comm_service.h"

#include "device/Comm_unit.h"
#include "platform/Pump.h"

namespace {

// Writes Count bytes unframed; false when the port did not take them all.
bool WriteRaw(const std::uint8_t* Bytes, int Count) { return VACom && VACom->WriteBuf(Bytes, Count) == Count; }

// The controller sent something since DataReceived was last cleared.
TCommandModeResult AwaitControllerText(int TimeoutMs) {
  return plat::WaitUntil([] { return DataReceived; }, TimeoutMs) ? TCommandModeResult::Answered
                                                                : TCommandModeResult::TimedOut;
}

// Runs one of the command-mode requests and says how it ended.
TCommandModeResult EnterWith(const std::function<int()>& enter, int TimeoutMs) {
  if (LinkBusy()) return TCommandModeResult::Busy;
  DataReceived = false;
  enter();
  if (CommandMode) return AwaitControllerText(TimeoutMs);
  switch (LastWaitEnd) {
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

TCommandModeResult EnterTextCommandMode(TCmdLineHandler LineHandler, int TimeoutMs) {
  return EnterWith([&] { return EnterCommandMode(std::move(LineHandler)); }, TimeoutMs);
}

TCommandModeResult EnterUnitTextCommandMode(TCmdLineHandler LineHandler, int Unit, int TimeoutMs) {
  return EnterWith([&] { return EnterUnitCommandMode(std::move(LineHandler), Unit); }, TimeoutMs);
}

TCommandModeResult SendCommandLine(const QString& Line, int TimeoutMs) {
  TCommandGuard guard;
  if (!guard) return TCommandModeResult::Busy;
  if (SendLine(Line) <= 0) return TCommandModeResult::WriteFailed;
  return AwaitControllerText(TimeoutMs);
}

bool ReturnToDefaultMode() {
  // The controller's echo of the text is not command-mode text any more.
  CmdLinesOff = true;
  TMsg text;
  BuildDefaultModeText(text, TxSeq);
  DataReceived = false;
  const bool written = WriteRaw(text.FFrame.data(), text.FLength);
  const bool answered = written && plat::WaitUntil([] { return DataReceived; }, DefaultModeAnswerTimeout);
  RcvCount = 0;
  CommandMode = false;
  CmdLinesOff = false;
  SendEnq();
  return answered;
}
