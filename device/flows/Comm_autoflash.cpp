// The automatic flash download of the text command mode.
#include "device/flows/Comm_autoflash.h"

#include "device/flows/Comm_transfers.h"
#include "device/link/Comm_unit.h"
#include "device/protocol/Protocol.h"
#include "device/util/Timing.h"
#include "platform/Files.h"
#include "platform/Paths.h"

QString AutoFlashFileName() { return plat::ProgramFile(QStringLiteral("Flash.qzm")); }

TAutoFlashOutcome RunAutoFlashDownload(const QString& FileName, const TAutoFlashProgress& Progress) {
  TAutoFlashOutcome outcome;
  if (Progress.OnFile) Progress.OnFile(FileName);
  TQzmFile file;
  const TQzmFault fault = LoadQzmFile(FileName, file);
  // The pause runs whether or not the file loaded, so the path stays on show for the full interval
  // before any outcome is known.
  if (Progress.Pause)
    Progress.Pause(AutoFlashPause);
  else
    PreciseDelay(AutoFlashPause);
  if (fault) {
    // Only a file that is not there at all is missing; one that is there and
    // cannot be read (too large, a folder, no permission) says why.
    outcome.Result = fault.Kind == TQzmFault::TKind::CannotOpen && !plat::PathPresent(FileName)
                         ? TAutoFlashResult::FileMissing
                         : TAutoFlashResult::FileInvalid;
    outcome.FaultText = QzmFaultText(fault, FileName);
    return outcome;
  }
  // The busy check comes after the file check, so a bad file is reported even while the link is
  // busy; nothing has been written in either case.
  if (LinkBusy()) {
    outcome.Result = TAutoFlashResult::Busy;
    return outcome;
  }
  BeginRawTransfer();
  const std::uint8_t ack = proto::ACK;
  if (!VACom || VACom->WriteBuf(&ack, 1) != 1) {
    outcome.Result = TAutoFlashResult::Stopped;
    outcome.Transfer = PortGone() ? TRawTransferResult::PortLost : TRawTransferResult::WriteFailed;
    AbortRawTransfer();
    return outcome;
  }
  // The command-mode and raw-acknowledge flags change only after the ACK went out, so a failed ACK
  // leaves them as they were.
  Link.CommandMode = false;
  Link.RawAckMode = true;
  const int count = file.BlockCount;
  if (Progress.OnBlocksLeft) Progress.OnBlocksLeft(count);
  // Packets counts the records acknowledged so far, so a file of 10 blocks reports 10 first, then
  // 7 after three acknowledged records.
  outcome.Transfer = SendQzmRecords(
      file, [&](int Packets) { if (Progress.OnBlocksLeft) Progress.OnBlocksLeft(count - Packets); }, AutoFlashPacing);
  if (outcome.Transfer != TRawTransferResult::Acked) {
    outcome.Result = TAutoFlashResult::Stopped;
    // A stopped packet loop goes through EndStoppedTransfer, which tells a controller that was
    // taking blocks the end and reports whether it then stayed silent.
    outcome.ControllerSilent = EndStoppedTransfer(TRawTransferKind::FlashDownload);
    return outcome;
  }
  if (!WriteFlashDownloadEnd()) {
    // The end sequence did not go out, so the restart it announces will not come and the
    // expectation is cleared.
    Link.RestartExpected = false;
    outcome.Result = TAutoFlashResult::Stopped;
    outcome.Transfer = PortGone() ? TRawTransferResult::PortLost : TRawTransferResult::WriteFailed;
    AbortRawTransfer();
    return outcome;
  }
  // On success Result keeps its default Sent and Transfer stays Acked.
  LeaveRawAckMode();
  Link.CommandMode = false;
  return outcome;
}
