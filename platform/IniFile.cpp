#include "platform/IniFile.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <QSet>

#include <sys/stat.h>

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

// The line parsers look at views of the line, so that only the parts kept are copied.
bool IsComment(QStringView trimmed) { return trimmed.startsWith(u';'); }

bool IsBlank(QStringView line) { return line.trimmed().isEmpty(); }

bool ReadsAsHeader(QStringView line) { return line.trimmed().startsWith(u'['); }

// "[name]" (the closing bracket may be missing); the name is trimmed.
bool ParseHeader(QStringView line, QString* name) {
  const QStringView t = line.trimmed();
  if (!t.startsWith(u'[')) return false;
  const qsizetype close = t.indexOf(u']');
  *name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed().toString();
  return true;
}

// Where a part of a line is, as a view into it.
struct Span {
  qsizetype at = 0, size = 0;
  QStringView In(const QString& line) const { return QStringView(line).mid(at, size); }
};

Span SpanOf(QStringView line, QStringView part) { return Span{part.data() - line.data(), part.size()}; }

// "key=value": the key ends at the first '='; both are trimmed.
bool ParseEntry(QStringView line, Span* key, Span* value) {
  const QStringView t = line.trimmed();
  if (t.isEmpty() || IsComment(t) || t.startsWith(u'[')) return false;
  const qsizetype eq = t.indexOf(u'=');
  if (eq <= 0) return false;
  const QStringView k = t.left(eq).trimmed();
  if (k.isEmpty()) return false;
  *key = SpanOf(line, k);
  *value = SpanOf(line, t.mid(eq + 1).trimmed());
  return true;
}

// A value enclosed in matching single or double quotes is read without them.
QStringView Unquoted(QStringView value) {
  if (value.size() >= 2) {
    const QChar first = value.front();
    if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
      return value.mid(1, value.size() - 2);
  }
  return value;
}

// A name or value is one line of the file: its line breaks are kept as CR.
QString OneLine(QString text) {
  if (!text.contains(QLatin1Char('\n'))) return text;
  text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
  text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
  return text;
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

// One line of a section's body (or of the lines before the first section).
struct BodyLine {
  QString text;    // as in the file
  Span key, value;  // when it is an entry
  bool entry = false;
  bool erased = false;  // deleted by a write; kept so that later lines keep their places
  QStringView Key() const { return key.In(text); }
  QStringView Value() const { return value.In(text); }
  void Parse() { entry = ParseEntry(text, &key, &value); }
};

// The key of a name in the indexes. Most names are plain ASCII, whose
// folding is its lower case; those are folded here without the Unicode tables.
QString Folded(QStringView name) {
  const auto* from = reinterpret_cast<const char16_t*>(name.data());
  const qsizetype size = name.size();
  for (qsizetype i = 0; i < size; ++i)
    if (from[i] >= 0x80) return name.toString().toCaseFolded();
  QString folded(size, Qt::Uninitialized);
  char16_t* to = reinterpret_cast<char16_t*>(folded.data());
  for (qsizetype i = 0; i < size; ++i) to[i] = from[i] >= u'A' && from[i] <= u'Z' ? char16_t(from[i] + 32) : from[i];
  return folded;
}

QString Folded(const QString& name) {
  for (const QChar c : name)
    if (c.unicode() >= 0x80 || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) return Folded(QStringView(name));
  return name;  // already folded
}

}  // namespace

// The file as sections of lines with an index of the sections and of each
// section's keys, so that a read or a write finds its place in constant time
// and the whole file is read or written in time proportional to its size.
struct TIniFile::Document {
  struct Section {
    QString header;  // the header line as in the file; empty for the lines before the first header
    QString name;
    bool erased = false;
    std::vector<BodyLine> lines;
    QHash<QString, qsizetype> keys;          // folded key -> its first entry line
    QHash<QString, QList<qsizetype>> later;  // folded key -> its further entry lines, file order (seldom any)

    const BodyLine* First(const QString& key) const {
      const auto it = keys.constFind(Folded(key));
      return it == keys.cend() ? nullptr : &lines[static_cast<std::size_t>(*it)];
    }
    bool IsFirst(const BodyLine& line, qsizetype at) const {
      return line.entry && !line.erased && keys.value(Folded(line.Key()), -1) == at;
    }
    void Append(QString text) { Insert(static_cast<qsizetype>(lines.size()), std::move(text)); }
    // Only blank or erased lines may follow `at`, so no indexed line moves.
    void Insert(qsizetype at, QString text) {
      BodyLine line;
      line.text = std::move(text);
      line.Parse();
      if (line.entry) {
        QString folded = Folded(line.Key());
        if (keys.contains(folded))
          later[folded].append(at);
        else
          keys.insert(std::move(folded), at);
      }
      lines.insert(lines.begin() + at, std::move(line));
    }
    bool Delete(const QString& key) {
      const QString folded = Folded(key);
      const auto it = keys.find(folded);
      if (it == keys.end()) return false;
      lines[static_cast<std::size_t>(*it)].erased = true;
      const auto next = later.find(folded);
      if (next == later.end()) {
        keys.erase(it);
      } else {
        *it = next->takeFirst();
        if (next->isEmpty()) later.erase(next);
      }
      return true;
    }
  };
  FileStamp stamp;
  std::vector<Section> sections{Section{}};       // [0]: the lines before the first header
  QHash<QString, QList<qsizetype>> index;        // folded name -> its sections, file order

