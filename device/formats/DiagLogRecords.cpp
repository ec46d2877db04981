#include "device/formats/DiagLogRecords.h"

#include <QLocale>
#include <algorithm>

#include "device/protocol/Protocol.h"

namespace diaglog {

namespace {

int Byte(const QByteArray& e, qsizetype k) { return static_cast<std::uint8_t>(e[k]); }
int Word(const QByteArray& e, qsizetype k) { return Byte(e, k) | Byte(e, k + 1) << 8; }
QString Num(int v) { return QString::number(v); }

// The end (exclusive) of the record that begins at Start.
qsizetype RecordEnd(const QByteArray& f, qsizetype Start) {
  const qsizetype limit = std::min<qsizetype>(Start + MaxRecordSize, f.size());
  for (qsizetype q = Start + 2; q + 1 < limit; q += EntrySize)
    if (static_cast<std::uint8_t>(f[q]) == proto::DLE && static_cast<std::uint8_t>(f[q + 1]) == proto::RS &&
        q + 2 < f.size())
      return q + 3;  // the pair and the sum byte
  return limit;
}

// Calls Take(unit kind, log type, offset of the first entry, entries) for
// each record of the file in turn.
template <typename F>
void ForEachRecord(const QByteArray& File, F Take) {
  for (qsizetype p = 0; p < File.size();) {
    const qsizetype end = RecordEnd(File, p);
    const auto unit = static_cast<std::uint8_t>(File[p]);
    const std::uint8_t type = p + 1 < end ? static_cast<std::uint8_t>(File[p + 1]) : 0;
    // The record's end lies at an entry boundary, so its trailer is never
    // taken for an entry.
    const int entries = end - (p + 2) >= EntrySize ? static_cast<int>((end - (p + 2)) / EntrySize) : 0;
    Take(unit, type, p + 2, entries);
    p = end;
  }
}

}  // namespace

std::vector<TLogRecord> ReadRecords(const QByteArray& File) {
  std::vector<TLogRecord> records;
  ForEachRecord(File, [&](std::uint8_t Unit, std::uint8_t Type, qsizetype First, int Entries) {
    TLogRecord r{Unit, Type, {}};
    for (int k = 0; k < Entries; ++k) r.Entries.push_back(File.mid(First + k * EntrySize, EntrySize));
    records.push_back(std::move(r));
  });
  return records;
}

namespace {

bool SlaveRecord(std::uint8_t Unit) { return Unit != SoloUnit && Unit != MasterUnit; }

// Each view passes over the file twice: first it counts its rows, so that
// its lists are made once in their size, then it takes them.
TTrafficView TrafficView(const QByteArray& File, std::uint8_t Type, bool SkipFfSlave, TLogRows::TKind Kind) {
  TTrafficView v{TLogRows(Kind, File), TLogRows(Kind, File), File.isEmpty() ? -1 : Byte(File, 0)};
  int counts[2] = {0, 0};
  for (const bool take : {false, true}) {
    if (take) {
      v.Master.Reserve(counts[0]);
      v.Slave.Reserve(counts[1]);
    }
    ForEachRecord(File, [&](std::uint8_t Unit, std::uint8_t LogType, qsizetype First, int Entries) {
      if (LogType != Type) return;
      const bool slave = SlaveRecord(Unit);
      if (slave && SkipFfSlave && Entries > 0 && Byte(File, First) == 0xFF) return;
      if (!take) {
        counts[slave] += Entries;
        return;
      }
      for (int k = 0; k < Entries; ++k) (slave ? v.Slave : v.Master).Add(First + k * EntrySize, slave);
    });
  }
  return v;
}

}  // namespace

QStringList TLogRows::Cells(int Row) const {
  const TRow& r = FRows.at(static_cast<std::size_t>(Row));
  const QByteArray e = FFile.mid(r.Offset, EntrySize);
  switch (FKind) {
    case TKind::PpTraffic:
      return {Num(Word(e, 0)), Num(Word(e, 2) + (r.Slave ? 64 : 0)), Num(Word(e, 4)), Num(Byte(e, 6)),
              ErlangText(Byte(e, 6))};
    case TKind::RfpTraffic:
      return {Num(Word(e, 0)), Num(Byte(e, 2) + (r.Slave ? 16 : 0)), Num(Byte(e, 3)), Num(Word(e, 4)),
              Num(Byte(e, 6))};
    case TKind::Handover:
    case TKind::Reset:
    case TKind::Release: break;
  }
  QStringList row;
  for (int k = 0; k <= 4; ++k) row << Num(Byte(e, k));
  switch (FKind) {
    case TKind::Handover: return row << Num(Byte(e, 5)) << Num(Byte(e, 6)) << Num(Byte(e, 7));
    case TKind::Reset: return row << Num(Byte(e, 5) + (r.Slave ? 16 : 0)) << Num(Byte(e, 6));
    default: return row << Num(Byte(e, 5)) << Num(Byte(e, 6));
  }
}

TRows TLogRows::All() const {
  TRows rows;
  rows.reserve(FRows.size());
  for (int r = 0; r < Count(); ++r) rows.push_back(Cells(r));
  return rows;
}

TTrafficView PpTrafficView(const QByteArray& File) {
  return TrafficView(File, PpTraffic, false, TLogRows::TKind::PpTraffic);
}

TTrafficView RfpTrafficView(const QByteArray& File) {
  return TrafficView(File, RfpTraffic, true, TLogRows::TKind::RfpTraffic);
}

TTraceView TraceLogView(const QByteArray& File) {
  TTraceView v{TLogRows(TLogRows::TKind::Handover, File), TLogRows(TLogRows::TKind::Reset, File),
               TLogRows(TLogRows::TKind::Release, File)};
  TLogRows* const lists[3] = {&v.Handover, &v.Resets, &v.Releases};  // of the types 20, 21 and 22
  int counts[3] = {0, 0, 0};
  for (const bool take : {false, true}) {
    if (take)
      for (int t = 0; t < 3; ++t) lists[t]->Reserve(counts[t]);
    ForEachRecord(File, [&](std::uint8_t Unit, std::uint8_t LogType, qsizetype First, int Entries) {
      if (LogType != TraceLog) return;
      // The RFP of a reset counts on from 16 on a slave unit's record only.
      const bool slave = Unit == SlaveUnit;
      for (int k = 0; k < Entries; ++k) {
        const qsizetype at = First + k * EntrySize;
        const int type = Byte(File, at);
        if (type == 0xFF) break;
        if (type < 0x20 || type > 0x22) continue;  // an unknown type: its whole entry is skipped
        if (take)
          lists[type - 0x20]->Add(at, slave);
        else
          ++counts[type - 0x20];
      }
    });
  }
  return v;
}

QString ErlangText(int Minutes) {
  const double erlang = Minutes / 60.0;
  return QLocale::c().toString(erlang, 'g', 3);
}

}  // namespace diaglog
