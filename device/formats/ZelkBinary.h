#pragma once
// qzm record files: the controller's memory images (flash code, EEPROM
// contents). A file is the record count (two bytes, low first) and the
// records one after another; a record is its checksum, the data length L
// (two bytes), the address (four bytes) and the L data bytes, all low byte
// first. The checksum is the 8-bit sum of the length, address and data bytes.
//
// TQzm collects records and writes such a file; ReadQzm reads and checks a
// whole file before anything is sent; TBlock holds one record in the framed
// form in which it goes to the controller.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

struct TQzmRecord {
  std::uint8_t FChecksum = 0;
  std::uint16_t FLength = 0;  // number of data bytes
  std::uint32_t FAddress = 0;
  std::vector<std::uint8_t> FData;  // FLength bytes
};

struct TQzmCollection {
  std::uint16_t FCount = 0;  // number of records
  std::vector<TQzmRecord> FRecords;
};

// The 8-bit sum of a record's length, address and data bytes.
std::uint8_t QzmChecksum(std::uint16_t Length, std::uint32_t Address, std::span<const std::uint8_t> Data);
// A record of these data bytes at Address, with its length and checksum.
TQzmRecord MakeQzmRecord(std::uint32_t Address, std::span<const std::uint8_t> Data);

class TQzm {
 public:
  TQzmCollection FCollection;

  void Clear();
  void Add(const TQzmRecord& Record);
  // The file's bytes: the count word, then each record.
  QByteArray ToBytes() const;
  // Writes the file through a temporary file in the same folder renamed over
  // the old one; false when that failed (an old file is then unchanged).
  bool SaveToFile(const QString& FileName) const;
};

// The framed form of a record must fit this many bytes.
constexpr int QzmBlockSize = 9216;

// How many bytes the framed form of Record takes.
int FramedSize(const TQzmRecord& Record);

// One qzm record in the form in which it goes to the controller: the length,
// address and data bytes with each DLE (0x10) written twice, DLE RS, and the
// record's checksum from the file (written twice when it is 0x10).
class TBlock {
 public:
  std::array<std::uint8_t, QzmBlockSize> FData{};
  int FLen = 0;         // framed length
  int FExpected = 0;    // record bytes after the checksum: L + 6
  int FBlockCount = 0;  // the file's count word (display only)

  // Frames Record; false (and the block empty) when it does not fit.
  bool Frame(const TQzmRecord& Record);
  void Clear();
  std::span<const std::uint8_t> Framed() const { return {FData.data(), static_cast<std::size_t>(FLen)}; }
};

// What is wrong with a qzm file. Record counts from 1.
struct TQzmFault {
  enum class TKind {
    None,
    CannotOpen,     // the file cannot be read
    NoCount,        // shorter than the count word
    NoRecords,      // the count word and nothing after it
    Truncated,      // the file ends inside Record
    WrongChecksum,  // Record's checksum is not its sum
    TooLarge,       // Record's framed form exceeds QzmBlockSize
  };
  TKind Kind = TKind::None;
  int Record = 0;
  QString Reason;  // CannotOpen: the reason, naming the file

  explicit operator bool() const { return Kind != TKind::None; }
};

// A checked qzm file.
struct TQzmFile {
  std::uint16_t BlockCount = 0;  // the count word: it only labels the progress
  std::vector<TQzmRecord> Records;
};

// Reads a whole file and checks it: the count word present, at least one
// record, every record complete, each checksum equal to its sum and each
// framed record within QzmBlockSize. Nothing is kept of a file that fails.
TQzmFault ReadQzm(std::span<const std::uint8_t> Bytes, TQzmFile& File);
TQzmFault LoadQzmFile(const QString& FileName, TQzmFile& File);
// The message for a fault, naming the file and the record; a file that cannot
// be read is named with the reason after it.
QString QzmFaultText(const TQzmFault& Fault, const QString& FileName);
