// qzm record files: the writer's bytes, the checked reader and the framed
// form of a record.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "device/events/DeviceTexts.h"
#include "device/formats/ZelkBinary.h"
#include "tests/platform/TestFiles.h"

namespace {

// Each int is narrowed with static_cast, so it keeps only its low byte. Bytes({i}) for i up to 255
// gives the single byte i.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<std::uint8_t> v;
  for (int b : list) v.push_back(static_cast<std::uint8_t>(b));
  return v;
}

// Copies the writer's QByteArray into a byte vector so it can be compared with the expected
// prefixes and passed to ReadQzm.
std::vector<std::uint8_t> Of(const QByteArray& a) { return {a.begin(), a.end()}; }

// The expected bytes show the file layout: a little-endian record count, then for each record a
// checksum byte, a 2-byte length, a 4-byte address and the data. In the one-record case that is
// 1,0 | 0x4F | 3,0 | 0x34,0x12,0,0 | 1,2,3, which is 12 bytes. The checksum 0x4F is the low byte
// of 3+0x34+0x12+1+2+3.
TEST(Qzm, RecordsAreWrittenWithTheirCountAndChecksum) {
  struct Case {
    const char* name;
    std::vector<TQzmRecord> records;
    std::vector<std::uint8_t> prefix;  // the file's first bytes
    std::size_t size;
  };
  const auto data123 = Bytes({1, 2, 3});
  std::vector<TQzmRecord> many;
  // Each record has one data byte, so it takes 1+2+4+1 = 8 bytes in the file. The count 256 is
  // written as 0x00,0x01. Record 0 (address 0, data 0) gets checksum 0x01 from its length byte.
  for (int i = 0; i < 256; ++i) many.push_back(MakeQzmRecord(static_cast<std::uint32_t>(i), Bytes({i})));
  const std::vector<Case> cases = {
      {"one record", {MakeQzmRecord(0x1234, data123)}, Bytes({1, 0, 0x4F, 3, 0, 0x34, 0x12, 0, 0, 1, 2, 3}), 12},
      {"256 records", many, Bytes({0x00, 0x01, 0x01, 1, 0, 0, 0, 0, 0, 0}), 2 + 256 * 8},
      {"empty", {}, Bytes({0, 0}), 2},
  };
  for (const Case& c : cases) {
    TQzm qzm;
    for (const TQzmRecord& r : c.records) qzm.Add(r);
    const std::vector<std::uint8_t> file = Of(qzm.ToBytes());
    EXPECT_EQ(file.size(), c.size) << c.name;
    EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), file.begin())) << c.name;
    EXPECT_EQ(qzm.FCollection.FCount, c.records.size()) << c.name;
    // What the writer wrote the reader gives back.
    TQzmFile read;
    // The empty case is not read back. A file holding only a count word is refused with NoRecords
    // in the bad-file table.
    if (!c.records.empty()) {
      // A fault converts to false when there is none, so EXPECT_FALSE means the read succeeded.
      EXPECT_FALSE(ReadQzm(file, read)) << c.name;
      EXPECT_EQ(read.BlockCount, c.records.size()) << c.name;
      ASSERT_EQ(read.Records.size(), c.records.size()) << c.name;
      // Only the last record is compared. In the 256-record case it holds address 255 and data
      // {255}.
      EXPECT_EQ(read.Records.back().FData, c.records.back().FData) << c.name;
      EXPECT_EQ(read.Records.back().FAddress, c.records.back().FAddress) << c.name;
    }
    // Clear must reset both the count and the record list.
    qzm.Clear();
    EXPECT_EQ(qzm.FCollection.FCount, 0) << c.name;
    EXPECT_TRUE(qzm.FCollection.FRecords.empty()) << c.name;
  }
}

TEST(Qzm, RecordIsFramedWithDleDoubledAndItsChecksumFromTheFile) {
  // Length 0x10 and checksum 0x10: both doubled.
  std::vector<std::uint8_t> sixteen(16, 0);
  sixteen[0] = 0xF0;  // 0x10 + 0xF0 = 0x100: the sum is 0x10 with an address of 0x10
  const TQzmRecord r = MakeQzmRecord(0x10, sixteen);
  ASSERT_EQ(r.FChecksum, 0x10);
  TBlock block;
  ASSERT_TRUE(block.Frame(r));
  // The framed form is length, address, data, DLE RS, then the checksum. Each 0x10 among the
  // length, address, data and checksum bytes is sent twice; the DLE RS pair is not. Here 25 plain
  // bytes plus 3 doubled ones give 28.
  std::vector<std::uint8_t> expected = Bytes({0x10, 0x10, 0x00, 0x10, 0x10, 0, 0, 0, 0xF0});
  expected.insert(expected.end(), 15, 0);
  for (int b : {0x10, 0x1E, 0x10, 0x10}) expected.push_back(static_cast<std::uint8_t>(b));
  EXPECT_EQ(std::vector<std::uint8_t>(block.Framed().begin(), block.Framed().end()), expected);
  // FLen is the size after doubling, the same figure FramedSize computes.
  EXPECT_EQ(block.FLen, FramedSize(r));
  // FExpected counts the 6 header bytes and the data without doubling, here 16 + 6 = 22.
  EXPECT_EQ(block.FExpected, 16 + 6);

  // The example record of the backup.
  ASSERT_TRUE(block.Frame(MakeQzmRecord(0x1234, Bytes({1, 2, 3}))));
  // Against the file form of the same record, the checksum 0x4F moves from the front to after DLE
  // RS.
  EXPECT_EQ(std::vector<std::uint8_t>(block.Framed().begin(), block.Framed().end()),
            Bytes({3, 0, 0x34, 0x12, 0, 0, 1, 2, 3, 0x10, 0x1E, 0x4F}));
  // After Clear, both counters are zero again, as for a new block.
  block.Clear();
  EXPECT_EQ(block.FLen, 0);
  EXPECT_EQ(block.FExpected, 0);
}

