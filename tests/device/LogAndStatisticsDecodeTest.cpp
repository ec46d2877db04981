// The device log file's records and the viewers' rows; the statistics reply
// laid out as the Call Statistic grid, and its text export.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <vector>

#include "device/formats/DiagLogRecords.h"
#include "device/formats/StatisticsGrid.h"
#include "emulator/Wire.h"

using namespace diaglog;

namespace {

// Hex text with spaces between bytes becomes raw bytes.
QByteArray Hex(const char* text) { return zemu::FromHex(QString::fromLatin1(text)); }

// A record: unit kind, log type, the entries, 10 1E and a sum byte.
QByteArray Record(int unit, int type, const std::vector<QByteArray>& entries, char sum = 0x55) {
  QByteArray r;
  r += char(unit);
  r += char(type);
  for (const QByteArray& e : entries) r += e;
  // The pair 10 1E followed by one sum byte ends the record.
  return r + Hex("10 1E") + sum;
}

// Turns a braced list of rows into the vector type All() and Rows() return, so EXPECT_EQ can
// compare them.
std::vector<QStringList> Rows(std::initializer_list<QStringList> rows) { return rows; }

// ---- Records ----

TEST(DiagLogRecords, EntriesHolding101EAreReadWholeAndLaterRecordsStayInStep) {
  // A trace event at 16:30 holds 10 1E at entry offset 1; PP 16 with 30
  // calls holds it at offset 2 of a traffic entry.
  const QByteArray at1630 = Hex("21 10 1E 05 0C 03 07 00 00 00");
  // 10 1E inside a 10-byte entry is data: entries are read whole, so the reader stays in step with
  // the records after it.
  const QByteArray pp = Hex("05 00 10 1E 03 00 2D 00 00 00");
  const QByteArray file = Record(0x20, 0x22, {at1630, at1630}) + Record(0x20, 0x20, {pp}, 0x10) +
                          Record(0x22, 0x22, {Hex("FF 00 00 00 00 00 00 00 00 00")});
  // Three records come out, each with its unit kind, log type and entries exactly as built.
  const std::vector<TLogRecord> r = ReadRecords(file);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0], (TLogRecord{0x20, 0x22, {at1630, at1630}}));
  EXPECT_EQ(r[1], (TLogRecord{0x20, 0x20, {pp}}));
  EXPECT_EQ(r[2].UnitKind, 0x22);
  EXPECT_EQ(r[2].Entries.size(), 1u);
}

TEST(DiagLogRecords, EdgeFiles) {
  const QByteArray e = Hex("05 00 0C 00 03 00 2D 00 00 00");
  struct Case {
    const char* name;
    QByteArray file;
    std::vector<std::size_t> entries;  // per record
  };
  // The counts are entries per record read.
  const std::vector<Case> cases = {
      {"empty", {}, {}},
      {"record without entries", Record(0x20, 0x20, {}), {0}},
      // A partial entry at the file's end is left out.
      {"truncated", Record(0x20, 0x20, {e}) + Hex("20 20") + e.left(7), {1, 0}},
      // The pair without its sum byte ends nothing.
      {"no sum byte", Hex("20 20") + e + Hex("10 1E"), {1}},
      // Without an end the record stops after 256 bytes: 25 whole entries.
      {"no end", Hex("20 20") + e.repeated(30), {25, 4}},
  };
  for (const Case& c : cases) {
    const std::vector<TLogRecord> r = ReadRecords(c.file);
    std::vector<std::size_t> got;
    for (const TLogRecord& rec : r) got.push_back(rec.Entries.size());
    EXPECT_EQ(got, c.entries) << c.name;
  }
}

// ---- Viewers ----

TEST(DiagLogViewers, PpTrafficSoloAndSlaveRecordsWithErlang) {
  // The Master view takes unit 0x21 records of log type 0x20; the 0x21 0x21 record is skipped;
  // unit 0x22 feeds the Slave view.
  const QByteArray file =
      Record(0x21, 0x20, {Hex("05 00 0C 00 03 00 2D 00 00 00"), Hex("06 00 01 00 01 00 01 00 00 00")}) +
      Record(0x21, 0x21, {Hex("05 00 01 02 03 00 04 00 00 00")}) +  // another log type
      Record(0x22, 0x20, {Hex("2C 01 03 00 0A 00 3C 00 00 00")});
  const TTrafficView v = PpTrafficView(file);
  // Example: 05 00 0C 00 03 00 2D 00 gives 5, 12, 3, 45, and the last column is 45/60 = 0.75; 1/60
  // shows as 0.0167.
  EXPECT_EQ(v.Master.All(), Rows({{"5", "12", "3", "45", "0.75"}, {"6", "1", "1", "1", "0.0167"}}));
  // 2C 01 gives 300; the slave handset 03 is shown as 67 (raised by 64); 60/60 shows as 1.
  EXPECT_EQ(v.Slave.All(), Rows({{"300", "67", "10", "60", "1"}}));
}

