#include "device/util/StrHandling.h"

#include <algorithm>

#include "platform/Encoding.h"

void ReadStringToNull(std::span<const std::uint8_t> Buf, std::uint16_t& Pos, std::uint16_t MaxLen, QString& S) {
  // Positions are 16-bit: a terminator must lie where the position behind it still fits.
  const std::size_t end = std::min<std::size_t>(Buf.size(), 0xFFFF);
  const auto raise = [] { throw EEndOfBuf("End of Buffer reached while searching for Null"); };
  const std::size_t start = Pos;
  std::size_t pos = start;
  if (pos >= end) raise();
  QString text;
  while (Buf[pos] != 0) {
    text += plat::Cp1252ToChar(Buf[pos]);
    ++pos;
    if (pos > start + MaxLen || pos >= end) raise();
  }
  Pos = static_cast<std::uint16_t>(pos + 1);
  S = text;
}