TEST(Qzm, LargestRecordThatFitsIsFramedAndOneMoreIsRefused) {
  // 9216 framed = 6 header + L data + DLE RS + checksum; 0x10 bytes count twice.
  std::vector<std::uint8_t> data(QzmBlockSize - 9, 0x01);
  const TQzmRecord fits = MakeQzmRecord(0, data);
  // The data is QzmBlockSize - 9 bytes and the address has no 0x10 byte, so the framed size comes
  // to 6 + L + 2 + 1 = QzmBlockSize exactly.
  EXPECT_EQ(FramedSize(fits), QzmBlockSize);
  TBlock block;
  EXPECT_TRUE(block.Frame(fits));
  data[0] = 0x10;  // one doubled byte more
  // The refused Frame also empties the block, which was still holding the record that fit.
  EXPECT_FALSE(block.Frame(MakeQzmRecord(0, data)));
  EXPECT_EQ(block.FLen, 0);
}

TEST(Qzm, BadFilesAreRefusedNamingTheRecord) {
  TQzm good;
  good.Add(MakeQzmRecord(0x100, Bytes({1, 2, 3})));
  good.Add(MakeQzmRecord(0x200, Bytes({4, 5})));
  // Two records: the first takes offsets 2..11 and the second 12..20. That makes offset 12 record
  // 2's checksum and offset 9 record 1's first data byte.
  const std::vector<std::uint8_t> file = Of(good.ToBytes());
  // Returns a copy of the good file with one byte replaced, leaving the original unchanged for the
  // other rows.
  auto with = [&](std::size_t at, int value) {
    auto f = file;
    f[at] = static_cast<std::uint8_t>(value);
    return f;
  };
  std::vector<std::uint8_t> oversized = Bytes({1, 0});
  {
    TQzm big;
    // The writer accepts this record. Every data byte is 0x10 and doubles, so its framed size
    // exceeds the block size and the reader must report TooLarge for record 1.
    big.Add(MakeQzmRecord(0, std::vector<std::uint8_t>(QzmBlockSize, 0x10)));
    oversized = Of(big.ToBytes());
  }
  using K = TQzmFault::TKind;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    K kind;
    int record;
  };
  // Records are numbered from 1. Faults about the file as a whole (NoCount, NoRecords) give record
  // 0.
  const std::vector<Case> cases = {
      {"empty", {}, K::NoCount, 0},
      {"one byte", Bytes({1}), K::NoCount, 0},
      {"count only", Bytes({1, 0}), K::NoRecords, 0},
      {"ends in the first header", std::vector<std::uint8_t>(file.begin(), file.begin() + 6), K::Truncated, 1},
      {"ends in the second record's data", std::vector<std::uint8_t>(file.begin(), file.end() - 1), K::Truncated, 2},
      {"wrong checksum of record 2", with(12, file[12] + 1), K::WrongChecksum, 2},
      {"changed data byte of record 1", with(9, 9), K::WrongChecksum, 1},
      {"oversized record", oversized, K::TooLarge, 1},
  };
  for (const Case& c : cases) {
    TQzmFile read;
    const TQzmFault fault = ReadQzm(c.bytes, read);
    EXPECT_EQ(fault.Kind, c.kind) << c.name;
    EXPECT_EQ(fault.Record, c.record) << c.name;
    // On every fault the output list stays empty; no partly read file is handed back.
    EXPECT_TRUE(read.Records.empty()) << c.name;
    const QString text = QzmFaultText(fault, "x.qzm");
    EXPECT_TRUE(text.contains("x.qzm")) << c.name;
    if (c.record) {
      EXPECT_TRUE(text.contains(QStringLiteral("record %1").arg(c.record), Qt::CaseInsensitive)) << c.name;
    }
  }
  // The count word only labels: a file with more records than it says is read whole.
  TQzmFile read;
  // The count byte is set to 1 while two records follow. BlockCount reports the 1 and Records
  // still holds both.
  EXPECT_FALSE(ReadQzm(with(0, 1), read));
  EXPECT_EQ(read.BlockCount, 1);
  EXPECT_EQ(read.Records.size(), 2u);
}

