#pragma once
// The device log file: the records that the receive engine writes for the
// controller's log blocks, and what the three log viewers of the Preferences
// form show of them.
//
// A record is the unit kind, the log type, entries of 10 bytes, then the
// block frame's DLE RS and sum byte. The file has no header. A record ends
// at the pair 10 1E only where an entry would begin (offset 2 + 10 k) and a
// sum byte follows, so an entry that holds 10 1E (an event at 16:30) is read
// whole; a record without that end stops after 256 bytes. Only whole entries
// are taken.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace diaglog {

constexpr std::uint8_t SoloUnit = 0x20, MasterUnit = 0x21, SlaveUnit = 0x22;
constexpr std::uint8_t PpTraffic = 0x20, RfpTraffic = 0x21, TraceLog = 0x22;
constexpr int EntrySize = 10;
constexpr int MaxRecordSize = 256;  // bytes before a record's end is forced

struct TLogRecord {
  std::uint8_t UnitKind = 0;
  std::uint8_t LogType = 0;
  std::vector<QByteArray> Entries;  // whole 10-byte entries
  bool operator==(const TLogRecord&) const = default;
};

std::vector<TLogRecord> ReadRecords(const QByteArray& File);

// The rows of the viewers' grids, titles not included; a row holds the cells
// from column 0 on.
using TRows = std::vector<QStringList>;

// The rows of one viewer: where in the file its entries lie, each row's
// cells made when asked for, so that a long log costs one pass over the file.
class TLogRows {
 public:
  // How an entry becomes a row.
  enum class TKind { PpTraffic, RfpTraffic, Handover, Reset, Release };
  TLogRows(TKind Kind, const QByteArray& File) : FKind(Kind), FFile(File) {}
  int Count() const { return static_cast<int>(FRows.size()); }
  // The cells of row Row (0 to Count() - 1).
  QStringList Cells(int Row) const;
  // Every row's cells.
  TRows All() const;
  // The entry at Offset of the file; Slave: it lies in a slave unit's record.
  void Add(qsizetype Offset, bool Slave) { FRows.push_back({Offset, Slave}); }
  void Reserve(int Count) { FRows.reserve(static_cast<std::size_t>(Count)); }

 private:
  struct TRow {
    qsizetype Offset = 0;
    bool Slave = false;
  };
  TKind FKind;
  QByteArray FFile;
  std::vector<TRow> FRows;
};

// PP and RFP traffic of a device log file: the master (or solo) grid and
// the slave grid.
struct TTrafficView {
  TLogRows Master, Slave;
  // The unit kind of the file's first record; -1 for an empty file.
  int FirstUnit = -1;
};
// Entries of log type 0x20 (PP numbers of slave records + 64).
TTrafficView PpTrafficView(const QByteArray& File);
// Entries of log type 0x21 (RFP numbers of slave records + 16); a slave
// record whose first entry begins with FF is left out.
TTrafficView RfpTrafficView(const QByteArray& File);

// Trace: handover errors (8 cells), RFP resets (7 cells, the RFP + 16 on a
// slave record) and abnormal releases (6 cells and the hidden seventh, the
// entry's byte 6). An entry of type FF ends its record's entries; an entry
// of any other unknown type is skipped.
struct TTraceView {
  TLogRows Handover, Resets, Releases;
};
TTraceView TraceLogView(const QByteArray& File);

// minutes / 60 in the general format with three significant digits, '.' as
// the decimal separator whatever the system's locale.
QString ErlangText(int Minutes);

}  // namespace diaglog
