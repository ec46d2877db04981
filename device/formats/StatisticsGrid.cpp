/*
 * Turns the controller's statistics reply into a text grid. StatSections splits the byte stream
 * into per-unit sections. DecodeStatistics picks a layout function by the first section's type.
 * Each layout reads payload values through TPayload, as single bytes or low-first words, and fills
 * a TStatGrid through Set, which adds rows as needed. StatGridLines then renders the grid's rows
 * as fixed-width text lines, and every label comes from the TStatTexts the page hands in.
 */
#include "device/formats/StatisticsGrid.h"

#include <algorithm>

#include "device/protocol/Protocol.h"
#include "device/util/NumberConverting.h"

namespace stats {

// One row beyond the fixed ones is made up front, so a reply that fills only headings still leaves
// a data row; every row starts with ColCount empty cells.
TStatGrid::TStatGrid(int ColCount, int FixedRows) : FColCount(ColCount), FFixedRows(FixedRows) {
  FRows.resize(static_cast<std::size_t>(FixedRows) + 1);
  for (QStringList& r : FRows) r = QStringList(ColCount, QString());
}

// Any position outside the grid reads as an empty text instead of failing, so callers may probe
// freely.
QString TStatGrid::Cell(int Col, int Row) const {
  if (Row < 0 || Row >= RowCount() || Col < 0 || Col >= FColCount) return {};
  return FRows[static_cast<std::size_t>(Row)][Col];
}

// Writing below the last row first appends rows of empty cells up to Row; e.g. a 2-row grid set at
// row 5 grows to 6 rows.
void TStatGrid::Set(int Col, int Row, const QString& Text) {
  if (Row < 0 || Col < 0 || Col >= FColCount) return;
  while (RowCount() <= Row) FRows.emplace_back(FColCount, QString());
  FRows[static_cast<std::size_t>(Row)][Col] = Text;
}

// At p, bytes p+1 and p+2 must be 27 24 and byte p+3 is L, which counts the kind and type bytes
// plus the payload, so the payload is L - 2 bytes. Example: L = 6 at p = 0 gives Kind Stream[4],
// Type Stream[5], payload Stream[6..9], and the next frame starts at 6 + proto::FrameOverhead. A
// wrong marker, an L under 2 or a frame running past N ends the walk and keeps the sections
// already found.
std::vector<TStatSection> StatSections(const std::uint8_t* Stream, int N) {
  std::vector<TStatSection> sections;
  for (int p = 0; p + 4 <= N;) {
    const int L = Stream[p + 3];
    if (Stream[p + 1] != 0x27 || Stream[p + 2] != 0x24 || L < 2 || p + L + proto::FrameOverhead > N) break;
    TStatSection s;
    s.Kind = Stream[p + 4];
    s.Type = Stream[p + 5];
    s.Payload.assign(Stream + p + 6, Stream + p + 4 + L);
    sections.push_back(std::move(s));
    p += L + proto::FrameOverhead;
  }
  return sections;
}

namespace {

// Reads a section's payload value by value.
class TPayload {
 public:
  // Holds a reference, so the payload vector must outlive the reader.
  explicit TPayload(const std::vector<std::uint8_t>& p) : FP(p) {}
  bool HasByte() const { return FPos < FP.size(); }
  bool HasWord() const { return FPos + 2 <= FP.size(); }
  int Byte() { return HasByte() ? FP[FPos++] : 0; }
  // Words are low byte first: 34 12 reads 0x1234. With a single byte left, Word consumes it and
  // returns 0, so an odd trailing byte never pairs with later data.
  int Word() {
    if (!HasWord()) return FPos = FP.size(), 0;
    const int v = FP[FPos] | FP[FPos + 1] << 8;
    FPos += 2;
    return v;
  }
  // Stops at the last full pair; an odd trailing byte stays unread.
  std::vector<int> Words() {
    std::vector<int> v;
    while (HasWord()) v.push_back(Word());
    return v;
  }