TEST(DiagLogViewers, RfpTrafficRaisesSlaveRfpsAndSkipsSlaveRecordsOpeningWithFF) {
  // Slave RFP numbers are raised by 16 (03 shows as 19), and the slave record opening with FF
  // gives no row.
  const QByteArray file = Record(0x21, 0x21, {Hex("05 00 03 02 07 00 2D 00 00 00")}) +
                          Record(0x22, 0x21, {Hex("FF 00 03 02 07 00 2D 00 00 00")}) +
                          Record(0x22, 0x21, {Hex("01 00 03 02 07 00 2D 00 00 00")});
  const TTrafficView v = RfpTrafficView(file);
  EXPECT_EQ(v.Master.All(), Rows({{"5", "3", "2", "7", "45"}}));
  EXPECT_EQ(v.Slave.All(), Rows({{"1", "19", "2", "7", "45"}}));
}

TEST(DiagLogViewers, TraceEntriesByTypeUnknownSkippedWholeAndFFEndsTheRecord) {
  // In the first record the FF entry ends it, so the 20 entry after it gives no row; in the
  // second, the unknown type 33 is skipped as a whole 10-byte entry.
  const QByteArray file =
      Record(0x22, 0x22,
             {Hex("21 0A 1E 05 0C 03 07 00 00 00"), Hex("FF 00 00 00 00 00 00 00 00 00"),
              Hex("20 01 02 03 04 05 06 07 00 00")}) +
      Record(0x20, 0x22,
             {Hex("20 10 1E 03 04 05 06 07 00 00"), Hex("33 20 20 20 20 20 20 20 20 20"),
              Hex("22 01 02 03 04 09 0B 00 00 00"), Hex("21 01 02 03 04 02 01 00 00 00")});
  const TTraceView v = TraceLogView(file);
  // The first field is the entry type in decimal (0x20 is 32); 10 1E inside this entry is read as
  // data.
  EXPECT_EQ(v.Handover.All(), Rows({{"32", "16", "30", "3", "4", "5", "6", "7"}}));
  // The slave reset entry raises its fifth byte 03 to 19; the solo entry keeps 02 as 2.
  EXPECT_EQ(v.Resets.All(), Rows({{"33", "10", "30", "5", "12", "19", "7"}, {"33", "1", "2", "3", "4", "2", "1"}}));
  EXPECT_EQ(v.Releases.All(), Rows({{"34", "1", "2", "3", "4", "9", "11"}}));
}

// ---- Statistics ----

// A 27 24 frame with its sum; the stream is as the link hands it over
// (DLE doubling removed).
QByteArray StatFrame(int seq, int kind, int type, const QByteArray& payload) {
  // seq, 27 24, a length of payload plus 2 (for kind and type), kind, type, payload, 10 1E and the
  // sum.
  QByteArray f;
  f += char(seq);
  f += Hex("27 24");
  f += char(payload.size() + 2);
  f += char(kind);
  f += char(type);
  f += payload;
  int sum = 0;
  for (char c : f.mid(1)) sum += static_cast<std::uint8_t>(c);  // the sum leaves out the sequence byte
  // Example: 27+24+0A+20+20+0A+02+07+05 is 0xAD, the sum byte of the first frame checked below.
  return f + Hex("10 1E") + char(sum & 0xFF);
}

QByteArray Words(std::initializer_list<int> v) {
  QByteArray b;
  // Each value becomes two bytes, low byte first.
  for (int x : v) b += char(x & 0xFF), b += char(x >> 8);
  return b;
}

std::vector<QStringList> Decoded(const QByteArray& stream) {
  const auto g = stats::DecodeStatistics(reinterpret_cast<const std::uint8_t*>(stream.constData()),
                                         static_cast<int>(stream.size()));
  // A failed decode yields no rows.
  return g ? g->Rows() : std::vector<QStringList>{};
}