  const Section* Find(const QString& name) const {
    const auto it = index.constFind(Folded(name));
    return it == index.cend() ? nullptr : &sections[static_cast<std::size_t>(it->first())];
  }
  Section* Find(const QString& name) { return const_cast<Section*>(std::as_const(*this).Find(name)); }
  const BodyLine* Entry(const QString& section, const QString& key) const {
    const Section* s = Find(section);
    return s ? s->First(key) : nullptr;
  }
  // The section's first entry of each key (the first spelling and value), in file order.
  template <class F>
  void ForEachFirst(const QString& section, F&& f) const {
    const Section* s = Find(section);
    if (!s) return;
    for (qsizetype i = 0; i < static_cast<qsizetype>(s->lines.size()); ++i) {
      const BodyLine& line = s->lines[static_cast<std::size_t>(i)];
      if (s->IsFirst(line, i)) f(line.Key(), line.Value());
    }
  }
  QStringList Keys(const QString& section) const {
    QStringList keys;
    ForEachFirst(section, [&](QStringView k, QStringView) { keys.append(k.toString()); });
    return keys;
  }
  QStringList Names() const {
    QStringList names;
    QSet<QString> seen;
    for (const Section& s : sections) {
      if (s.header.isEmpty() || s.erased) continue;
      const QString folded = Folded(s.name);
      if (seen.contains(folded)) continue;
      seen.insert(folded);
      names.append(s.name);
    }
    return names;
  }

  void AddSection(QString header, QString name) {
    index[Folded(name)].append(static_cast<qsizetype>(sections.size()));
    Section s;
    s.header = std::move(header);
    s.name = std::move(name);
    sections.push_back(std::move(s));
  }
  void Parse(const QString& text) {
    QString name;
    for (QString& line : SplitLines(text)) {
      if (ParseHeader(line, &name))
        AddSection(std::move(line), name);
      else
        sections.back().Append(std::move(line));
    }
  }
  QString Text() const {
    qsizetype size = 0;
    for (const Section& s : sections) {
      if (s.erased) continue;
      if (!s.header.isEmpty()) size += s.header.size() + 2;
      for (const BodyLine& line : s.lines)
        if (!line.erased) size += line.text.size() + 2;
    }
    QString text;
    text.reserve(size);
    for (const Section& s : sections) {
      if (s.erased) continue;
      if (!s.header.isEmpty()) text += s.header + QLatin1String("\r\n");
      for (const BodyLine& line : s.lines)
        if (!line.erased) text += line.text + QLatin1String("\r\n");
    }
    return text;
  }
  // The file's last line, if any.
  const QString* LastLine() const {
    for (auto s = sections.rbegin(); s != sections.rend(); ++s) {
      if (s->erased) continue;
      for (auto line = s->lines.rbegin(); line != s->lines.rend(); ++line)
        if (!line->erased) return &line->text;
      if (!s->header.isEmpty()) return &s->header;
    }
    return nullptr;
  }
  // A line that a write put into a section's body but that reads as a header
  // starts a section of its own, as it will when the file is read again.
  void Reparse() {
    const QString text = Text();
    Document fresh;
    fresh.stamp = stamp;
    fresh.Parse(text);
    *this = std::move(fresh);
  }

