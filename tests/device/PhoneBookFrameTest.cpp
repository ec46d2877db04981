// The phone book's entry frames as the receive engine hands them over:
// fields split at the zero bytes, the slot before the final byte, the end
// marker, and frames too short to hold an entry.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "device/formats/PhoneBookEntry.h"

namespace {

// Sequence, class, command, L, the data, DLE RS and a sum.
std::vector<std::uint8_t> Frame(const QByteArray& data, int length = -1) {
  std::vector<std::uint8_t> f{0x01, 0x29, 0x23, static_cast<std::uint8_t>(length < 0 ? data.size() : length)};
  for (char c : data) f.push_back(static_cast<std::uint8_t>(c));
  f.insert(f.end(), {0x10, 0x1E, 0x00});
  return f;
}

TEST(PhoneBookFrame, DecodesEntriesAndTheEndOfTheBook) {
  struct Case {
    const char* what;
    QByteArray data;
    bool end;
    int slot;
    const char *name, *firm, *number;
  };
  const Case cases[] = {
      {"an entry", QByteArray("Bob\0Acme\0" "555\0\x03\0", 15), false, 3, "Bob", "Acme", "555"},
      {"the end of the book", QByteArray(5, '\0'), true, 0, "", "", ""},
      {"six zero bytes: an empty entry", QByteArray(6, '\0'), false, 0, "", "", ""},
      {"';' stays in its text", QByteArray("a;b\0;\0" "1\0\x10\0", 10), false, 16, "a;b", ";", "1"},
      {"fewer zero bytes: the rest empty", QByteArray("Name\x07\0", 6), false, 7, "Name", "", ""},
      {"single-byte characters", QByteArray("M\xfcller\0\0\0\x01\0", 11), false, 1, "M\u00fcller", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> f = Frame(c.data);
    const std::optional<TPhoneBookFrame> e = DecodePhoneBookFrame(f.data(), static_cast<int>(f.size()));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->EndOfBook, c.end);
    EXPECT_EQ(e->Slot, c.slot);
    EXPECT_EQ(e->Name, QString::fromUtf8(c.name));
    EXPECT_EQ(e->Firm, QString::fromUtf8(c.firm));
    EXPECT_EQ(e->Number, QString::fromUtf8(c.number));
  }
}

TEST(PhoneBookFrame, AFrameTooShortForAnEntryGivesNothing) {
  const std::vector<std::uint8_t> fourBytes = Frame(QByteArray(4, '\0'));
  EXPECT_FALSE(DecodePhoneBookFrame(fourBytes.data(), static_cast<int>(fourBytes.size())));
  // A length byte that says more than the frame holds.
  const std::vector<std::uint8_t> cut = Frame(QByteArray(5, '\0'), 200);
  EXPECT_FALSE(DecodePhoneBookFrame(cut.data(), static_cast<int>(cut.size())));
  const std::uint8_t head[] = {0x01, 0x29, 0x23};
  EXPECT_FALSE(DecodePhoneBookFrame(head, 3));
  EXPECT_FALSE(DecodePhoneBookFrame(nullptr, 0));
}

}  // namespace
