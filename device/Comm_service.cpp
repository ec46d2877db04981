// Service exchanges of the link: the way back from the text command mode.
#include "device/Comm_service.h"

#include "device/Comm_unit.h"
#include "platform/Pump.h"

bool ReturnToDefaultMode() {
  // The controller's echo of the text is not command-mode text any more.
  CmdLinesOff = true;
  TMsg text;
  BuildDefaultModeText(text, TxSeq);
  DataReceived = false;
  const bool written = VACom && VACom->WriteBuf(text.FFrame.data(), text.FLength) == text.FLength;
  const bool answered = written && plat::WaitUntil([] { return DataReceived; }, DefaultModeAnswerTimeout);
  RcvCount = 0;
  CommandMode = false;
  CmdLinesOff = false;
  SendEnq();
  return answered;
}