  // Each returns whether the file's text changed.
  bool Write(const QString& section, const QString& key, const QString& value) {
    const QString newLine = key + QLatin1Char('=') + value;
    const bool readsAsHeader = ReadsAsHeader(newLine);
    Section* s = Find(section);
    if (!s) {
      if (const QString* last = LastLine(); last && !IsBlank(*last)) {
        auto open = std::find_if(sections.rbegin(), sections.rend(), [](const Section& x) { return !x.erased; });
        open->Append(QString());
      }
      const QString header = QLatin1Char('[') + section + QLatin1Char(']');
      QString name;
      ParseHeader(header, &name);
      AddSection(header, name);
      sections.back().Append(newLine);
      if (readsAsHeader) Reparse();
      return true;
    }
    const auto it = s->keys.constFind(Folded(key));
    if (it != s->keys.cend()) {
      BodyLine& line = s->lines[static_cast<std::size_t>(*it)];
      QString text = line.Key().toString() + QLatin1Char('=') + value;
      if (line.text == text) return false;
      line.text = std::move(text);
      line.Parse();
      return true;
    }
    // A new key goes behind the section's last non-blank line.
    auto at = static_cast<qsizetype>(s->lines.size());
    while (at > 0 && (s->lines[static_cast<std::size_t>(at - 1)].erased ||
                      IsBlank(s->lines[static_cast<std::size_t>(at - 1)].text)))
      --at;
    s->Insert(at, newLine);
    if (readsAsHeader) Reparse();
    return true;
  }
  bool Erase(const QString& section) {
    const auto it = index.find(Folded(section));
    if (it == index.end()) return false;
    sections[static_cast<std::size_t>(it->takeFirst())].erased = true;
    if (it->isEmpty()) index.erase(it);
    return true;
  }
  bool Delete(const QString& section, const QString& key) {
    Section* s = Find(section);
    return s && s->Delete(key);
  }
};

namespace {

// The file as it is now; false (with the reason) when it exists and cannot be read.
bool ReadDocument(const QString& path, TIniFile::Document& doc, QString* error) {
  doc.stamp = StampOf(path);
  if (!doc.stamp.exists) return true;
  QByteArray raw;
  if (!plat::ReadWholeFile(path, raw, error)) return false;
  doc.Parse(plat::FromCp1252(raw));
  return true;
}

}  // namespace

TIniFile::TIniFile(const QString& fileName) : FFileName(plat::ResolvePath(fileName)) {}

std::shared_ptr<const TIniFile::Document> TIniFile::Load() const {
  if (FPending) return FPending;
  const FileStamp stamp = StampOf(FFileName);
  if (FCache && FCache->stamp == stamp) return FCache;
  auto doc = std::make_shared<Document>();
  FReadError.clear();
  if (!ReadDocument(FFileName, *doc, &FReadError)) *doc = Document{};
  doc->stamp = stamp;
  FCache = doc;
  return doc;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
  const auto doc = Load();
  const BodyLine* entry = doc->Entry(section, key);
  return entry ? Unquoted(entry->Value()).toString() : defaultValue;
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
  return Load()->Entry(section, key) != nullptr;
}

QStringList TIniFile::ReadSections() const { return Load()->Names(); }

QStringList TIniFile::ReadSection(const QString& section) const { return Load()->Keys(section); }

QStringList TIniFile::ReadSectionValues(const QString& section) const {
  QStringList lines;
  Load()->ForEachFirst(section, [&](QStringView k, QStringView v) {
    const QStringView value = Unquoted(v);
    QString line;
    line.reserve(k.size() + 1 + value.size());
    line.append(k).append(QLatin1Char('=')).append(value);
    lines.append(std::move(line));
  });
  return lines;
}

bool TIniFile::Modify(const std::function<bool(Document& doc)>& edit) {
  if (FPending) {
    if (FUpdateFailed) return false;
    if (edit(*FPending)) FPendingChanged = true;
    return true;
  }
  FError.clear();
  Document doc;
  if (!ReadDocument(FFileName, doc, &FError)) return false;
  if (!edit(doc)) return true;  // nothing to change
  FCache.reset();
  return plat::WriteFileAtomic(FFileName, plat::ToCp1252(doc.Text()), &FError);
}

bool TIniFile::BeginUpdate() {
  FError.clear();
  FCache.reset();
  FPendingChanged = false;
  FPending = std::make_shared<Document>();
  FUpdateFailed = !ReadDocument(FFileName, *FPending, &FError);
  return !FUpdateFailed;
}

bool TIniFile::CommitUpdate() {
  if (!FPending) return true;
  const std::shared_ptr<Document> doc = std::move(FPending);
  FPending.reset();
  FCache.reset();
  if (FUpdateFailed) return false;
  if (!FPendingChanged) return true;
  return plat::WriteFileAtomic(FFileName, plat::ToCp1252(doc->Text()), &FError);
}

bool TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  const QString sectionName = OneLine(section).trimmed();
  const QString keyName = OneLine(key).trimmed();
  const QString text = OneLine(value);
  return Modify([&](Document& doc) { return doc.Write(sectionName, keyName, text); });
}

bool TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
  return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
  return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::EraseSection(const QString& section) {
  return Modify([&](Document& doc) { return doc.Erase(section); });
}

bool TIniFile::DeleteKey(const QString& section, const QString& key) {
  return Modify([&](Document& doc) { return doc.Delete(section, key); });
}
