#pragma once
// The IWU codes database "system\C_CODES.Dat": named sets of IWU line
// settings, one set per line (Windows-1252, lines ended CR LF):
//   name=DL01234567
// the name up to the first "=", the dial mode ("D" DTMF, anything else
// pulse), the recall mode ("L" loop break, anything else earth pulse), then
// one decimal digit each for the chosen entry of the value lists DTMF timing,
// pulse, loop break, earth pulse, ringing frequency, dial-tone filter, pause
// time and suppression (a missing or non-digit position reads as 0).
// Rewrites go through the temporary file "system\C.Dat", written whole and
// then renamed over the database in one step.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// One set as the list holds it.
class IWUdata {
 public:
  QString FDialMode = QStringLiteral("D");    // "D" or "P"
  QString FRecallMode = QStringLiteral("L");  // "L" or "E"
  std::uint8_t FDtmfTiming = 0, FPulse = 0, FLoopBreak = 0, FEarthPulse = 0, FRingingFreq = 0,
               FDialToneFilter = 0, FPauseTime = 0, FSuppression = 0;

  // The eight list indexes in the file's order.
  std::array<std::uint8_t, 8> Indexes() const;
  void SetIndexes(const std::array<std::uint8_t, 8>& Indexes);
  bool operator==(const IWUdata&) const = default;
};

// The most a value list can have stored: one digit per index.
constexpr int IwuCodesMaxIndex = 9;

struct TIwuCodeSet {
  QString Name;
  IWUdata Codes;
};

// The codes part of a line (after the first "=").
IWUdata ParseIwuCodes(const QString& Codes);
QString IwuCodesText(const IWUdata& Codes);
// A line split at its first "=": the name is empty without one.
TIwuCodeSet ParseIwuLine(const QString& Line);
QString IwuLine(const TIwuCodeSet& Set);

// Whether a name can stand in the file: not empty after trimming, and no "="
// or control character (the blanks around it are not kept).
bool ValidIwuSetName(const QString& Name);

// The text's lines (CR LF, LF or CR breaks; a last break ends the last line).
QStringList IwuFileLines(const QByteArray& Bytes);

// The named sets of the file in file order (lines without a name are left
// out); false when the file cannot be read: *Error stays empty when there is
// no file, and holds the reason when one is there (too large, a folder, no access).
bool ReadIwuDatabase(const QString& Path, std::vector<TIwuCodeSet>& Sets, QString* Error = nullptr);

// The file's text after a rewrite: every line named Name is replaced by
// NewLine, or dropped without one; lines without a name are dropped; the
// others are kept as they stand.
QByteArray RewrittenIwuDatabase(const QByteArray& Old, const QString& Name, const std::optional<QString>& NewLine);

// Rewrites Path through TempPath (see above). False (with the reason) when
// either file cannot be read or written; the database then stays as it was.
bool RewriteIwuDatabase(const QString& Path, const QString& TempPath, const QString& Name,
                        const std::optional<QString>& NewLine, QString* Error = nullptr);
// Adds the line at the end of the existing database (also written whole and
// renamed over it). False when the database cannot be opened.
bool AppendIwuSet(const QString& Path, const QString& Line, QString* Error = nullptr);
