#pragma once
// The flash download that the controller asks for from its text command mode
// (LF DLE x): the command-mode window's Timer1 runs it. The file is read and
// checked first; only a good file commits the controller (the ACK), then the
// records go through the shared packet loop and the end sequence announces
// the restart. The window shows the path, the blocks left and the outcome;
// nothing here shows a message.
#include <QString>
#include <functional>

#include "device/flows/Comm_service.h"

// The intervals of the automatic download, in ms (scaled by the time-scale
// seam like every other interval).
constexpr int AutoFlashStartDelay = 5000;  // the window's Timer1, from the request
constexpr int AutoFlashPause = 6000;       // after the path is shown, before the ACK
constexpr TRawPacing AutoFlashPacing{25, 2000};

// The file of the automatic download: "Flash.qzm" of the program folder.
QString AutoFlashFileName();

enum class TAutoFlashResult {
  Sent,         // every record acknowledged; the end sequence went out and the restart is awaited
  FileMissing,  // there is no such file: nothing was written
  FileInvalid,  // the file cannot be read or failed the checks (FaultText says why): nothing was written
  Busy,         // another exchange held the link: nothing was written
  Stopped,      // the ACK or the packet loop failed (Transfer says how): raw mode left; the end
                // sequence told a controller that was taking blocks (EndStoppedTransfer)
};

struct TAutoFlashOutcome {
  TAutoFlashResult Result = TAutoFlashResult::Sent;
  TRawTransferResult Transfer = TRawTransferResult::Acked;
  QString FaultText;
  // Stopped in its blocks: the controller answered nothing after it was told
  // the end (EndStoppedTransfer).
  bool ControllerSilent = false;
};

struct TAutoFlashProgress {
  // The path, once it is known (before the pause).
  std::function<void(const QString& FileName)> OnFile;
  // The pause before the ACK (the window's pause timer); null: PreciseDelay.
  std::function<void(int Ms)> Pause;
  // The blocks still to send: the file's count word at the start, one less
  // after each acknowledged record.
  std::function<void(int BlocksLeft)> OnBlocksLeft;
};

// Runs the automatic download of FileName: the path, the file read and
// checked, the pause, the ACK (06) that commits the controller, raw-
// acknowledge mode, the records (200-byte pieces 25 ms apart, 2000 ms
// before a refused record goes out again), then RestartExpected and DLE EOT
// 00, raw mode left. A stop follows the transfers' stop road (raw mode left,
// polling resumes, no end sequence).
TAutoFlashOutcome RunAutoFlashDownload(const QString& FileName, const TAutoFlashProgress& Progress);
