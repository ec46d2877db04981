#include "platform/Encoding.h"

#include <array>

namespace plat {
namespace {

// 0x80..0x9F. The five bytes Windows leaves undefined (81, 8D, 8F, 90, 9D)
// map to the C1 control with the same value, so every byte survives a round trip.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr std::uint8_t kUnmappable = '?';

// The byte for one UTF-16 code unit, or kUnmappable (a surrogate is never mappable).
std::uint8_t ByteFor(char16_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<std::uint8_t>(u);
  for (std::size_t i = 0; i < kHighControls.size(); ++i)
    if (kHighControls[i] == u) return static_cast<std::uint8_t>(0x80 + i);
  return kUnmappable;
}

}  // namespace

std::uint8_t CharToCp1252(QChar c) { return ByteFor(c.unicode()); }

QChar Cp1252ToChar(std::uint8_t b) {
  if (b >= 0x80 && b < 0xA0) return QChar(kHighControls[b - 0x80]);
  return QChar(static_cast<char16_t>(b));
}

QByteArray ToCp1252(const QString& text) {
  // One byte per code unit at most: the bytes go straight into the buffer.
  QByteArray out(text.size(), Qt::Uninitialized);
  char* to = out.data();
  const auto* from = reinterpret_cast<const char16_t*>(text.constData());
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t u = from[i];
    // A character outside the BMP is one '?', not one per surrogate.
    if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(from[i + 1])) ++i;
    *to++ = static_cast<char>(u < 0x80 ? static_cast<std::uint8_t>(u) : ByteFor(u));
  }
  out.truncate(to - out.constData());
  return out;
}

QString FromCp1252(const std::uint8_t* bytes, std::size_t count) {
  QString out;
  out.resize(static_cast<qsizetype>(count));
  for (std::size_t i = 0; i < count; ++i) out[static_cast<qsizetype>(i)] = Cp1252ToChar(bytes[i]);
  return out;
}

QString FromCp1252(const QByteArray& bytes) {
  return FromCp1252(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                    static_cast<std::size_t>(bytes.size()));
}

}  // namespace plat
