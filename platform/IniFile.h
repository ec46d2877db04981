#pragma once
// INI files with the Windows profile semantics: sections and keys are
// case-insensitive, the first match wins, values are trimmed, text is
// Windows-1252 and lines end CR LF. Every write goes to disk at once (through
// a temporary file renamed over the old one); reads see the file as it is.
// Writes that belong together go between BeginUpdate() and CommitUpdate(),
// which puts them on disk as one replacement of the file.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TIniFile {
 public:
  explicit TIniFile(const QString& fileName);

  QString FileName() const { return FFileName; }

  QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
  int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
  bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& key) const;
  QStringList ReadSections() const;
  // The keys of a section, in file order.
  QStringList ReadSection(const QString& section) const;
  // The section's lines as "key=value", in file order.
  QStringList ReadSectionValues(const QString& section) const;

  // Each returns false (and leaves the old file intact) when the file could not be written.
  bool WriteString(const QString& section, const QString& key, const QString& value);
  bool WriteInteger(const QString& section, const QString& key, int value);
  bool WriteBool(const QString& section, const QString& key, bool value);
  bool EraseSection(const QString& section);
  bool DeleteKey(const QString& section, const QString& key);
  // Why the last write failed.
  QString LastError() const { return FError; }
  // Why the file could not be read (too large, unreadable) the last time it
  // was; such a file reads as empty. Empty when it was read.
  QString ReadError() const { return FReadError; }

  // From here the writes change the file's lines in memory only (reads see
  // them) until CommitUpdate() writes the file once, if anything changed.
  // False (and every write until the commit fails) when the file cannot be read.
  bool BeginUpdate();
  // False (see LastError()) when the file could not be written or read; the
  // old file is then as it was.
  bool CommitUpdate();

 struct Document;  // the file's sections and lines, indexed

 private:
  // The file as it is on disk now (parsed again only when it changed).
  std::shared_ptr<const Document> Load() const;
  // Reads the file, lets edit change it and writes the file when it did.
  bool Modify(const std::function<bool(Document& doc)>& edit);

  QString FFileName;  // resolved path
  mutable std::shared_ptr<const Document> FCache;
  QString FError;
  mutable QString FReadError;
  // The file of an open update; FUpdateFailed when the file could not be read.
  std::shared_ptr<Document> FPending;
  bool FPendingChanged = false;
  bool FUpdateFailed = false;
};
