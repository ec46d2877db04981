/*
 * Reads the program definition file without any window: its path, the System switches, card codes,
 * value-list sections, the lookup of an item by name, and plain text files. ReadValueList uses
 * ParseCardCode to filter items, and FillValueList in Prgdef.cpp fills combo boxes from its
 * result.
 */
#include "mainwin/Prgdef.h"

// The program definition file's own reading, without any window (the fuzz
// target of the definition file links it alone).
#include <QRegularExpression>

#include "device/model/ZOLT_Classes.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

QString ProgramDefinitionPath() { return plat::ProgramFile(QStringLiteral("SYSTEM\\prgdef.ini")); }

bool SwitchOn(const TIniFile& Ini, const QString& Key) {
  // A missing key reads as "Unknown", so it is off. The comparison is case-sensitive, so "on" is
  // off too.
  return Ini.ReadString(QStringLiteral("System"), Key, QStringLiteral("Unknown")) == QLatin1String("ON");
}

bool ParseCardCode(const QString& Value, TCardCode& Code) {
  // One or two hexadecimal digits. For example, "7" and "1F" pass, while "123" and "" fail.
  static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,2}$"));
  const int sep = Value.indexOf(QLatin1Char('='));
  const QString hh = (sep < 0 ? Value : Value.left(sep)).trimmed();
  if (!hex.match(hh).hasMatch()) return false;
  // For example, "1F=12A" gives Code 31. The edition is taken from "12A", the first three
  // characters after '='.
  Code.Code = hh.toInt(nullptr, 16);
  // Edition is reset on every successful parse, so a reused TCardCode keeps no old limit.
  Code.Edition = -1;
  if (sep >= 0) {
    // Only the first three characters of the edition count; their leading digits give it.
    Code.Edition = LeadingDecimal(Value.mid(sep + 1, 3).trimmed());
  }
  return true;
}

QStringList ReadValueList(const TIniFile& Ini, const QString& Section, bool CardCodes, QStringList* Rejected) {
  QStringList items;
  for (const QString& line : Ini.ReadSectionValues(Section)) {
    if (CardCodes) {
      // The code is the part after the first '=' of the line. For "Fast=0A=3" it is "0A=3", which
      // gives code 10 and edition 3. A line without '=' is rejected.
      const int sep = line.indexOf(QLatin1Char('='));
      TCardCode code;
      if (sep < 0 || !ParseCardCode(line.mid(sep + 1), code)) {
        if (Rejected) Rejected->append(QStringLiteral("[%1] %2").arg(Section, line));
        continue;
      }
    }
    // Without CardCodes every line is kept as read.
    items.append(line);
  }
  return items;
}

QString ValueOf(const QStringList& Items, const QString& Name) {
  for (const QString& item : Items) {
    const int sep = item.indexOf(QLatin1Char('='));
    // The first matching item wins. Its name is the text before its first '=', so the value may
    // contain further '='.
    if (sep >= 0 && item.left(sep).compare(Name, Qt::CaseInsensitive) == 0) return item.mid(sep + 1);
  }
  return QString();
}

bool ReadTextLines(const QString& Path, QStringList& Lines, QString* Error) {
  QByteArray bytes;
  if (!plat::ReadWholeFile(Path, bytes, Error)) return false;
  QString text = plat::FromCp1252(bytes);
  // CR LF is handled first so that it becomes one break and not two.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // Only one final break is dropped. For example, "a\r\nb\r\n" gives ["a", "b"], "a\n\n" gives
  // ["a", ""], and an empty file or one holding only a break gives no lines.
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  Lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
  return true;
}
