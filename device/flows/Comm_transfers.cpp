// qzm transfers and the EEPROM backup.
#include "device/flows/Comm_transfers.h"

#include "device/api/Comm_commands.h"
#include "device/api/Comm_services_api.h"
#include "device/link/Comm_exchange.h"
#include "device/link/Comm_unit.h"
#include "device/protocol/Protocol.h"

namespace {

bool WriteRawBytes(std::initializer_list<std::uint8_t> Bytes) {
  const int n = static_cast<int>(Bytes.size());
  return VACom && VACom->WriteBuf(std::data(Bytes), n) == n;
}

// DLE EOT 00: the end of a flash download or an RFP code load.
bool WriteEndOfTransfer() { return WriteRawBytes({proto::DLE, proto::EOT, proto::NUL}); }

}  // namespace

TRawTransferResult SendQzmRecords(const TQzmFile& File, const std::function<void(int Packets)>& OnPacket,
                                  const TRawPacing& Pacing) {
  TBlock block;
  block.FBlockCount = File.BlockCount;
  std::size_t next = 0;
  int packets = 0;
  const auto nextBlock = [&]() -> std::span<const std::uint8_t> {
    // The reader has checked that every record fits its block.
    if (next == File.Records.size() || !block.Frame(File.Records[next])) return {};
    ++next;
    return block.Framed();
  };
  const auto acked = [&] {
    block.Clear();
    if (OnPacket) OnPacket(++packets);
  };
  return SendRawBlocks(nextBlock, acked, Pacing);
}

bool IsStrangeVerdict(TRawTransferResult Result) {
  return Result == TRawTransferResult::TimedOut || Result == TRawTransferResult::WriteFailed;
}

void BeginRawTransfer() { Exchange.SetKeepAlive(false); }

void LeaveRawAckMode() {
  Link.RawAckMode = false;
  Link.RawAck = false;
  Link.RawAckWait = false;
}

void AbortRawTransfer() {
  LeaveRawAckMode();
  Exchange.SetKeepAlive(true);
  if (!Link.PortLost) SendEnq();  // a lost port is reported by the transfer
}

bool EndStoppedTransfer(TRawTransferKind Kind) {
  if (Link.PortLost) {
    AbortRawTransfer();
    return false;
  }
  Link.DataReceived = false;
  const bool told = Kind == TRawTransferKind::EepromRestore ? WriteEepromRestoreEnd(false) : WriteEndOfTransfer();
  DropUnfinishedUnit();
  AbortRawTransfer();
  return told && !ControllerAnswers(RcvTimerInterval) && !Link.PortLost;
}

bool WriteFlashDownloadEnd() {
  Link.RestartExpected = true;
  return WriteEndOfTransfer();
}

bool WriteEepromRestoreEnd(bool ExpectRestart) {
  if (ExpectRestart) {
    Link.RestartSeen = false;
    Link.RestartExpected = true;
  }
  return WriteRawBytes({proto::DLE, proto::EOT, proto::NUL, proto::ENQ, proto::PollCode});
}

// ---- EEPROM backup ------------------------------------------------------------

namespace {

// Data byte k of a reply in a TReplyBuffer (length first, then the frame
// from its sequence byte).
constexpr int DataAt = 5;

struct TEepromReply {
  const TReplyBuffer& Buf;
  int Length() const { return Buf[4]; }
  std::uint8_t Data(int k) const { return Buf[static_cast<std::size_t>(DataAt + k)]; }
  // The reply holds the 14 bytes before the block's data and its N bytes.
  bool Complete() const { return Length() >= 14 && Length() >= 14 + Data(9); }
  TQzmRecord Record() const {
    const std::uint32_t address = static_cast<std::uint32_t>(Data(10)) | (static_cast<std::uint32_t>(Data(11)) << 8) |
                                  (static_cast<std::uint32_t>(Data(12)) << 16) |
                                  (static_cast<std::uint32_t>(Data(13)) << 24);
    return MakeQzmRecord(address, std::span<const std::uint8_t>(Buf.data() + DataAt + 14, Data(9)));
  }
};

}  // namespace

TEepromBackupResult BackupEeprom(const QString& FileName, const TEepromBackupProgress& Progress) {
  TReplyBuffer buf{};
  if (ReadEepromHeader(buf) != 0) return TEepromBackupResult::NoReply;
  const TEepromReply reply{buf};
  const int last = reply.Data(4);
  TQzm qzm;
  bool saved = false;
  for (int k = 0; k <= last; ++k) {
    if (!reply.Complete()) return TEepromBackupResult::NoReply;
    if (reply.Data(8) != 0) return TEepromBackupResult::DeviceError;
    if (Progress.OnBlock) Progress.OnBlock(k + 1, last + 1);
    qzm.Add(reply.Record());
    if (k == last) {
      if (Progress.OnWriting) Progress.OnWriting();
      saved = qzm.SaveToFile(FileName);
    }
    const bool more = k < last;
    if (ReadEepromBlock(buf, static_cast<std::uint8_t>(k), 0, more) != 0 && more) return TEepromBackupResult::NoReply;
  }
  return saved ? TEepromBackupResult::Saved : TEepromBackupResult::SaveFailed;
}

// ---- RFP code load -------------------------------------------------------------

namespace {

// The end of an RFP code load: DLE EOT 00, the receive buffer emptied, raw
// mode left, and the controller, back in its framed protocol, polled right
// after the next frame.
void WriteRfpCodeLoadEnd() {
  WriteEndOfTransfer();
  DropUnfinishedUnit();
  LeaveRawAckMode();
  Link.EnqAfterSend = true;
}

}  // namespace

TRfpCodeLoadOutcome LoadRfpCode(const TRfpMasks& Masks, const TQzmFile& BootImage, const TQzmFile& Code,
                                const TRfpCodeLoadSteps& Steps) {
  BeginRawTransfer();
  TRfpCodeLoadOutcome outcome;
  if (RequestRfpFlashLoad(Masks[0], Masks[1], Masks[2], Masks[3], 0, 0, 0, 0) != 0) {
    // Nothing was loaded, but the controller is told that the load is over.
    outcome.Result = TRfpCodeLoadResult::Refused;
    WriteRfpCodeLoadEnd();
    return outcome;
  }
  const TQzmFile* files[] = {&BootImage, &Code};
  for (int index = 0; index < 2; ++index) {
    if (Steps.OnFile) Steps.OnFile(index, *files[index]);
    if (index == 0 && Steps.Pause) Steps.Pause();
    const TRawTransferResult sent = SendQzmRecords(*files[index], Steps.OnPacket);
    if (sent != TRawTransferResult::Acked) {
      const bool silent = EndStoppedTransfer(TRawTransferKind::RfpCodeLoad);
      return {TRfpCodeLoadResult::Stopped, sent, silent};
    }
  }
  WriteRfpCodeLoadEnd();
  return outcome;
}

void EndRfpCodeLoad() {
  Exchange.SetKeepAlive(true);
  Link.RawAckMode = false;
}
