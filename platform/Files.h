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
bool WriteFileAtomic(const QString& path, const QByteArray& data, QString* error = nullptr);
// Reads the whole file; false (with a readable reason) when it cannot be read.
bool ReadWholeFile(const QString& path, QByteArray& out, QString* error = nullptr);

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
