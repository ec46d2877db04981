#pragma once
// Whole-file reads and writes and line logs. Files the program writes are never
// left half-written: the data goes to a temporary file in the same folder that
// is then renamed over the old one, so a failed write leaves the old file intact.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace plat {

// Replaces the file's contents; false (with a readable reason in *error) when
// the file could not be written, in which case the old file is unchanged.
// What stands at the name (after following links) and is no regular file (a
// FIFO, a device, a folder) is refused and left as it is.
bool WriteFileAtomic(const QString& path, const QByteArray& data, QString* error = nullptr);
// Whether the path names a symbolic link (dangling or not).
bool IsSymLink(const QString& path);
// Reads the whole file; false (with a readable reason) when it cannot be read.
// Only a regular file (after following links) is read: a FIFO, a device, a
// socket or a folder is refused ("... is not a regular file") without waiting
// for a writer. Files larger than MaxWholeFileSize are refused (named in the
// reason) rather than read into memory; no more than one byte over the limit
// is read, whatever size the file reports.
bool ReadWholeFile(const QString& path, QByteArray& out, QString* error = nullptr);
inline constexpr qint64 MaxWholeFileSize = 16 * 1024 * 1024;
// As ReadWholeFile, but a name with no file behind it (nothing there at all,
// not even a link) reads as empty: for files that need not exist yet.
bool ReadFileIfPresent(const QString& path, QByteArray& out, QString* error = nullptr);
// Whether the name has anything behind it (a file, a folder, a link even if dangling).
bool PathPresent(const QString& path);
// Whether bytes read from a text file are no text at all (they hold a NUL byte).
bool IsNoText(const QByteArray& bytes);

// The program's temporary files are named "<name>.~zolt<pid>.XXXXXX" (the
// writing process and six random characters), so that those a killed run left
// behind are recognised. Removes them from the folder: only names of that
// pattern whose process is gone, never any other file. Returns how many.
int RemoveStaleTempFiles(const QString& folder);
// The same for the folder of a file about to be written, once per folder and
// run; every write through a temporary file does it first.
void RemoveStaleTempFilesBeside(const QString& path);

}  // namespace plat

// A text log written line by line: Windows-1252, lines ended CR LF, each line
// on disk as soon as it is written.
class TTextLog {
 public:
  TTextLog() = default;
  ~TTextLog() { Close(); }
  TTextLog(const TTextLog&) = delete;
  TTextLog& operator=(const TTextLog&) = delete;

  // Creates the file, or opens it for appending (truncate = false).
  bool Open(const QString& path, bool truncate = true);
  bool IsOpen() const { return FFile.isOpen(); }
  bool WriteLine(const QString& line);
  void Close();
  QString FileName() const { return FFile.fileName(); }
  // The reason of the last failure.
  QString LastError() const { return FError; }

 private:
  bool Fail(const QString& what);
  QFile FFile;
  QString FError;
};

// A file written piece by piece into a temporary file beside its name and
// renamed over the name by Commit(); until then, and when it is dropped
// uncommitted, the old file is whole. The rename replaces the directory entry
// of the name itself: a link of that name is replaced, never written through.
class TAtomicFile {
 public:
  TAtomicFile() = default;
  ~TAtomicFile() { Discard(); }
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  // Creates the temporary file for the name; false (see LastError()) when it
  // cannot be created.
  bool Open(const QString& path);
  bool IsOpen() const { return FFd >= 0; }
  // Every byte is written or the call fails (a short write is a failure).
  bool Write(const QByteArray& data);
  // Syncs, closes and renames the temporary file over the name.
  bool Commit();
  // Removes the temporary file; the old file stays as it was.
  void Discard();
  QString FileName() const { return FPath; }
  QString LastError() const { return FError; }

 private:
  bool Fail(const QString& what, int code);
  QString FPath;
  QByteArray FTemp;
  int FFd = -1;
  QString FError;
};
