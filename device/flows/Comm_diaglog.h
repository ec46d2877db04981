#pragma once
// The diagnostic-log flows of the Preferences form: the log status, a log
// streamed into a PC file, and the download of a stored log.
#include <QString>
#include <optional>

// The log status as ReadDiagLogStatus gives it.
struct TDiagLogStatus {
  int Elapsed = 0;  // hours
  int Total = 0;    // hours
  int Running = 0;  // f5: 0 idle, 1 running, any other value as received
};
// The status of a "f0;...;f6;" text; nothing when it is empty or has fewer
// than seven fields.
std::optional<TDiagLogStatus> ParseDiagLogStatus(const QString& S);
// ReadDiagLogStatus, parsed; nothing without answer.
std::optional<TDiagLogStatus> ReadDiagLogState();

// Starts a log that the controller streams to the PC into the file Path
// (created or emptied, the streamed log's own file). The result of
// StartDiagLog(1, Hours, Kind): 0 started; otherwise the file is closed
// again. FileFailed: the file could not be created and nothing was sent.
struct TStreamStart {
  bool FileFailed = false;
  int Result = -1;
};
TStreamStart StartStreamedLog(const QString& Path, int Hours, int Kind);
// Closes the file of a log streamed to the PC (Stop Log); the log-finished
// frame closes it as well.
void EndStreamedLog();

enum class TDownloadEnd {
  Completed,    // the last block came; Path holds the log
  NoLog,        // no answer to the status read, or the upload was refused
  Incomplete,   // no block for DownloadIdleMs: Path is unchanged
  WriteFailed,  // the log could not be written to Path (unchanged)
};
// A download waits this long for each next block.
constexpr int DownloadIdleMs = 10000;
// Downloads the stored log of Kind (32 traffic, 33 trace) into Path. The log
// is collected in memory and replaces Path only once it is complete.
TDownloadEnd DownloadDiagLog(int Kind, const QString& Path);
// Whether a file can be created at Path (its folder is writable and Path is
// no folder); nothing is created.
bool CanCreateFile(const QString& Path);