TEST(Qzm, SaveToFileReplacesTheFileOrLeavesItAsItWas) {
  QTemporaryDir dir;
  const QString path = dir.filePath("eeprom.qzm");
  testfiles::WriteRaw(path, "old");
  TQzm qzm;
  qzm.Add(MakeQzmRecord(0x1234, Bytes({1, 2, 3})));
  EXPECT_TRUE(qzm.SaveToFile(path));
  EXPECT_EQ(testfiles::ReadRaw(path), qzm.ToBytes());
  TQzmFile loaded;
  // LoadQzmFile returns a fault that is false on success, as ReadQzm does.
  EXPECT_FALSE(LoadQzmFile(path, loaded));
  EXPECT_EQ(loaded.Records.size(), 1u);

  // Saving into a directory that does not exist fails. Loading a missing file is a CannotOpen
  // fault, not a parse fault.
  EXPECT_FALSE(qzm.SaveToFile(dir.filePath("missing/eeprom.qzm")));
  EXPECT_EQ(LoadQzmFile(dir.filePath("missing.qzm"), loaded).Kind, TQzmFault::TKind::CannotOpen);
}

// A file that cannot be read is named by the translatable label, the reason after it.
TEST(Qzm, AFileThatCannotBeReadIsNamedWithTheReason) {
  QTemporaryDir dir;
  TQzm qzm;
  qzm.Add(MakeQzmRecord(0x10, Bytes({1, 2})));
  const QString path = dir.filePath("eeprom.qzm");
  std::vector<testfiles::TUnreadableFile> cases = {
      {"missing", [&] { QFile::remove(path); return true; }, "No such file"},
  };
  // The shared helper supplies further unreadable-file cases built from this path and these bytes.
  const std::vector<testfiles::TUnreadableFile> unreadable = testfiles::UnreadableFiles(path, qzm.ToBytes());
  cases.insert(cases.end(), unreadable.begin(), unreadable.end());
  for (const testfiles::TUnreadableFile& c : cases) {
    SCOPED_TRACE(c.name);
    // A case whose setup cannot be made on this machine is skipped.
    if (!c.make()) continue;
    TQzmFile loaded;
    const TQzmFault fault = LoadQzmFile(path, loaded);
    EXPECT_EQ(fault.Kind, TQzmFault::TKind::CannotOpen);
    const QString text = QzmFaultText(fault, path);
    EXPECT_TRUE(text.startsWith(DeviceText(TDeviceText::lblQzmCannotRead).arg(path) + " ")) << text.toStdString();
    EXPECT_TRUE(text.contains(c.telling, Qt::CaseInsensitive)) << text.toStdString();
  }
}

}  // namespace

namespace {

// A backup of Records records whose data bytes are all Fill.
TQzm Backup(int Records, std::uint8_t Fill) {
  // Each record is 7 header bytes plus 240 data bytes. 4000 records make 2 + 4000*247 = 988,002
  // bytes per file.
  TQzm qzm;
  for (int i = 0; i < Records; ++i)
    qzm.Add(MakeQzmRecord(static_cast<std::uint32_t>(i) * 240, std::vector<std::uint8_t>(240, Fill)));
  return qzm;
}

TEST(Qzm, ProgramKilledWhileWritingABackupLeavesTheOldFileOrTheNewOneWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath("eeprom.qzm");
  const QByteArray older = Backup(4000, 0xAA).ToBytes();  // about 1 MB each
  const QByteArray newer = Backup(4000, 0x55).ToBytes();
  testfiles::WriteRaw(path, older);
  for (int trial = 0; trial < 20; ++trial) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child alternates between the two images forever and never returns; only the SIGKILL
    // below ends it.
    if (child == 0) {
      const TQzm a = Backup(4000, 0xAA), b = Backup(4000, 0x55);
      // i = 0 writes b, so the 0x55 image goes first and the two images then take turns.
      for (int i = 0;; ++i) (i % 2 ? a : b).SaveToFile(path);
    }
    // The delay grows from 2 ms to 2 + 1.5*19 = 30.5 ms over the trials, so the kill lands at
    // different points of a write.
    usleep(static_cast<useconds_t>(2000 + 1500 * trial));
    kill(child, SIGKILL);
    int status = 0;
    // The child is reaped before the file is read, so no write is still going on.
    waitpid(child, &status, 0);
    const QByteArray now = testfiles::ReadRaw(path);
    // The file must be one whole image. A mix of the two images or a cut-off file fails the trial.
    EXPECT_TRUE(now == older || now == newer) << "trial " << trial << ": " << now.size() << " bytes";
  }
}

}  // namespace
