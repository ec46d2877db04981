/*
 * Converts between BCD bytes, hexadecimal text and byte values. Input that cannot be converted
 * raises ENumberConvertingError. The error text is built by FormatStdError from the message, the
 * unit "NumberConverting" and the signature of the failing function.
 */
#include "device/util/NumberConverting.h"

#include "device/util/Error_Std.h"

namespace {

const char* const UnitName = "NumberConverting";
const QString Quote = QStringLiteral("\"");

[[noreturn]] void Raise(const QString& msg, const QString& functionName) {
  QString text;
  FormatStdError(msg, UnitName, functionName, text);
  throw ENumberConvertingError(text);
}

// The value of a hexadecimal digit, or -1.
int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  return -1;
}

}  // namespace

std::uint8_t ByteBCDToByteDec(std::uint8_t B) {
  // Each nibble must be 0-9, so 0x47 gives 4*10+7 = 47, while 0x4A and 0xA0 raise.
  if ((B & 0x0F) > 9 || B > 0x9F) {
    QString hex;
    Dec2Hex(B, hex);
    Raise(Quote + "0x" + hex + " BCD" + Quote + " " + "cannot be converted from BCD !",
          "ByteBCDToByteDec(BCD: byte): byte");
  }
  return static_cast<std::uint8_t>((B / 16) * 10 + B % 16);
}

bool IsHex(const QString& S, std::uint8_t Mode) {
  if (S.isEmpty()) return false;
  if (Mode > 1) return true;
  for (QChar c : S) {
    if (HexDigit(c) >= 0) continue;
    if (Mode == 1 && c == u' ') continue;
    return false;
  }
  return true;
}

std::uint8_t Hex2Dec(const QString& S) {
  const QString functionName = "Hex2Dec(s: string):byte";
  if (!IsHex(S, 0)) Raise(Quote + S + Quote + " " + "is not a valid Hex value", functionName);
  unsigned value = 0;
  for (QChar c : S) {
    value = value * 16 + static_cast<unsigned>(HexDigit(c));
    // The range is checked after each digit, so "100" raises at its third digit. Leading zeros
    // still fit: "00FF" gives 255.
    if (value > 0xFF) Raise(Quote + S + Quote + " " + "does not fit in a byte", functionName);
  }
  return static_cast<std::uint8_t>(value);
}

void Dec2Hex(std::uint8_t B, QString& S) {
  static const char Digits[] = "0123456789ABCDEF";
  // The high nibble indexes the first digit and the low nibble the second, so 0x3C gives "3C".
  S = QString(QChar(Digits[B / 16])) + QChar(Digits[B % 16]);
}
