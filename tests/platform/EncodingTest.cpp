/*
 * Checks the Windows-1252 conversions of plat: whole buffers both ways, single characters both
 * ways, the bytes 0x80 to 0x9F where Windows-1252 differs from Latin-1, and one '?' for each
 * character that has no byte.
 */
#include <gtest/gtest.h>

#include "platform/Encoding.h"

namespace {

TEST(Encoding, EveryByteSurvivesARoundTrip) {
  QByteArray all;
  // All 256 byte values in order, so position b of the decoded text must hold the character for
  // byte b.
  for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
  const QString text = plat::FromCp1252(all);
  ASSERT_EQ(text.size(), 256);
  // Decoding then encoding must give back every byte, the five undefined ones included, so no byte
  // value is lost.
  EXPECT_EQ(plat::ToCp1252(text), all);
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    EXPECT_EQ(plat::CharToCp1252(plat::Cp1252ToChar(byte)), byte) << b;
    EXPECT_EQ(text.at(b), plat::Cp1252ToChar(byte)) << b;
  }
}

struct CharCase {
  char16_t unicode;
  std::uint8_t byte;
};

TEST(Encoding, MapsCharactersAsWindowsDoes) {
  const CharCase cases[] = {
      {u'A', 0x41},   {u'\r', 0x0D},  {0x00E9, 0xE9}, {0x00A7, 0xA7}, {0x00FF, 0xFF},
      {0x20AC, 0x80}, {0x201A, 0x82}, {0x0160, 0x8A}, {0x2122, 0x99}, {0x0178, 0x9F},
      // the five bytes Windows leaves undefined keep their value
      {0x0081, 0x81}, {0x008D, 0x8D}, {0x008F, 0x8F}, {0x0090, 0x90}, {0x009D, 0x9D},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plat::CharToCp1252(QChar(c.unicode)), c.byte) << int(c.unicode);
    EXPECT_EQ(plat::Cp1252ToChar(c.byte), QChar(c.unicode)) << int(c.byte);
  }
}

TEST(Encoding, UnmappableCharactersBecomeOneQuestionMarkEach) {
  // U+0080 is a C1 control that Windows-1252 has no byte for (0x80 is the euro sign).
  EXPECT_EQ(plat::CharToCp1252(QChar(0x0080)), '?');
  EXPECT_EQ(plat::CharToCp1252(QChar(0x0142)), '?');  // l with stroke
  const QString text = QStringLiteral("a") + QChar(0x4E2D) + QString::fromUtf8("\xF0\x9F\x98\x80") + "b";
  EXPECT_EQ(plat::ToCp1252(text), QByteArray("a??b"));
}

TEST(Encoding, PointerOverloadMatchesByteArray) {
  // The 0x00 in the middle must not end the text, so the pointer overload decodes all 4 bytes by
  // count.
  const std::uint8_t bytes[] = {0x80, 'x', 0x00, 0xE9};
  const QString text = plat::FromCp1252(bytes, sizeof bytes);
  EXPECT_EQ(text.size(), 4);
  EXPECT_EQ(text, plat::FromCp1252(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes)));
}

}  // namespace
