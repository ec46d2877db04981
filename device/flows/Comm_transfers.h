#pragma once
// Transfers of qzm files (flash download, EEPROM restore, and the same packet
// loop for the command-mode window's flash download and the RFP code load)
// and the EEPROM backup into a qzm file. The windows call these and show the
// outcome; nothing here shows a message.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "device/flows/Comm_service.h"
#include "device/formats/ZelkBinary.h"

// ---------------------------------------------------------------------------
// Packet loop

// Sends the records of File in order, each framed as a TBlock, through the
// raw-acknowledge block loop (SendRawBlocks): a refused record goes out again
// with the identical bytes. OnPacket(n) runs after the n-th acknowledgement.
// The caller has put the link in raw-acknowledge mode (the controller
// accepted RequestFlashDownload, RequestEepromRestore or the RFP code load).
TRawTransferResult SendQzmRecords(const TQzmFile& File, const std::function<void(int Packets)>& OnPacket,
                                  const TRawPacing& Pacing = {});

// True for the results that a transfer reports as a verdict other than ACK
// or NAK ("Somethings fishy"): no answer in time, or a write that failed.
bool IsStrangeVerdict(TRawTransferResult Result);

// The keep-alive poll is off while the blocks go out.
void BeginRawTransfer();
// Raw-acknowledge mode is over: RawAckMode, RawAck and RawAckWait cleared.
void LeaveRawAckMode();
// Raw mode is over without a restart to wait for (the end sequence is out,
// or the controller never entered block mode): raw mode is left, the
// keep-alive poll comes on again and the controller is polled at once.
void AbortRawTransfer();

// The raw transfers, each with its own end sequence.
enum class TRawTransferKind {
  FlashDownload,  // DLE EOT 00
  EepromRestore,  // DLE EOT 00 ENQ '1'
  RfpCodeLoad,    // DLE EOT 00
};
// A transfer that stopped before its end (no verdict, refusals, a failed
// write): the controller is told that block mode is over by the kind's end
// sequence, raw mode is left, the keep-alive poll comes on again and the
// controller is polled; then its answer is awaited for the reply time at
// most (a controller that restarts answers with its announcement). True
// when the end went out and the controller stayed silent: the caller tells
// TakeControllerSilentText in place of a retry. On a lost port nothing is
// written (the caller tells PortLostText).
bool EndStoppedTransfer(TRawTransferKind Kind);

// The end of a flash download: RestartExpected, then DLE EOT 00 (10 04 00)
// raw. False when the port did not take it.
bool WriteFlashDownloadEnd();
// The end of an EEPROM restore: DLE EOT 00 ENQ '1' (10 04 00 05 31) raw.
// With ExpectRestart, RestartSeen is cleared and RestartExpected set first.
bool WriteEepromRestoreEnd(bool ExpectRestart);

// ---------------------------------------------------------------------------
// EEPROM backup

enum class TEepromBackupResult {
  Saved,        // every block was read and the file written
  NoReply,      // a reply did not come, was refused or was short: no file
  DeviceError,  // the controller's error flag was set: no file
  SaveFailed,   // the blocks were read but the file could not be written
};

struct TEepromBackupProgress {
  std::function<void(int Block, int Count)> OnBlock;  // block Block (from 1) of Count is read
  std::function<void()> OnWriting;                   // the file is about to be written
};

// Reads the controller's EEPROM block by block (the header request, whose
// reply carries block 0, then a request per block, whose reply carries the
// next one; the request for the last block ends at its acceptance) and
// writes the records as a qzm file to FileName (through a temporary file, so
// an old file stays whole when the write fails).
TEepromBackupResult BackupEeprom(const QString& FileName, const TEepromBackupProgress& Progress);

// ---------------------------------------------------------------------------
// RFP code load

// The RFPs that get new code: bit k of Masks[r] stands for RFP 8r + k.
using TRfpMasks = std::array<std::uint8_t, 4>;

// What the window shows while the code goes out.
struct TRfpCodeLoadSteps {
  // File Index (0 the boot image, 1 the RFP code) is about to go out; for
  // the boot image this is right after the controller took the request.
  std::function<void(int Index, const TQzmFile& File)> OnFile;
  // The Packets-th block of the current file was acknowledged.
  std::function<void(int Packets)> OnPacket;
  // The pause between the controller's acceptance and the first block.
  std::function<void()> Pause;
};

enum class TRfpCodeLoadResult {
  Loaded,   // both files were taken and the end sequence went out
  Refused,  // the request was refused or not answered; the end sequence went out all the same
  Stopped,  // a block was not taken: ended as EndStoppedTransfer ends it
};

struct TRfpCodeLoadOutcome {
  TRfpCodeLoadResult Result = TRfpCodeLoadResult::Loaded;
  TRawTransferResult Stop = TRawTransferResult::Acked;  // for Stopped: how the packet loop ended
  bool ControllerSilent = false;  // for Stopped: what EndStoppedTransfer returned
};

// Asks the controller to load new code into the chosen RFPs (the keep-alive
// poll off from then on) and, once it accepted, sends the boot image and
// the RFP code file back to back through the packet loop. Unless the blocks
// were stopped (EndStoppedTransfer), the load ends with DLE EOT 00 (10 04 00) raw, the receive
// count emptied, raw mode left and the next written frame followed at once
// by a poll (EnqAfterSend); the keep-alive poll then stays off until
// EndRfpCodeLoad. The controller loads the RFPs and later restarts on its own.
TRfpCodeLoadOutcome LoadRfpCode(const TRfpMasks& Masks, const TQzmFile& BootImage, const TQzmFile& Code,
                                const TRfpCodeLoadSteps& Steps);

// After the load's windows are done: the keep-alive poll on, RawAckMode cleared.
void EndRfpCodeLoad();
