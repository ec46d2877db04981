#include "platform/IniFile.h"

#include <QSet>

#include <sys/stat.h>

#include <QFile>
#include <utility>
#include <vector>

#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace {

// Identifies one version of the file on disk; a write renames a new file
// over the old one, so the inode changes with every write.
struct FileStamp {
  bool exists = false;
  long long size = 0, seconds = 0, nanoseconds = 0;
  unsigned long long device = 0, inode = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const QString& path) {
  FileStamp stamp;
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.size = st.st_size;
  stamp.seconds = st.st_mtim.tv_sec;
  stamp.nanoseconds = st.st_mtim.tv_nsec;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  return stamp;
}

// Lines end LF or CR LF; a CR inside a line belongs to its text.
QStringList SplitLines(const QString& text) {
  QStringList lines = text.split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  return lines;
}

QByteArray JoinLines(const QStringList& lines) {
  QByteArray out;
  for (const QString& line : lines) out += plat::ToCp1252(line) + "\r\n";
  return out;
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool IsComment(const QString& trimmed) { return trimmed.startsWith(QLatin1Char(';')); }

// "[name]" (the closing bracket may be missing); the name is trimmed.
bool ParseHeader(const QString& line, QString* name) {
  const QString t = line.trimmed();
  if (!t.startsWith(QLatin1Char('['))) return false;
  const qsizetype close = t.indexOf(QLatin1Char(']'));
  *name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
  return true;
}

// "key=value": the key ends at the first '='; both are trimmed.
bool ParseEntry(const QString& line, QString* key, QString* value) {
  const QString t = line.trimmed();
  if (t.isEmpty() || IsComment(t) || t.startsWith(QLatin1Char('['))) return false;
  const qsizetype eq = t.indexOf(QLatin1Char('='));
  if (eq <= 0) return false;
  *key = t.left(eq).trimmed();
  *value = t.mid(eq + 1).trimmed();
  return !key->isEmpty();
}

// A value enclosed in matching single or double quotes is read without them.
QString Unquoted(const QString& value) {
  if (value.size() >= 2) {
    const QChar first = value.front();
    if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
      return value.mid(1, value.size() - 2);
  }
  return value;
}

// A name or value is one line of the file: its line breaks are kept as CR.
QString OneLine(QString text) {
  text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
  text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
  return text;
}

// Where a section lies in the file's lines: [header, end).
struct SectionRange {
  qsizetype header = -1, end = -1;
  bool found() const { return header >= 0; }
};

SectionRange FindSection(const QStringList& lines, const QString& section) {
  SectionRange range;
  QString name;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (!ParseHeader(lines[i], &name)) continue;
    if (range.found()) {
      range.end = i;
      return range;
    }
    if (SameName(name, section)) range.header = i;
  }
  if (range.found()) range.end = lines.size();
  return range;
}

qsizetype FindKey(const QStringList& lines, const SectionRange& range, const QString& key, QString* fileKey) {
  QString value;
  for (qsizetype i = range.header + 1; i < range.end; ++i)
    if (ParseEntry(lines[i], fileKey, &value) && SameName(*fileKey, key)) return i;
  return -1;
}

int DigitValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// Digits after an optional sign, decimal or "0x" hexadecimal, up to the first
// other character; no digit at all gives the default.
int ParseProfileInt(const QString& text, int defaultValue) {
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  int base = 10;
  if (i + 1 < text.size() && text[i] == QLatin1Char('0') &&
      (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
    base = 16;
    i += 2;
  }
  long long value = 0;
  bool anyDigit = false;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i]);
    if (digit < 0 || digit >= base) break;
    anyDigit = true;
    value = value * base + digit;
    if (value > 0xFFFFFFFFLL) value = 0xFFFFFFFFLL;  // saturate; the low 32 bits are used
  }
  if (!anyDigit) return defaultValue;
  // The sign applies to the 32 bits, so -2147483648 and -0x80000000 read as
  // the smallest int (modulo 2^32, as the Windows reader does).
  const auto bits = static_cast<std::uint32_t>(value);
  return static_cast<int>(negative ? 0u - bits : bits);
}

}  // namespace

struct TIniFile::Document {
  struct Section {
    QString name;
    std::vector<std::pair<QString, QString>> entries;  // file order, duplicates kept
  };
  FileStamp stamp;
  std::vector<Section> sections;  // file order, duplicates kept

  const Section* Find(const QString& name) const {
    for (const Section& s : sections)
      if (SameName(s.name, name)) return &s;
    return nullptr;
  }
  const QString* Value(const QString& section, const QString& key) const {
    const Section* s = Find(section);
    if (!s) return nullptr;
    for (const auto& [k, v] : s->entries)
      if (SameName(k, key)) return &v;
    return nullptr;
  }
  // The section's first entry of each key (the first spelling and value), in
  // file order; one pass over the section.
  template <class F>
  void ForEachFirst(const QString& section, F&& f) const {
    const Section* s = Find(section);
    if (!s) return;
    QSet<QString> seen;
    seen.reserve(static_cast<qsizetype>(s->entries.size()));
    for (const auto& [k, v] : s->entries) {
      const QString folded = k.toCaseFolded();
      if (seen.contains(folded)) continue;
      seen.insert(folded);
      f(k, v);
    }
  }
  QStringList Keys(const QString& section) const {
    QStringList keys;
    ForEachFirst(section, [&](const QString& k, const QString&) { keys.append(k); });
    return keys;
  }
  void Parse(const QStringList& lines) {
    Section* current = nullptr;
    QString name, key, value;
    for (const QString& line : lines) {
      if (ParseHeader(line, &name)) {
        sections.push_back({name, {}});
        current = &sections.back();
      } else if (current && ParseEntry(line, &key, &value)) {
        current->entries.emplace_back(key, value);
      }
    }
  }
};