// Ends every statistics stream in these tests.
const QByteArray End = Hex("10 17 00");

TEST(StatisticsGrid, TheHelperFramesMatchTheControllersExamples) {
  EXPECT_EQ(StatFrame(1, 0x20, 0x20, Words({10, 2, 7, 5})), Hex("01 27 24 0A 20 20 0A 00 02 00 07 00 05 00 10 1E AD"));
  EXPECT_EQ(StatFrame(1, 0x21, 0x21, Hex("02") + Words({1, 5})), Hex("01 27 24 07 21 21 02 01 00 05 00 10 1E 9C"));
}

TEST(StatisticsGrid, EveryTypeSoloAndMasterSlave) {
  struct Case {
    const char* name;
    QByteArray stream;
    int cols, fixed;
    std::vector<QStringList> rows;
  };
  const QString e;
  // Call totals: Total is Succeed plus Failed and Inv. Failed is Inv. Total minus Inv. Succeed;
  // with 3 and 4 it shows -1.
  const std::vector<Case> cases = {
      {"call totals solo", StatFrame(1, 0x20, 0x20, Words({10, 2, 7, 5})) + End, 7, 1,
       Rows({{e, "Total", "Succeed", "Failed", "Inv. Total", "Inv. Succeed", "Inv. Failed"},
             {"Solo ZOLT", "12", "10", "2", "7", "5", "2"}})},
      // Values beyond the four are left out; a short section counts 0.
      {"call totals master/slave", StatFrame(1, 0x21, 0x20, Words({1, 2, 3, 4, 99})) +
                                       StatFrame(2, 0x22, 0x20, Words({5})) + End, 7, 1,
       Rows({{e, "Total", "Succeed", "Failed", "Inv. Total", "Inv. Succeed", "Inv. Failed"},
             {"Master ZOLT", "3", "1", "2", "3", "4", "-1"},
             {"Slave ZOLT", "5", "5", "0", "0", "0", "0"}})},
      {"active handsets", StatFrame(1, 0x21, 0x21, Hex("02") + Words({1, 5})) +
                              StatFrame(2, 0x22, 0x21, Hex("01") + Words({3})) + End, 5, 1,
       Rows({{e, "Active Tot", e, e, e}, {"Master ZOLT", "2", e, e, e}, {"PP Active", e, e, e, e},
             {"1", e, e, e, e}, {"5", e, e, e, e}, {e, "Active Tot", e, e, e}, {"Slave ZOLT", "1", e, e, e},
             {"PP Active", e, e, e, e}, {"67", e, e, e, e}})},
      // 16 active handsets, then handset 30: the payload holds 10 1E.
      {"active handsets holding 10 1E", StatFrame(1, 0x20, 0x21, Hex("10") + Words({30, 7})) + End, 5, 1,
       Rows({{e, "Active Tot", e, e, e}, {"Solo ZOLT", "16", e, e, e}, {"PP Active", e, e, e, e},
             {"30", e, e, e, e}, {"7", e, e, e, e}})},
      // The slave's longer list grows the grid.
      {"calls per handset", StatFrame(1, 0x21, 0x22, Hex("03") + Words({9, 4, 5})) +
                                StatFrame(2, 0x22, 0x22, Hex("01") + Words({2, 1, 1, 0})) + End, 5, 4,
       Rows({{e, "Total Calls", e, "Total Calls", e}, {"Master ZOLT", "9", "Slave ZOLT", "2", e},
             {"Simultaneous", "3", "Simultaneous", "1", e}, {"PP No.", e, "PP No.", e, e},
             {"0", "4", "2", "1", e}, {"1", "5", "3", "1", e}, {e, e, "4", "0", e}})},
      {"active calls per RFP", StatFrame(1, 0x21, 0x23, Hex("01 02")) + StatFrame(2, 0x22, 0x23, Hex("10 1E")) + End,
       5, 3,
       Rows({{e, "Active calls", e, "Active calls", e}, {"Master ZOLT", e, "Slave ZOLT", e, e},
             {"RFP No.", e, "RFP No.", e, e}, {"0", "1", "2", "16", e}, {"1", "2", "3", "30", e}})},
      {"releases per handset, no list", StatFrame(1, 0x20, 0x26, {}) + End, 5, 3,
       Rows({{e, "No. Release", e, e, e}, {"Solo ZOLT", e, e, e, e}, {"PP No.", e, e, e, e}, {e, e, e, e, e}})},
      {"last restart and reset", StatFrame(1, 0x20, 0x25, Hex("19 0C 0A 2F 01 01 00 00")) + End, 5, 1,
       Rows({{e, "Day", "Month", "Hour", "Minute"}, {"Solo ZOLT", e, e, e, e},
             {"Last Restart", "19", "0C", "0A", "2F"}, {"Last Reset", "01", "01", "00", "00"}})},
  };
  for (const Case& c : cases) {
    const auto g = stats::DecodeStatistics(reinterpret_cast<const std::uint8_t*>(c.stream.constData()),
                                           static_cast<int>(c.stream.size()));
    // ASSERT stops the loop before a null grid is used.
    ASSERT_TRUE(g) << c.name;
    EXPECT_EQ(g->ColCount(), c.cols) << c.name;
    EXPECT_EQ(g->FixedRows(), c.fixed) << c.name;
    EXPECT_EQ(g->Rows(), c.rows) << c.name;
  }
}