 private:
  const std::vector<std::uint8_t>& FP;
  std::size_t FPos = 0;
};

QString Num(int v) { return QString::number(v); }

// Unknown kinds give an empty label.
QString KindText(std::uint8_t kind, const TStatTexts& t) {
  switch (kind) {
    case 0x20: return t.Solo;
    case 0x21: return t.Master;
    case 0x22: return t.Slave;
    default: return {};
  }
}

// Each section gets one row from row 1 on. Columns 2-5 take its first four words; column 1 is the
// sum of the first two and column 6 the third minus the fourth, e.g. 5 2 9 4 gives 7 and 5. solo
// reads the last section, so the sums appear in row 1 only for a solo reply and in rows 1 and 2
// otherwise; ss is not empty here because DecodeStatistics returns early for an empty reply.
TStatGrid CallTotals(const std::vector<TStatSection>& ss, const TStatTexts& t) {
  TStatGrid g(7, 1);
  const QStringList titles{t.Total, t.Succeed, t.Failed, t.InvTotal, t.InvSucceed, t.InvFailed};
  for (int c = 0; c < titles.size(); ++c) g.Set(c + 1, 0, titles[c]);
  const bool solo = ss.back().Kind == 0x20;
  for (std::size_t i = 0; i < ss.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    std::vector<int> v = TPayload(ss[i].Payload).Words();
    v.resize(std::max<std::size_t>(v.size(), 4), 0);  // a missing value counts 0
    g.Set(0, row, KindText(ss[i].Kind, t));
    for (int k = 0; k < 4; ++k) g.Set(2 + k, row, Num(v[k]));  // further values have no column
    if (row == 1 || (!solo && row == 2)) {
      g.Set(1, row, Num(v[0] + v[1]));
      g.Set(6, row, Num(v[2] - v[3]));
    }
  }
  return g;
}

// Each section stacks its own block. The block opens with an Active Tot heading in column 1, on
// row 0 for the first section and on a new row after the previous list for later ones. Then come
// the unit row with the payload's first byte as the count, a PP Active row, and one row per word.
// A slave's handset numbers are shifted by 64, so word 3 shows 67.
TStatGrid ActiveHandsets(const std::vector<TStatSection>& ss, const TStatTexts& t) {
  TStatGrid g(5, 1);
  int row = 0;
  for (std::size_t i = 0; i < ss.size(); ++i) {
    if (i > 0) ++row;
    g.Set(1, row, t.ActiveTot);
    TPayload in(ss[i].Payload);
    g.Set(0, ++row, KindText(ss[i].Kind, t));
    g.Set(1, row, Num(in.Byte()));
    g.Set(0, ++row, t.PpActive);
    const int offset = ss[i].Kind == 0x22 ? 64 : 0;
    for (int pp : in.Words()) g.Set(0, ++row, Num(pp + offset));
  }
  return g;
}

// Types 22, 23 and 26: a list per unit, the slave's in columns 2 and 3.
TStatGrid UnitLists(const std::vector<TStatSection>& ss, std::uint8_t type, const TStatTexts& t) {
  // Type 22 keeps one more fixed row for its simultaneous-call line, so its lists start at row 4
  // instead of 3.
  const int fixed = type == 0x22 ? 4 : 3;
  TStatGrid g(5, fixed);
  int number = 0;  // running number through both units
  // Only the first two sections are laid out; unit i fills columns 2i and 2i+1.
  for (std::size_t i = 0; i < std::min<std::size_t>(ss.size(), 2); ++i) {
    const int c = 2 * static_cast<int>(i);
    TPayload in(ss[i].Payload);
    g.Set(c, 1, KindText(ss[i].Kind, t));
    std::vector<int> values;
    if (type == 0x22) {
      g.Set(c + 1, 0, t.TotalCalls);
      // The payload holds the simultaneous byte before the total word, while the total is shown in
      // row 1 above it, so this read order must stay.
      const int simultaneous = in.Byte();
      g.Set(c + 1, 1, Num(in.Word()));
      g.Set(c + 1, 2, Num(simultaneous));
      g.Set(c, 2, t.Simultaneous);
      g.Set(c, 3, t.PpNo);
      values = in.Words();
    } else if (type == 0x23) {
      // Type 23 lists single bytes, not words.
      g.Set(c + 1, 0, t.ActiveCalls);
      g.Set(c, 2, t.RfpNo);
      while (in.HasByte()) values.push_back(in.Byte());
    } else {
      g.Set(c + 1, 0, t.NoRelease);
      g.Set(c, 2, t.PpNo);
      values = in.Words();
    }
    // A slave list longer than the master's grows the grid.
    for (std::size_t k = 0; k < values.size(); ++k) {
      // number carries on from the first unit, so a master list of three entries (0-2) numbers the
      // slave's first entry 3.
      g.Set(c, fixed + static_cast<int>(k), Num(number++));
      g.Set(c + 1, fixed + static_cast<int>(k), Num(values[k]));
    }
  }
  return g;
}

// Each section covers 16 RFPs on rows 16i+1 to 16i+16, numbered from 16i. The words come counter
// by counter: k / 16 picks the column (Busy, Total Calls, Sync. Errors, Resets) and k % 16 the
// RFP, so word 20 is RFP 4's total calls; words past 64 are dropped.
TStatGrid RfpCounters(const std::vector<TStatSection>& ss, const TStatTexts& t) {
  TStatGrid g(5, 1);
  const QStringList titles{t.RfpNo, t.Busy, t.TotalCalls, t.SyncErrors, t.Resets};
  for (int c = 0; c < titles.size(); ++c) g.Set(c, 0, titles[c]);
  for (std::size_t i = 0; i < ss.size(); ++i) {
    const int first = 16 * static_cast<int>(i);
    for (int r = 0; r < 16; ++r) g.Set(0, first + r + 1, Num(first + r));
    const std::vector<int> v = TPayload(ss[i].Payload).Words();
    for (std::size_t k = 0; k < std::min<std::size_t>(v.size(), 4 * 16); ++k)
      g.Set(1 + static_cast<int>(k / 16), first + static_cast<int>(k % 16) + 1, Num(v[k]));
  }
  return g;
}

// Per section: a unit row, then Last Restart and Last Reset rows, each taking up to four payload
// bytes as Dec2Hex text in the Day, Month, Hour and Minute columns; once the bytes run out, the
// remaining cells stay empty.
TStatGrid RestartTimes(const std::vector<TStatSection>& ss, const TStatTexts& t) {
  TStatGrid g(5, 1);
  const QStringList titles{t.Day, t.Month, t.Hour, t.Minute};
  for (int c = 0; c < titles.size(); ++c) g.Set(c + 1, 0, titles[c]);
  int row = 0;
  for (const TStatSection& s : ss) {
    g.Set(0, ++row, KindText(s.Kind, t));
    TPayload in(s.Payload);
    for (const QString& name : {t.LastRestart, t.LastReset}) {
      g.Set(0, ++row, name);
      for (int c = 1; c <= 4 && in.HasByte(); ++c) {
        QString hex;
        Dec2Hex(static_cast<std::uint8_t>(in.Byte()), hex);
        g.Set(c, row, hex);
      }
    }
  }
  return g;
}

}  // namespace

std::optional<TStatGrid> DecodeStatistics(const std::uint8_t* Stream, int N, const TStatTexts& Texts) {
  const std::vector<TStatSection> ss = StatSections(Stream, N);
  // An empty stream, or one whose first frame fails the marker check, gives no grid.
  if (ss.empty()) return std::nullopt;
  switch (const std::uint8_t type = ss.front().Type) {  // every section is taken as the first one's type
    case 0x20: return CallTotals(ss, Texts);
    case 0x21: return ActiveHandsets(ss, Texts);
    case 0x22:
    case 0x23:
    case 0x26: return UnitLists(ss, type, Texts);
    case 0x24: return RfpCounters(ss, Texts);
    case 0x25: return RestartTimes(ss, Texts);
    default: return std::nullopt;
  }
}

// Rows shorter than ColCount are padded with empty cells and cells beyond ColCount are dropped, so
// every line has ColCount fields of at least 11 characters.
QStringList StatGridLines(const std::vector<QStringList>& Rows, int ColCount) {
  QStringList lines;
  for (const QStringList& r : Rows) {
    QString line;
    for (int c = 0; c < ColCount; ++c) line += (c < r.size() ? r[c] : QString()).rightJustified(11, QLatin1Char(' '));
    lines << line;
  }
  return lines;
}

}  // namespace stats