TIniFile::TIniFile(const QString& fileName) : FFileName(plat::ResolvePath(fileName)) {}

std::shared_ptr<const TIniFile::Document> TIniFile::Load() const {
  if (FPending) {
    if (!FCache) {
      auto doc = std::make_shared<Document>();
      doc->Parse(*FPending);
      FCache = doc;
    }
    return FCache;
  }
  const FileStamp stamp = StampOf(FFileName);
  if (FCache && FCache->stamp == stamp) return FCache;
  auto doc = std::make_shared<Document>();
  doc->stamp = stamp;
  FReadError.clear();
  QByteArray raw;
  if (stamp.exists && plat::ReadWholeFile(FFileName, raw, &FReadError)) doc->Parse(SplitLines(plat::FromCp1252(raw)));
  FCache = doc;
  return doc;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
  const auto doc = Load();
  const QString* value = doc->Value(section, key);
  return value ? Unquoted(*value) : defaultValue;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
  return ParseProfileInt(ReadString(section, key, QString()), defaultValue);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
  const QString text = ReadString(section, key, QString());
  if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  return ParseProfileInt(text, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const QString& section) const { return Load()->Find(section) != nullptr; }

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
  return Load()->Value(section, key) != nullptr;
}

QStringList TIniFile::ReadSections() const {
  QStringList names;
  for (const auto& s : Load()->sections)
    if (!names.contains(s.name, Qt::CaseInsensitive)) names.append(s.name);
  return names;
}

QStringList TIniFile::ReadSection(const QString& section) const { return Load()->Keys(section); }

QStringList TIniFile::ReadSectionValues(const QString& section) const {
  QStringList lines;
  Load()->ForEachFirst(section, [&](const QString& k, const QString& v) { lines.append(k + QLatin1Char('=') + Unquoted(v)); });
  return lines;
}

namespace {

// The file's lines; false (with the reason) when it exists and cannot be read.
bool ReadLines(const QString& path, QStringList& lines, QString* error) {
  QByteArray raw;
  if (QFile::exists(path) && !plat::ReadWholeFile(path, raw, error)) return false;
  lines = SplitLines(plat::FromCp1252(raw));
  return true;
}

}  // namespace

bool TIniFile::Modify(const std::function<bool(QStringList& lines)>& edit) {
  if (FPending) {
    if (FUpdateFailed) return false;
    if (edit(*FPending)) {
      FPendingChanged = true;
      FCache.reset();
    }
    return true;
  }
  FError.clear();
  QStringList lines;
  if (!ReadLines(FFileName, lines, &FError)) return false;
  if (!edit(lines)) return true;  // nothing to change
  FCache.reset();
  return plat::WriteFileAtomic(FFileName, JoinLines(lines), &FError);
}

bool TIniFile::BeginUpdate() {
  FError.clear();
  FCache.reset();
  FPendingChanged = false;
  FPending.emplace();
  FUpdateFailed = !ReadLines(FFileName, *FPending, &FError);
  return !FUpdateFailed;
}

bool TIniFile::CommitUpdate() {
  if (!FPending) return true;
  const QStringList lines = std::move(*FPending);
  FPending.reset();
  FCache.reset();
  if (FUpdateFailed) return false;
  if (!FPendingChanged) return true;
  return plat::WriteFileAtomic(FFileName, JoinLines(lines), &FError);
}

bool TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  const QString sectionName = OneLine(section).trimmed();
  const QString keyName = OneLine(key).trimmed();
  const QString text = OneLine(value);
  return Modify([&](QStringList& lines) {
    const SectionRange range = FindSection(lines, sectionName);
    if (!range.found()) {
      if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines.append(QString());
      lines.append(QLatin1Char('[') + sectionName + QLatin1Char(']'));
      lines.append(keyName + QLatin1Char('=') + text);
      return true;
    }
    QString fileKey;
    const qsizetype at = FindKey(lines, range, keyName, &fileKey);
    if (at >= 0) {
      const QString line = fileKey + QLatin1Char('=') + text;
      if (lines[at] == line) return false;
      lines[at] = line;
      return true;
    }
    // A new key goes behind the section's last non-blank line.
    qsizetype insertAt = range.end;
    while (insertAt - 1 > range.header && lines[insertAt - 1].trimmed().isEmpty()) --insertAt;
    lines.insert(insertAt, keyName + QLatin1Char('=') + text);
    return true;
  });
}

bool TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
  return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
  return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::EraseSection(const QString& section) {
  return Modify([&](QStringList& lines) {
    const SectionRange range = FindSection(lines, section);
    if (!range.found()) return false;
    lines.remove(range.header, range.end - range.header);
    return true;
  });
}

bool TIniFile::DeleteKey(const QString& section, const QString& key) {
  return Modify([&](QStringList& lines) {
    const SectionRange range = FindSection(lines, section);
    if (!range.found()) return false;
    QString fileKey;
    const qsizetype at = FindKey(lines, range, key, &fileKey);
    if (at < 0) return false;
    lines.removeAt(at);
    return true;
  });
}