TEST(StatisticsGrid, CountersPerRfpOfAMasterSlaveSystemGive33Rows) {
  // Five groups of 16 words, each value being group * 100 + RFP; 4 * 32 bytes hands the master the
  // first four groups only.
  QByteArray groups;
  for (int g = 0; g < 5; ++g)
    for (int r = 0; r < 16; ++r) groups += Words({g * 100 + r});
  const QByteArray stream = StatFrame(1, 0x21, 0x24, groups.left(4 * 32)) + StatFrame(2, 0x22, 0x24, groups) + End;
  const std::vector<QStringList> rows = Decoded(stream);
  // A header row, then 16 rows for the master and 16 for the slave, whose RFP numbers start at 16.
  ASSERT_EQ(rows.size(), 33u);
  EXPECT_EQ(rows[0], (QStringList{"RFP No.", "Busy", "Total Calls", "Sync. Errors", "Resets"}));
  EXPECT_EQ(rows[1], (QStringList{"0", "0", "100", "200", "300"}));
  EXPECT_EQ(rows[16], (QStringList{"15", "15", "115", "215", "315"}));
  EXPECT_EQ(rows[17], (QStringList{"16", "0", "100", "200", "300"}));  // the fifth group has no column
  EXPECT_EQ(rows[32][0], "31");
}

TEST(StatisticsGrid, EmptyUnknownCutAndLongStreams) {
  EXPECT_TRUE(Decoded({}).empty());
  // A stream of only the end marker, an unknown type 0x27 or a frame cut short all give no grid.
  EXPECT_TRUE(Decoded(End).empty());
  EXPECT_TRUE(Decoded(StatFrame(1, 0x20, 0x27, Words({1})) + End).empty());
  // A frame cut short by the end of the stream is not read.
  EXPECT_TRUE(Decoded(StatFrame(1, 0x20, 0x20, Words({1, 2, 3, 4})).left(10)).empty());
  // A stream of more than 512 bytes: every frame is read, within its n bytes.
  QByteArray stream;
  // Each frame carries 248 payload bytes, 257 bytes in all, so two frames and the end marker make
  // 517 bytes.
  for (int s = 0; s < 2; ++s) stream += StatFrame(s + 1, s ? 0x22 : 0x21, 0x24, QByteArray(4 * 32 + 120, '\1'));
  stream += End;
  ASSERT_GT(stream.size(), 512);
  ASSERT_LT(stream.size(), 1000);
  EXPECT_EQ(Decoded(stream).size(), 33u);
  // Cutting 200 bytes off the end breaks the second frame, leaving the header row and the first
  // frame's 16 rows.
  EXPECT_EQ(Decoded(stream.left(stream.size() - 200)).size(), 17u);
}

TEST(StatisticsGrid, ExportLinesAreRightAlignedInElevenCharacters) {
  // Each cell is right-aligned in 11 characters ("12" gets 9 spaces before it, an empty cell 11
  // spaces); a longer cell is kept whole, not cut.
  const QStringList lines = stats::StatGridLines({{"Solo ZOLT", "12", ""}, {"a-much-longer-cell", "", "x"}}, 3);
  EXPECT_EQ(lines, (QStringList{"  Solo ZOLT         12           ", "a-much-longer-cell                     x"}));
}

}  // namespace
