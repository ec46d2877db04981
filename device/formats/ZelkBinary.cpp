// qzm record files: the writer, the checked reader and the framed block.
#include "device/formats/ZelkBinary.h"

#include "device/events/DeviceTexts.h"

#include <numeric>

#include "device/protocol/Protocol.h"
#include "device/protocol/STD_Protocol_impl.h"
#include "platform/Files.h"

namespace {

using proto::DLE;
using proto::RS;
constexpr int RecordHeaderSize = 7;  // checksum, length, address

// The length and address bytes of a record, in file order.
std::array<std::uint8_t, 6> HeaderBytes(std::uint16_t Length, std::uint32_t Address) {
  return {static_cast<std::uint8_t>(Length), static_cast<std::uint8_t>(Length >> 8),
          static_cast<std::uint8_t>(Address), static_cast<std::uint8_t>(Address >> 8),
          static_cast<std::uint8_t>(Address >> 16), static_cast<std::uint8_t>(Address >> 24)};
}

}  // namespace

// The bytes are summed in an unsigned int and only the low 8 bits are kept, e.g. a total of 0x1F3
// gives 0xF3.
std::uint8_t QzmChecksum(std::uint16_t Length, std::uint32_t Address, std::span<const std::uint8_t> Data) {
  const auto header = HeaderBytes(Length, Address);
  unsigned sum = std::accumulate(header.begin(), header.end(), 0U);
  sum = std::accumulate(Data.begin(), Data.end(), sum);
  return static_cast<std::uint8_t>(sum);
}

// The checksum is computed from the stored length, address and data, which is the same sum ReadQzm
// checks.
TQzmRecord MakeQzmRecord(std::uint32_t Address, std::span<const std::uint8_t> Data) {
  TQzmRecord r;
  r.FLength = static_cast<std::uint16_t>(Data.size());
  r.FAddress = Address;
  r.FData.assign(Data.begin(), Data.end());
  r.FChecksum = QzmChecksum(r.FLength, r.FAddress, r.FData);
  return r;
}

// ---- TQzm -------------------------------------------------------------------

void TQzm::Clear() { FCollection = TQzmCollection(); }

// FCount is refreshed on every Add; records pushed onto FCollection.FRecords directly are written
// by ToBytes but not counted in the count word.
void TQzm::Add(const TQzmRecord& Record) {
  FCollection.FRecords.push_back(Record);
  FCollection.FCount = static_cast<std::uint16_t>(FCollection.FRecords.size());
}

// Each record is its checksum, then the six header bytes, then the data: the order ReadQzm parses.
QByteArray TQzm::ToBytes() const {
  QByteArray out;
  out.append(static_cast<char>(FCollection.FCount & 0xFF)).append(static_cast<char>(FCollection.FCount >> 8));
  for (const TQzmRecord& r : FCollection.FRecords) {
    out.append(static_cast<char>(r.FChecksum));
    for (std::uint8_t b : HeaderBytes(r.FLength, r.FAddress)) out.append(static_cast<char>(b));
    out.append(reinterpret_cast<const char*>(r.FData.data()), static_cast<qsizetype>(r.FData.size()));
  }
  return out;
}

bool TQzm::SaveToFile(const QString& FileName) const { return plat::WriteFileAtomic(FileName, ToBytes()); }

// ---- TBlock -----------------------------------------------------------------

int FramedSize(const TQzmRecord& Record) {
  // Example: a header with no 0x10 byte, data 10 05 and checksum 0x10 take 6 + 3 + 2 + 2 = 13
  // bytes.
  const auto header = HeaderBytes(Record.FLength, Record.FAddress);
  // Header and data, DLE RS, the checksum: all but the trailer's DLE doubled.
  return DleDoubledSize(header) + DleDoubledSize(Record.FData) + 2 + DleDoubledSize(std::span(&Record.FChecksum, 1));
}

// FBlockCount is not reset, so the count label survives a new Frame.
void TBlock::Clear() {
  FData.fill(0);
  FLen = 0;
  FExpected = 0;
}

// Clear runs first, so a record that does not fit leaves the block empty; the size check comes
// before any write, which keeps put inside FData.
bool TBlock::Frame(const TQzmRecord& Record) {
  Clear();
  if (FramedSize(Record) > QzmBlockSize) return false;
  auto put = [this](std::uint8_t b) {
    FData[static_cast<std::size_t>(FLen++)] = b;
    if (b == DLE) FData[static_cast<std::size_t>(FLen++)] = b;
  };
  for (std::uint8_t b : HeaderBytes(Record.FLength, Record.FAddress)) put(b);
  for (std::uint8_t b : Record.FData) put(b);
  // This DLE is written once, unlike every DLE from the record, so the DLE RS pair stands apart
  // from the data.
  FData[static_cast<std::size_t>(FLen++)] = DLE;
  FData[static_cast<std::size_t>(FLen++)] = RS;
  put(Record.FChecksum);
  // The unframed count after the checksum: six header bytes plus the data, e.g. 13 for 7 data
  // bytes.
  FExpected = Record.FLength + 6;
  return true;
}

