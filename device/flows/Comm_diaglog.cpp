/*
 * Runs the diagnostic-log exchanges: parsing the semicolon status text, starting a log streamed
 * into a file opened here, and downloading a stored log into memory before writing it to disk in
 * one step. Each flow resets the shared done and failed flags before its request, because the
 * receive side sets them while blocks arrive.
 */
#include "device/flows/Comm_diaglog.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "device/api/Comm_services_api.h"
#include "device/link/Comm_exchange.h"
#include "device/link/Comm_unit.h"
#include "platform/Files.h"
#include "platform/Pump.h"

std::optional<TDiagLogStatus> ParseDiagLogStatus(const QString& S) {
  const QStringList f = S.split(QLatin1Char(';'));
  if (f.size() < 7) return std::nullopt;
  const auto v = [&f](int k) { return f[k].toInt(); };
  // Fields 0 and 1 are low and high bytes, so "5;1;20;0;0;1;0" gives Elapsed 261, Total 20 and
  // Running 1; fields 4 and 6 are ignored, and a non-numeric field reads as 0.
  return TDiagLogStatus{v(0) + 256 * v(1), v(2) + 256 * v(3), v(5)};
}

std::optional<TDiagLogStatus> ReadDiagLogState() {
  QString s;
  ReadDiagLogStatus(s);
  return ParseDiagLogStatus(s);
}

TStreamStart StartStreamedLog(const QString& Path, int Hours, int Kind) {
  TStreamStart r;
  if (!DiagStreamFile.Open(Path)) {
    r.FileFailed = true;
    return r;
  }
  DiagLogFileRef = &DiagStreamFile;
  Link.DiagLogFinished = false;
  Link.DiagLogDone = false;
  Streams.DiagLogFailed = false;
  r.Result = StartDiagLog(1, Hours, Kind);
  if (r.Result != 0) DiagStreamFile.Close();
  return r;
}

void EndStreamedLog() { DiagStreamFile.Close(); }

bool CanCreateFile(const QString& Path) {
  const QFileInfo info(Path);
  if (info.isDir()) return false;
  if (info.exists()) return info.isWritable() || QFileInfo(info.absolutePath()).isWritable();
  return QFileInfo(info.absolutePath()).isWritable();
}

TDownloadEnd DownloadDiagLog(int Kind, const QString& Path) {
  QString status;
  ReadDiagLogStatus(status);
  if (status.isEmpty()) return TDownloadEnd::NoLog;
  DiagLogFile.OpenInMemory();
  Link.DiagLogDone = false;
  Streams.DiagLogFailed = false;
  // The closer runs on every return, so an early NoLog or Incomplete also drops the in-memory log
  // and clears DiagLogDone.
  struct TCloser {
    ~TCloser() {
      DiagLogFile.Close();
      Link.DiagLogDone = false;
    }
  } closer;
  if (RequestLogUpload(Kind) != 1) return TDownloadEnd::NoLog;
  // Each block restarts the wait; a controller that stops sending ends it.
  for (;;) {
    // The block count is taken before the wait, so a block arriving during it shows as a changed
    // counter.
    const int seen = Streams.DiagBlocksWritten;
    Exchange.Await([seen] { return Link.DiagLogDone || Streams.DiagBlocksWritten != seen; }, DownloadIdleMs);
    if (Link.PortLost) return TDownloadEnd::Incomplete;
    if (Link.DiagLogDone) break;
    if (Streams.DiagBlocksWritten == seen || plat::Terminated()) return TDownloadEnd::Incomplete;
  }
  // A write failure during the transfer outranks completion, and Path is then left untouched.
  if (Streams.DiagLogFailed) return TDownloadEnd::WriteFailed;
  DiagLogFile.Close();
  return plat::WriteFileAtomic(Path, DiagLogFile.Contents()) ? TDownloadEnd::Completed : TDownloadEnd::WriteFailed;
}
