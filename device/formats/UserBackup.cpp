/*
 * Reads and writes the user backup INI files. WriteIniSections copies the old file's raw bytes
 * line by line, leaves out the sections being replaced, and appends the new ones in code page
 * 1252. The ISDN/VoIP helpers turn grid rows into A7-ended values and back, building the
 * TIniSection that WriteIniSections puts in place. ReadClassicBackup checks the [IWU] and [Users]
 * keys and numbers and rejects the whole file at the first bad entry.
 */
#include "device/formats/UserBackup.h"

#include <QRegularExpression>
#include <algorithm>

#include "device/events/DeviceTexts.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace {

constexpr QChar FieldEnd = QLatin1Char(';');
constexpr QChar ValueEnd = QLatin1Char(',');
constexpr int MaxCardNumber = 255;

// A decimal number of at most three digits.
std::optional<int> SmallNumber(const QString& Text) {
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,3}$"));
  if (!digits.match(Text).hasMatch()) return std::nullopt;
  return Text.toInt();
}

}  // namespace

bool WriteIniSections(const QString& Path, const std::vector<TIniSection>& Sections, QString* Error) {
  const QString path = plat::ResolvePath(Path);
  // A file that is there and cannot be read whole, or holds no text, is not
  // replaced: its other sections would be lost.
  QByteArray old;
  if (!plat::ReadFileIfPresent(path, old, Error)) return false;
  if (plat::IsNoText(old)) {
    if (Error) *Error = DeviceText(TDeviceText::lblFileNoText) + QLatin1Char(' ') + path;
    return false;
  }
  // Section names match with case ignored, so an existing [users] section is replaced by a new
  // Users one.
  const auto replaced = [&](const QString& name) {
    return std::any_of(Sections.begin(), Sections.end(),
                       [&](const TIniSection& s) { return s.first.compare(name, Qt::CaseInsensitive) == 0; });
  };
  // Every line of the file that is not in a replaced section stays byte for byte.
  QByteArray out;
  bool dropping = false;
  // Lines are cut after each '\n' with the terminator kept, so CRLF or LF endings and an
  // unterminated last line are copied as they were. dropping holds from a replaced header until
  // the next header, and lines before the first header always stay.
  for (qsizetype at = 0; at < old.size();) {
    qsizetype end = old.indexOf('\n', at);
    end = end < 0 ? old.size() : end + 1;
    const QByteArray line = old.mid(at, end - at);
    at = end;
    const QString t = plat::FromCp1252(line).trimmed();
    if (t.startsWith(QLatin1Char('['))) {
      const qsizetype close = t.indexOf(QLatin1Char(']'));
      // The name is the trimmed text between '[' and the first ']', e.g. "[ IWU ] x" gives "IWU";
      // without ']' the rest of the line is used.
      dropping = replaced((close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed());
    }
    if (!dropping) out += line;
  }
  // Keeps the appended sections from joining a last line that had no line end.
  if (!out.isEmpty() && !out.endsWith('\n')) out += "\r\n";
  QStringList lines;
  for (const auto& [name, values] : Sections) lines << QLatin1Char('[') + name + QLatin1Char(']') << values;
  out += plat::ToCp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
  return plat::WriteFileAtomic(path, out, Error);
}

// ---- ISDN/VoIP ----

QString NicBackupValue(const TNicUserRow& Cells) {
  QString value;
  for (const QString& cell : Cells) value += cell + NicBackupSeparator;
  return value;
}

// Fields are cut at each separator, filling at most row.size() fields; e.g. "a§b§c" gives "a" and
// "b" with the rest empty, so a NicBackupValue string reads back to the same cells.
TNicUserRow ParseNicBackupValue(const QString& Value) {
  TNicUserRow row;
  int field = 0, start = 0;
  for (int i = 0; i < Value.size() && field < static_cast<int>(row.size()); ++i) {
    if (Value[i] != NicBackupSeparator) continue;
    row[field++] = Value.mid(start, i - start);
    start = i + 1;
  }
  return row;
}

// Keys are the row's index in Rows, 0 being the headings; skipped empty rows leave gaps that
// ReadNicBackup reads back as empty rows.
TIniSection NicBackupSectionOf(const std::vector<TNicUserRow>& Rows) {
  TIniSection section{NicBackupSection, {}};
  for (int row = 0; row < static_cast<int>(Rows.size()); ++row) {
    const TNicUserRow& r = Rows[row];
    if (std::all_of(r.begin(), r.end(), [](const QString& c) { return c.isEmpty(); })) continue;
    section.second << QString::number(row) + QLatin1Char('=') + NicBackupValue(r);
  }
  return section;
}

// Key 0 is never read, so the headings row that NicBackupSectionOf writes does not come back; the
// result always has Rows entries.
std::optional<std::vector<TNicUserRow>> ReadNicBackup(const TIniFile& Ini, int Rows) {
  if (!Ini.SectionExists(NicBackupSection)) return std::nullopt;
  std::vector<TNicUserRow> rows;
  for (int row = 1; row <= Rows; ++row)
    rows.push_back(ParseNicBackupValue(Ini.ReadString(NicBackupSection, QString::number(row), QString())));
  return rows;
}

// ---- Classic systems ----

QString ClassicCardValue(const TIwuValues& Values) {
  QString value;
  for (int v : Values) value += QString::number(v) + ValueEnd;
  return value;
}

// Fields 0 and 1 (card and line code) are skipped because the [Users] key carries them; value()
// gives an empty text for a missing field.
TUserTexts ParseClassicUserValue(const QString& Value) {
  const QStringList f = Value.split(FieldEnd);
  return {f.value(2), f.value(3), f.value(4), f.value(5), f.value(6), f.value(7)};
}

// Either section alone makes a backup; any bad key or setting returns nullopt for the whole file
// rather than a partial backup.
std::optional<TClassicBackup> ReadClassicBackup(const TIniFile& Ini) {
  if (!Ini.SectionExists(IwuBackupSection) && !Ini.SectionExists(UsersBackupSection)) return std::nullopt;
  TClassicBackup backup;
  for (const QString& key : Ini.ReadSection(IwuBackupSection)) {
    const std::optional<int> card = SmallNumber(key);
    if (!card || *card > MaxCardNumber) return std::nullopt;
    TIwuValues values{};
    // Only the first IwuSettingCount numbers are used; further ones are ignored.
    const QStringList numbers = Ini.ReadString(IwuBackupSection, key, QString()).split(ValueEnd);
    for (int i = 0; i < IwuSettingCount; ++i) {
      const QString n = numbers.value(i).trimmed();
      if (n.isEmpty()) continue;  // a missing number counts as 0
      const std::optional<int> v = SmallNumber(n);
      if (!v || *v > 255) return std::nullopt;
      values[i] = *v;
    }
    backup.Cards.emplace_back(*card, values);
  }
  for (const QString& key : Ini.ReadSection(UsersBackupSection)) {
    const QStringList parts = key.split(QLatin1Char(' '));
    const std::optional<int> card = parts.size() == 2 ? SmallNumber(parts[0]) : std::nullopt;
    const std::optional<int> line = parts.size() == 2 ? SmallNumber(parts[1]) : std::nullopt;
    if (!card || !line || *card > MaxCardNumber) return std::nullopt;
    backup.Users.push_back({*card, *line, ParseClassicUserValue(Ini.ReadString(UsersBackupSection, key, QString()))});
  }
  return backup;
}
