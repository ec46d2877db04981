// The PC's bytes cut into units as the controller reads them: every request
// layout (doubled, raw, the L exceptions), the control sequences, text and
// transfer blocks; the same units whatever the read boundaries.
#include <gtest/gtest.h>

#include <random>

#include "emulator/Recogniser.h"
#include "emulator/Wire.h"

using zemu::FromHex;
using zemu::Hex;
using zemu::Recogniser;
using zemu::Unit;
using zemu::UnitKind;

namespace {

// The three ways the tests cut one stream into Feed calls; comparing the units across all three
// checks that the recogniser's output never depends on where a read ends.
enum class Split { Whole, ByteByByte, Random };

// Feeds the stream split as asked; the sink may switch the mode.
std::vector<Unit> Parse(const QByteArray& stream, Split split, Recogniser::Mode mode = Recogniser::Mode::Framed,
                        unsigned seed = 1,
                        std::function<void(Recogniser&, const Unit&)> react = {}) {
  std::vector<Unit> units;
  // The sink must reach the recogniser it belongs to, but that object does not exist yet when the
  // lambda is built, so the pointer is filled in right after construction and is only used from
  // inside Feed.
  Recogniser* self = nullptr;
  Recogniser r([&](Unit u) {
    units.push_back(u);
    // react runs inside the sink, in the middle of a Feed call, so a mode switch it makes applies
    // to the rest of that same call.
    if (react) react(*self, u);
  });
  self = &r;
  // The starting mode is set before any byte arrives, so the first byte is already read in that
  // mode.
  r.SetMode(mode);
  switch (split) {
    case Split::Whole:
      r.Feed(stream);
      break;
    case Split::ByteByByte:
      // One Feed call per byte makes every partial state the recogniser keeps between calls get
      // used.
      for (char c : stream) r.Feed(c);
      break;
    case Split::Random: {
      // A fixed seed gives the same chunk sizes on every run, so a failing random split can be
      // rerun from the seed printed with it.
      std::mt19937 gen(seed);
      for (qsizetype i = 0; i < stream.size();) {
        // Chunks are 1 to 9 bytes; the last mid may return fewer when it runs past the end, and i
        // passing size ends the loop.
        const qsizetype n = std::uniform_int_distribution<qsizetype>(1, 9)(gen);
        r.Feed(stream.mid(i, n));
        i += n;
      }
      break;
    }
  }
  return units;
}

// A readable digest of a unit for comparing outcomes.
std::string Describe(const Unit& u) {
  // The wire bytes are always shown, and other fields only for the kinds that carry them, so units
  // of other kinds compare on kind and wire alone.
  QString s = QString("%1 [%2]").arg(zemu::UnitKindName(u.kind), Hex(u.wire));
  if (u.kind == UnitKind::Request)
    s += QString(" %1 %2 L=%3 data=[%4] sum=%5 %6 %7")
             .arg(u.cls, 2, 16, QChar('0'))
             .arg(u.cmd, 2, 16, QChar('0'))
             .arg(u.length)
             .arg(Hex(u.data))
             .arg(u.sum, 2, 16, QChar('0'))
             .arg(u.sumOk ? "ok" : "bad")
             .arg(u.raw ? "raw" : "doubled");
  if (u.kind == UnitKind::Ack) s += QString(" seq=%1").arg(u.seq);
  if (u.kind == UnitKind::EndOfExchange) s += QString(" x=%1").arg(u.status);
  if (u.kind == UnitKind::TextLine || u.kind == UnitKind::RawBlock) s += QString(" data=[%1]").arg(Hex(u.data));
  if (u.kind == UnitKind::RawBlock) s += QString(" sum=%1").arg(u.sum, 2, 16, QChar('0'));
  return s.toStdString();
}

std::vector<std::string> DescribeAll(const std::vector<Unit>& units) {
  std::vector<std::string> out;
  for (const Unit& u : units) out.push_back(Describe(u));
  return out;
}

// One request layout: the wire text as handed to FromHex (hex mixed with quoted text) and the
// field values the parsed unit must have.
struct RequestCase {
  const char* name;
  const char* wire;
  std::uint8_t cls, cmd, length;
  const char* data;
  std::uint8_t sum;
  bool sumOk;
  bool raw;
};

// The rows show the layouts from their numbers: in assign_link_sum_10 a sum of 10 arrives as "10
// 10" after "10 1E"; in raw_level_10 the data byte 10 is followed directly by "10 1E" without a
// partner; in exchange_code_13_chars_L_16 the length 0x10 appears as "10 10" yet reads as 0x10.
const RequestCase kRequests[] = {
    {"read_exchange_code", "00 24 21 00 10 1E 45", 0x24, 0x21, 0, "", 0x45, true, false},
    {"assign_link_sum_10", "00 24 40 01 AB 10 1E 10 10", 0x24, 0x40, 1, "AB", 0x10, true, false},
    {"raw_level_10", "00 25 22 01 10 10 1E 58", 0x25, 0x22, 1, "10", 0x58, true, true},
    {"raw_level_0", "00 25 22 01 00 10 1E 48", 0x25, 0x22, 1, "00", 0x48, true, true},
    {"password_14", "00 20 22 00 \"abcdefghijklmn\" 00 10 1E EB", 0x20, 0x22, 0,
     "61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 00", 0xEB, true, true},
    {"password_15", "00 20 22 00 \"abcdefghijklmno\" 10 1E 5A", 0x20, 0x22, 0,
     "61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F", 0x5A, true, true},
    {"command_mode", "00 20 20 00 10 1E 40", 0x20, 0x20, 0, "", 0x40, true, true},
    {"unit_command_mode", "00 20 4C 20 \"ZOLT no. 1 go in Command mode\" 20 20 0D 10 1E 2F", 0x20, 0x4C, 32,
     "5A 4F 4C 54 20 6E 6F 2E 20 31 20 67 6F 20 69 6E 20 43 6F 6D 6D 61 6E 64 20 6D 6F 64 65 20 20 0D", 0x2F, true,
     true},
    {"exchange_code_empty", "00 24 23 00 10 1E 47", 0x24, 0x23, 0, "", 0x47, true, false},
    {"exchange_code_12", "00 24 23 05 31 32 00 10 1E AF", 0x24, 0x23, 5, "31 32 00", 0xAF, true, false},
    {"exchange_code_13_chars_L_16", "00 24 23 10 10 \"1234567890123\" 00 10 1E FA", 0x24, 0x23, 0x10,
     "31 32 33 34 35 36 37 38 39 30 31 32 33 00", 0xFA, true, false},
    {"date_time_all_10", "00 24 2F 04 10 10 10 10 10 10 10 10 10 1E 97", 0x24, 0x2F, 4, "10 10 10 10", 0x97, true,
     false},
    {"cable_delay_masks", "00 24 4E 08 10 10 10 10 00 00 00 00 00 00 10 1E 9A", 0x24, 0x4E, 8,
     "10 10 00 00 00 00 00 00", 0x9A, true, false},
    {"eeprom_header_raw", "00 24 42 09 00 00 00 00 00 00 00 00 00 10 1E 6F", 0x24, 0x42, 9,
     "00 00 00 00 00 00 00 00 00", 0x6F, true, true},
    {"subscription_D_raw", "00 24 20 01 44 10 1E 89", 0x24, 0x20, 1, "44", 0x89, true, true},
    {"flash_download_raw", "00 24 2C 00 10 1E 50", 0x24, 0x2C, 0, "", 0x50, true, true},
    {"local_number_15_L_16", "00 22 2A 10 10 \"123456789012345\" 00 10 1E 68", 0x22, 0x2A, 0x10,
     "31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 00", 0x68, true, false},
    {"wrong_sum", "00 24 21 00 10 1E 46", 0x24, 0x21, 0, "", 0x46, false, false},
};

class Requests : public ::testing::TestWithParam<RequestCase> {};

TEST_P(Requests, ParseIntoOneRequestUnderEverySplit) {
  const RequestCase& c = GetParam();
  const QByteArray wire = FromHex(c.wire);
  // An empty result means FromHex could not read the row, and every comparison below would then
  // prove nothing.
  ASSERT_FALSE(wire.isEmpty());
  for (Split split : {Split::Whole, Split::ByteByByte, Split::Random}) {
    SCOPED_TRACE(static_cast<int>(split));
    // A poll behind the request shows where the request ended.
    const std::vector<Unit> units = Parse(wire + FromHex("05 31"), split);
    // Exactly two units means the request ended where the poll began; one unit or three means it
    // ended too late or too early, and the message lists what came out.
    ASSERT_EQ(units.size(), 2u) << ::testing::PrintToString(DescribeAll(units));
    const Unit& u = units[0];
    EXPECT_EQ(u.kind, UnitKind::Request);
    EXPECT_EQ(Hex(u.wire), Hex(wire));
    // No request row carries a sequence number, so seq stays 0 for all of them.
    EXPECT_EQ(u.seq, 0);
    EXPECT_EQ(u.cls, c.cls);
    EXPECT_EQ(u.cmd, c.cmd);
    EXPECT_EQ(u.length, c.length);
    EXPECT_EQ(Hex(u.data), Hex(FromHex(c.data)));
    EXPECT_EQ(u.sum, c.sum);
    EXPECT_EQ(u.sumOk, c.sumOk);
    EXPECT_EQ(u.raw, c.raw);
    EXPECT_EQ(units[1].kind, UnitKind::Poll);
  }
}

// Each instance is named after its row, so a failure names the layout that broke.
INSTANTIATE_TEST_SUITE_P(Table, Requests, ::testing::ValuesIn(kRequests),
                         [](const auto& info) { return std::string(info.param.name); });

// Everything the PC sends in the framed protocol, in one stream.
QByteArray FramedStream() {
  // All request rows in table order come first, then the control sequences, the default-mode text,
  // a stray byte and a text that only starts like the default-mode text.
  QByteArray s;
  for (const RequestCase& c : kRequests) s += FromHex(c.wire);
  s += FromHex("05 31 05 32 10 17 00 10 1B 01 06 01 06 09 06 10 04 00 05 31");
  s += zemu::DefaultModeText();
  s += FromHex("7F 05 31");  // a stray byte, then a poll
  s += FromHex("20 56 20 41 05 31");  // a text that is not the default-mode text
  return s;
}

TEST(FramedStream, GivesTheSameUnitsWholeByteByByteAndInRandomSplits) {
  const QByteArray stream = FramedStream();
  // The single-read result is the reference; the byte-by-byte run and twenty random seeds must
  // match it string for string.
  const auto whole = DescribeAll(Parse(stream, Split::Whole));
  EXPECT_EQ(DescribeAll(Parse(stream, Split::ByteByByte)), whole);
  for (unsigned seed = 1; seed <= 20; ++seed)
    EXPECT_EQ(DescribeAll(Parse(stream, Split::Random, Recogniser::Mode::Framed, seed)), whole) << seed;
}

TEST(FramedStream, RecognisesEveryControlSequence) {
  // Trace of the expected list: "10 1B" is DleEsc, each "01 06" is an Ack with seq 1, and "05 06"
  // an Ack with seq 5, so a repeated ack stays two units.
  const std::vector<Unit> units =
      Parse(FromHex("05 31 05 32 10 17 00 10 17 05 10 1B 01 06 01 06 05 06 10 04 00") + zemu::DefaultModeText(),
            Split::Whole);
  std::vector<std::string> expected{
      "Poll [05 31]",           "WantsToSend [05 32]",   "EndOfExchange [10 17 00] x=0",
      "EndOfExchange [10 17 05] x=5", "DleEsc [10 1B]",  "Ack [01 06] seq=1",
      "Ack [01 06] seq=1",      "Ack [05 06] seq=5",     "EndOfTransfer [10 04 00]",
      "DefaultModeText [" + Hex(zemu::DefaultModeText()).toStdString() + "]"};
  EXPECT_EQ(DescribeAll(units), expected);
}

TEST(FramedStream, DropsStrayBytesAndResynchronises) {
  // Feeding one byte at a time keeps junk detection from relying on where a chunk ends.
  const std::vector<Unit> units = Parse(FromHex("7F 20 56 20 41 00 99 05 31"), Split::ByteByByte);
  std::vector<std::string> kinds;
  for (const Unit& u : units) kinds.push_back(zemu::UnitKindName(u.kind));
  // 7F, the broken text's bytes and the 00 that starts no frame are junk; the poll is read.
  ASSERT_FALSE(units.empty());
  EXPECT_EQ(units.back().kind, UnitKind::Poll);
  QByteArray junk;
  // Junk may come as one unit or several; joining them shows that every stray byte was dropped
  // exactly once, in order, before the poll.
  for (const Unit& u : units)
    if (u.kind == UnitKind::Junk) junk += u.wire;
  EXPECT_EQ(Hex(junk), "7F 20 56 20 41 00 99");
}

TEST(FramedStream, AFrameWhoseSumPartnerIsMissingEndsAtItsSum) {
  // The sum is 10 and its doubled partner never arrives; the 05 that follows starts the poll, so
  // the frame closes at the single 10 and its sum still counts as right.
  const std::vector<Unit> units = Parse(FromHex("00 24 40 01 AB 10 1E 10 05 31"), Split::ByteByByte);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(Hex(units[0].wire), "00 24 40 01 AB 10 1E 10");
  EXPECT_TRUE(units[0].sumOk);
  EXPECT_EQ(units[1].kind, UnitKind::Poll);
}

TEST(FramedStream, AModeSwitchByTheSinkAppliesToTheNextByteOfTheSameRead) {
  // A raw command-mode request, then bytes that only make sense once the recogniser has switched
  // to Text.
  const QByteArray stream = FromHex("00 20 20 00 10 1E 40 10 17 00 0D 05 31 \"ver\" 0D");
  const auto react = [](Recogniser& r, const Unit& u) {
    // Switching inside the sink: the expected list shows "10 17 00" is still an EndOfExchange
    // afterwards, while the 0D becomes an empty text line.
    if (u.kind == UnitKind::Request) r.SetMode(Recogniser::Mode::Text);
  };
  for (Split split : {Split::Whole, Split::ByteByByte, Split::Random}) {
    // The same list for all three splits shows the switch takes effect at the next byte, whether
    // that byte is in the same Feed call or a later one.
    std::vector<std::string> expected{"Request [00 20 20 00 10 1E 40] 20 20 L=0 data=[] sum=40 ok raw",
                                      "EndOfExchange [10 17 00] x=0", "TextLine [0D] data=[]", "Poll [05 31]",
                                      "TextLine [76 65 72 0D] data=[76 65 72]"};
    EXPECT_EQ(DescribeAll(Parse(stream, split, Recogniser::Mode::Framed, 3, react)), expected);
  }
}

TEST(TextMode, ReadsLinesAcksPollsAndTheDefaultModeText) {
  // In Text mode 06 is a TextAck, and the poll between "ab" and "c" does not end the line: "ab"
  // and "c" come out as one line, "abc".
  const QByteArray stream = FromHex("0D \"cmd 1\" 0D 05 31 06 \"ab\" 05 31 \"c\" 0D") + zemu::DefaultModeText();
  const std::vector<std::string> expected{
      "TextLine [0D] data=[]",
      "TextLine [63 6D 64 20 31 0D] data=[63 6D 64 20 31]",
      "Poll [05 31]",
      "TextAck [06]",
      "Poll [05 31]",
      "TextLine [61 62 63 0D] data=[61 62 63]",
      "DefaultModeText [" + Hex(zemu::DefaultModeText()).toStdString() + "]"};
  for (Split split : {Split::Whole, Split::ByteByByte, Split::Random})
    EXPECT_EQ(DescribeAll(Parse(stream, split, Recogniser::Mode::Text)), expected);
}

TEST(RawBlockMode, ReadsDoubledBlocksAndTheEndOfTransfer) {
  // Length 0002, address 00001000, data 41 42, checksum 10 (sent doubled).
  const QByteArray stream =
      FromHex("02 00 00 10 10 00 00 41 42 10 1E 10 10 01 00 05 00 00 00 31 10 1E 77 10 04 00");
  // Worked trace: in the first block the data keeps one 10 where the wire had "10 10", and the sum
  // "10 10" after "10 1E" gives sum 10; the second block's sum 77 is sent once.
  const std::vector<std::string> expected{
      "RawBlock [02 00 00 10 10 00 00 41 42 10 1E 10 10] data=[02 00 00 10 00 00 41 42] sum=10",
      "RawBlock [01 00 05 00 00 00 31 10 1E 77] data=[01 00 05 00 00 00 31] sum=77",
      "EndOfTransfer [10 04 00]"};
  for (Split split : {Split::Whole, Split::ByteByByte, Split::Random})
    EXPECT_EQ(DescribeAll(Parse(stream, split, Recogniser::Mode::RawBlocks)), expected);
}

}  // namespace
