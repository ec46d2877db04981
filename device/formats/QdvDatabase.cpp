/*
 * Reads and writes the INI file of short messages, long messages and user groups. Each message is
 * a key with a value of the form text~alarm, and each group is a key with comma-separated numbers.
 * ReadQdvDb keeps the short list in file order, sorts the long list by name and caps each group at
 * QdvGroupMax; WriteQdvDb replaces all three sections in one update.
 */
#include "device/formats/QdvDatabase.h"

#include <algorithm>

#include "platform/IniFile.h"

const QString QdvShortSection = QStringLiteral("SHORT MESSAGE");
const QString QdvLongSection = QStringLiteral("LONG MESSAGE");
const QString QdvGroupSection = QStringLiteral("USER GROUP");

bool TQdv_Group::Add(const QString& Entry) {
  // FLast is the index of the last member, so the group is full when FLast + 1 reaches
  // QdvGroupMax; duplicates are accepted.
  if (FLast + 1 >= QdvGroupMax) return false;
  FMembers[++FLast] = Entry;
  return true;
}

bool TQdv_Group::Remove(const QString& Entry) {
  for (int i = 0; i <= FLast; ++i) {
    if (FMembers[i] != Entry) continue;
    // Only the first match is removed; later members move down one place and the freed last slot
    // is cleared.
    for (int k = i; k < FLast; ++k) FMembers[k] = FMembers[k + 1];
    FMembers[FLast--].clear();
    return true;
  }
  return false;
}

QStringList TQdv_Group::Members() const {
  QStringList out;
  for (int i = 0; i <= FLast; ++i) out << FMembers[i];
  return out;
}

namespace {

int LeadingNumber(const QString& s) {
  int v = 0, n = 0;
  while (n < s.size() && n < 9 && s[n].isDigit() && s[n].unicode() < 128) v = v * 10 + (s[n++].unicode() - '0');
  return v;
}

bool LessByName(const TQdv_Data& a, const TQdv_Data& b) { return a.FName.compare(b.FName, Qt::CaseInsensitive) < 0; }

// Each key of the section with its value, in file order, in one pass over
// the section (a key ends at the line's first "=").
std::vector<std::pair<QString, QString>> SectionEntries(const TIniFile& ini, const QString& section) {
  std::vector<std::pair<QString, QString>> out;
  for (const QString& line : ini.ReadSectionValues(section)) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    out.emplace_back(line.left(eq), line.mid(eq + 1));
  }
  return out;
}

std::vector<TQdv_Data> ReadEntries(const TIniFile& ini, const QString& section) {
  std::vector<TQdv_Data> out;
  for (const auto& [key, value] : SectionEntries(ini, section)) {
    const auto [text, alarm] = SplitQdvValue(value);
    out.push_back(TQdv_Data{key, text, alarm});
  }
  return out;
}

}  // namespace

std::pair<QString, int> SplitQdvValue(const QString& Value) {
  // The last '~' splits, so "Fire ~ hall~3" gives the text "Fire ~ hall" and the alarm 3; without
  // '~' the text is empty.
  const int at = static_cast<int>(Value.lastIndexOf(QLatin1Char('~')));
  if (at < 0) return {QString(), LeadingNumber(Value)};
  return {Value.left(at), LeadingNumber(Value.mid(at + 1))};
}

QString JoinQdvValue(const TQdv_Data& Data) {
  QString text = Data.FText;
  // Each line break (CR LF, CR or LF) becomes one blank.
  if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))) {
    // CR LF goes first so it becomes one blank, not two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  }
  return text + QLatin1Char('~') + QString::number(Data.FAlarmType);
}

QString RecipientNumber(const QString& Entry) {
  const int at = static_cast<int>(Entry.indexOf(QLatin1Char(',')));
  // "Ann,0123" gives "0123"; an entry without a comma is taken whole.
  return at < 0 ? Entry : Entry.mid(at + 1);
}

QString ShortText(const QString& Line1, const QString& Line2) {
  return Line1.leftJustified(QdvShortLine1, QLatin1Char(' ')) + Line2;
}

std::pair<QString, QString> ShortLines(const QString& Text) { return {Text.left(QdvShortLine1), Text.mid(QdvShortLine1)}; }

bool QdvNameAllowed(const QString& Name) {
  return !Name.trimmed().isEmpty() && !Name.contains(QLatin1Char('=')) && !Name.contains(QLatin1Char('[')) &&
         !Name.trimmed().startsWith(QLatin1Char(';')) && !Name.contains(QLatin1Char('\n')) &&
         !Name.contains(QLatin1Char('\r'));
}

int InsertByName(std::vector<TQdv_Data>& List, TQdv_Data Data) {
  // List must be sorted by LessByName; upper_bound puts a new entry after those of equal name, and
  // the returned index is its place.
  const auto at = std::upper_bound(List.begin(), List.end(), Data, LessByName);
  return static_cast<int>(List.insert(at, std::move(Data)) - List.begin());
}

TQdvDbContent ReadQdvDb(const QString& Path) {
  TQdvDbContent db;
  const TIniFile ini(Path);
  db.Short = ReadEntries(ini, QdvShortSection);
  db.Long = ReadEntries(ini, QdvLongSection);
  // A stable sort keeps equal names in file order.
  std::stable_sort(db.Long.begin(), db.Long.end(), LessByName);
  for (const auto& [key, value] : SectionEntries(ini, QdvGroupSection)) {
    QStringList numbers;
    for (const QString& n : value.split(QLatin1Char(','))) {
      // Blanks are trimmed and empty parts skipped, so the trailing comma that WriteQdvDb writes
      // adds no member.
      if (n.trimmed().isEmpty()) continue;
      // Numbers beyond QdvGroupMax are dropped and GroupCut tells the caller.
      if (numbers.size() == QdvGroupMax) {
        db.GroupCut = true;
        break;
      }
      numbers << n.trimmed();
    }
    db.Groups.emplace_back(key, numbers);
  }
  db.ReadError = ini.ReadError();
  return db;
}

bool WriteQdvDb(const QString& Path, const std::vector<TQdv_Data>& Short, const std::vector<TQdv_Data>& Long,
                const std::vector<TQdv_Group>& Groups, QString* Error) {
  TIniFile ini(Path);
  // The lists and groups replace the old ones in one write of the file.
  bool ok = ini.BeginUpdate();
  // Each step runs only while all before it succeeded; after a failure the rest are skipped.
  for (const QString& s : {QdvShortSection, QdvLongSection, QdvGroupSection}) ok = ok && ini.EraseSection(s);
  for (const TQdv_Data& d : Short) ok = ok && ini.WriteString(QdvShortSection, d.FName, JoinQdvValue(d));
  for (const TQdv_Data& d : Long) ok = ok && ini.WriteString(QdvLongSection, d.FName, JoinQdvValue(d));
  for (const TQdv_Group& g : Groups) {
    QString value;
    for (const QString& m : g.Members()) value += RecipientNumber(m) + QLatin1Char(',');
    ok = ok && ini.WriteString(QdvGroupSection, g.FName, value);
  }
  // CommitUpdate runs even after a failed step, so every BeginUpdate is followed by a
  // CommitUpdate.
  ok = ini.CommitUpdate() && ok;
  if (!ok && Error) *Error = ini.LastError();
  return ok;
}
