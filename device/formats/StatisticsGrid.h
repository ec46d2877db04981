#pragma once
// The controller's statistics reply laid out as the Call Statistic page's
// grid: frames of class 27 command 24, one section of one unit each, walked
// by their own length bytes (a frame is L + 7 bytes), so payload bytes 10 1E
// are data like any other. Only the n bytes of the stream are read.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace stats {

// The grid's texts: the page hands over its labels' captions.
struct TStatTexts {
  QString Solo = "Solo ZOLT", Master = "Master ZOLT", Slave = "Slave ZOLT";
  QString Total = "Total", Succeed = "Succeed", Failed = "Failed", InvTotal = "Inv. Total",
          InvSucceed = "Inv. Succeed", InvFailed = "Inv. Failed";
  QString ActiveTot = "Active Tot", PpActive = "PP Active";
  QString TotalCalls = "Total Calls", Simultaneous = "Simultaneous", ActiveCalls = "Active calls",
          RfpNo = "RFP No.", NoRelease = "No. Release", PpNo = "PP No.";
  QString Busy = "Busy", SyncErrors = "Sync. Errors", Resets = "Resets";
  QString Day = "Day", Month = "Month", Hour = "Hour", Minute = "Minute", LastRestart = "Last Restart",
          LastReset = "Last Reset";
};

// Cells by row, each row ColCount cells; always more rows than FixedRows.
class TStatGrid {
 public:
  TStatGrid(int ColCount, int FixedRows);
  int ColCount() const { return FColCount; }
  int FixedRows() const { return FFixedRows; }
  int RowCount() const { return static_cast<int>(FRows.size()); }
  QString Cell(int Col, int Row) const;
  // Grows the grid to hold Row; a column beyond ColCount is left out.
  void Set(int Col, int Row, const QString& Text);
  const std::vector<QStringList>& Rows() const { return FRows; }

 private:
  int FColCount, FFixedRows;
  std::vector<QStringList> FRows;
};

// One frame of the reply.
struct TStatSection {
  std::uint8_t Kind = 0;  // 20 solo, 21 master, 22 slave
  std::uint8_t Type = 0;
  std::vector<std::uint8_t> Payload;
};

// The frames of Stream[0 .. N-1] up to the first byte that begins no whole
// 27 24 frame.
std::vector<TStatSection> StatSections(const std::uint8_t* Stream, int N);

// The grid of the reply, by the first frame's type; nothing for an empty
// reply or a type outside 20-26.
std::optional<TStatGrid> DecodeStatistics(const std::uint8_t* Stream, int N, const TStatTexts& Texts = {});

// The lines of the text export: each cell right-aligned in 11 characters
// (a longer one whole), no separator.
QStringList StatGridLines(const std::vector<QStringList>& Rows, int ColCount);

}  // namespace stats
