/*
 * Reads, parses and rewrites the IWU codes database. Bytes become lines through IwuFileLines, each
 * line splits at its first '=' into a name and a codes text, and lines without a name are dropped
 * on every read and rewrite. Rewrites and appends read the whole file and write the new bytes in
 * one step, each line Windows-1252 ended by CR LF.
 */
#include "device/formats/IwuCodesDatabase.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Encoding.h"
#include "platform/Files.h"

namespace {

// Stores the reason when asked for it and gives false, so a failing step can return it directly.
bool Fail(QString* error, const QString& why) {
  if (error) *error = why;
  return false;
}

QByteArray LineBytes(const QString& line) { return plat::ToCp1252(line) + "\r\n"; }

}  // namespace

std::array<std::uint8_t, 8> IWUdata::Indexes() const {
  return {FDtmfTiming, FPulse, FLoopBreak, FEarthPulse, FRingingFreq, FDialToneFilter, FPauseTime, FSuppression};
}

void IWUdata::SetIndexes(const std::array<std::uint8_t, 8>& I) {
  FDtmfTiming = I[0];
  FPulse = I[1];
  FLoopBreak = I[2];
  FEarthPulse = I[3];
  FRingingFreq = I[4];
  FDialToneFilter = I[5];
  FPauseTime = I[6];
  FSuppression = I[7];
}

IWUdata ParseIwuCodes(const QString& Codes) {
  IWUdata d;
  d.FDialMode = Codes.startsWith(QLatin1Char('D')) ? QStringLiteral("D") : QStringLiteral("P");
  // Only positions 0 and 1 choose the modes: "DL3" gives DTMF and loop break, while "xE" or an
  // empty text gives pulse and earth pulse.
  d.FRecallMode = Codes.mid(1, 1) == QLatin1String("L") ? QStringLiteral("L") : QStringLiteral("E");
  std::array<std::uint8_t, 8> indexes{};
  for (int i = 0; i < 8; ++i) {
    // Positions 2 to 9 give the indexes; "DL1x" gives 1 then seven zeros, the 'x' and the missing
    // positions reading as 0.
    const QChar c = 2 + i < Codes.size() ? Codes.at(2 + i) : QChar();
    indexes[i] = c >= QLatin1Char('0') && c <= QLatin1Char('9') ? std::uint8_t(c.unicode() - '0') : 0;
  }
  d.SetIndexes(indexes);
  return d;
}

QString IwuCodesText(const IWUdata& Codes) {
  QString text = (Codes.FDialMode == QLatin1String("D") ? QStringLiteral("D") : QStringLiteral("P")) +
                 (Codes.FRecallMode == QLatin1String("L") ? QStringLiteral("L") : QStringLiteral("E"));
  for (const std::uint8_t i : Codes.Indexes()) text += QString::number(i);
  return text;
}

TIwuCodeSet ParseIwuLine(const QString& Line) {
  const int sep = Line.indexOf(QLatin1Char('='));
  // Without '=' the whole line is parsed as codes and the name stays empty, so readers drop the
  // line.
  if (sep < 0) return {QString(), ParseIwuCodes(Line)};
  return {Line.left(sep), ParseIwuCodes(Line.mid(sep + 1))};
}

QString IwuLine(const TIwuCodeSet& Set) { return Set.Name + QLatin1Char('=') + IwuCodesText(Set.Codes); }

bool ValidIwuSetName(const QString& Name) {
  if (Name.trimmed().isEmpty()) return false;
  for (const QChar c : Name)
    if (c == QLatin1Char('=') || c.category() == QChar::Other_Control) return false;
  return true;
}

QStringList IwuFileLines(const QByteArray& Bytes) {
  QString text = plat::FromCp1252(Bytes);
  // CR LF is turned into LF before any lone CR, so "a\r\nb" gives two lines, not three.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // Only one final break is removed: "a\n\n" gives "a" and an empty line.
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

bool ReadIwuDatabase(const QString& Path, std::vector<TIwuCodeSet>& Sets, QString* Error) {
  Sets.clear();
  // Cleared before the presence check, so a missing file returns false with an empty Error.
  if (Error) Error->clear();
  QByteArray bytes;
  if (!plat::PathPresent(Path)) return false;
  if (!plat::ReadWholeFile(Path, bytes, Error)) return false;
  for (const QString& line : IwuFileLines(bytes)) {
    TIwuCodeSet set = ParseIwuLine(line);
    if (!set.Name.isEmpty()) Sets.push_back(std::move(set));
  }
  return true;
}

QByteArray RewrittenIwuDatabase(const QByteArray& Old, const QString& Name, const std::optional<QString>& NewLine) {
  QByteArray out;
  for (const QString& line : IwuFileLines(Old)) {
    const QString name = ParseIwuLine(line).Name;
    if (name == Name) {
      // Every line with that name is replaced in place, so each duplicate of the name becomes
      // NewLine.
      if (NewLine) out += LineBytes(*NewLine);
    } else if (!name.isEmpty()) {
      out += LineBytes(line);
    }
  }
  return out;
}

bool RewriteIwuDatabase(const QString& Path, const QString& TempPath, const QString& Name,
                        const std::optional<QString>& NewLine, QString* Error) {
  QByteArray old;
  if (!plat::ReadWholeFile(Path, old, Error)) return false;
  // The temporary file is written whole before it takes the database's place
  // in one rename: the database is at every moment the old file or the new one.
  QFile::remove(TempPath);
  if (!plat::WriteFileAtomic(TempPath, RewrittenIwuDatabase(old, Name, NewLine), Error)) return false;
  if (std::rename(QFile::encodeName(TempPath).constData(), QFile::encodeName(Path).constData()) != 0) {
    // errno is saved at once, before QFile::remove can change it.
    const int code = errno;
    // The temporary file is removed again, so a failed rename leaves only the old database.
    QFile::remove(TempPath);
    return Fail(Error, QStringLiteral("Cannot rename %1 to %2: %3")
                           .arg(TempPath, Path, QString::fromLocal8Bit(std::strerror(code))));
  }
  return true;
}

bool AppendIwuSet(const QString& Path, const QString& Line, QString* Error) {
  QByteArray bytes;
  if (!plat::ReadWholeFile(Path, bytes, Error)) return false;
  // A last line without a break gets CR LF, so the new line does not join it.
  if (!bytes.isEmpty() && !bytes.endsWith('\n') && !bytes.endsWith('\r')) bytes += "\r\n";
  return plat::WriteFileAtomic(Path, bytes + LineBytes(Line), Error);
}