// ---- Reader -----------------------------------------------------------------

TQzmFault ReadQzm(std::span<const std::uint8_t> Bytes, TQzmFile& File) {
  // File is cleared here and again by fault(), so a failed read never leaves part of a file in
  // File.
  File = TQzmFile();
  auto fault = [&File](TQzmFault::TKind kind, int record) {
    File = TQzmFile();
    TQzmFault f;
    f.Kind = kind;
    f.Record = record;
    return f;
  };
  if (Bytes.size() < 2) return fault(TQzmFault::TKind::NoCount, 0);
  // BlockCount is kept as read and never compared with the number of records found.
  File.BlockCount = static_cast<std::uint16_t>(Bytes[0] | (Bytes[1] << 8));
  std::span<const std::uint8_t> rest = Bytes.subspan(2);
  if (rest.empty()) return fault(TQzmFault::TKind::NoRecords, 0);
  // Records are read until the bytes run out; each must first show its 7-byte header, then its
  // whole length. Example: FLength 10 with 12 bytes left needs 17 and gives Truncated for this
  // record.
  for (int number = 1; !rest.empty(); ++number) {
    if (rest.size() < static_cast<std::size_t>(RecordHeaderSize)) return fault(TQzmFault::TKind::Truncated, number);
    TQzmRecord r;
    r.FChecksum = rest[0];
    r.FLength = static_cast<std::uint16_t>(rest[1] | (rest[2] << 8));
    r.FAddress = static_cast<std::uint32_t>(rest[3]) | (static_cast<std::uint32_t>(rest[4]) << 8) |
                 (static_cast<std::uint32_t>(rest[5]) << 16) | (static_cast<std::uint32_t>(rest[6]) << 24);
    const std::size_t whole = static_cast<std::size_t>(RecordHeaderSize) + r.FLength;
    if (rest.size() < whole) return fault(TQzmFault::TKind::Truncated, number);
    const auto data = rest.subspan(RecordHeaderSize, r.FLength);
    r.FData.assign(data.begin(), data.end());
    if (QzmChecksum(r.FLength, r.FAddress, r.FData) != r.FChecksum)
      return fault(TQzmFault::TKind::WrongChecksum, number);
    // Checking the framed size here means every accepted record fits TBlock::Frame later.
    if (FramedSize(r) > QzmBlockSize) return fault(TQzmFault::TKind::TooLarge, number);
    File.Records.push_back(std::move(r));
    rest = rest.subspan(whole);
  }
  // A default TQzmFault has Kind None, which tests false.
  return {};
}

// A read failure clears File as well and keeps the reason for QzmFaultText.
TQzmFault LoadQzmFile(const QString& FileName, TQzmFile& File) {
  QByteArray bytes;
  QString reason;
  if (!plat::ReadWholeFile(FileName, bytes, &reason)) {
    File = TQzmFile();
    TQzmFault f;
    f.Kind = TQzmFault::TKind::CannotOpen;
    f.Reason = reason;
    return f;
  }
  return ReadQzm({reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())},
                 File);
}

// The message templates take the file name and record number as their first two arguments;
// TooLarge's further arg fills the next remaining placeholder with QzmBlockSize. NoCount and
// NoRecords share one message without a record number.
QString QzmFaultText(const TQzmFault& Fault, const QString& FileName) {
  const QString record = QString::number(Fault.Record);
  switch (Fault.Kind) {
    case TQzmFault::TKind::None: return {};
    case TQzmFault::TKind::CannotOpen: {
      const QString text = DeviceText(TDeviceText::lblQzmCannotRead).arg(FileName);
      return Fault.Reason.isEmpty() ? text : text + QLatin1Char(' ') + Fault.Reason;
    }
    case TQzmFault::TKind::NoCount:
    case TQzmFault::TKind::NoRecords: return DeviceText(TDeviceText::lblQzmNoRecords).arg(FileName);
    case TQzmFault::TKind::Truncated: return DeviceText(TDeviceText::lblQzmTruncated).arg(FileName, record);
    case TQzmFault::TKind::WrongChecksum: return DeviceText(TDeviceText::lblQzmWrongChecksum).arg(FileName, record);
    case TQzmFault::TKind::TooLarge:
      return DeviceText(TDeviceText::lblQzmTooLarge).arg(FileName, record).arg(QzmBlockSize);
  }
  // Reached only for a Kind outside the enumerators.
  return {};
}
