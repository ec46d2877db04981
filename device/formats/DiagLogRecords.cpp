#include "device/formats/DiagLogRecords.h"

#include <QLocale>
#include <algorithm>

#include "device/protocol/Protocol.h"

namespace diaglog {

namespace {

int Byte(const QByteArray& e, int k) { return static_cast<std::uint8_t>(e[k]); }
int Word(const QByteArray& e, int k) { return Byte(e, k) | Byte(e, k + 1) << 8; }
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

}  // namespace

std::vector<TLogRecord> ReadRecords(const QByteArray& File) {
  std::vector<TLogRecord> records;
  for (qsizetype p = 0; p < File.size();) {
    const qsizetype end = RecordEnd(File, p);
    TLogRecord r;
    r.UnitKind = static_cast<std::uint8_t>(File[p]);
    r.LogType = p + 1 < end ? static_cast<std::uint8_t>(File[p + 1]) : 0;
    // The record's end lies at an entry boundary, so its trailer is never
    // taken for an entry.
    for (qsizetype e = p + 2; e + EntrySize <= end; e += EntrySize) r.Entries.push_back(File.mid(e, EntrySize));
    records.push_back(std::move(r));
    p = end;
  }
  return records;
}

namespace {

bool SlaveRecord(const TLogRecord& r) { return r.UnitKind != SoloUnit && r.UnitKind != MasterUnit; }

template <typename Row>
TTrafficView TrafficView(const std::vector<TLogRecord>& Records, int FirstUnit, std::uint8_t Type, bool SkipFfSlave,
                         Row row) {
  TTrafficView v;
  v.FirstUnit = FirstUnit;
  for (const TLogRecord& r : Records) {
    if (r.LogType != Type) continue;
    const bool slave = SlaveRecord(r);
    if (slave && SkipFfSlave && !r.Entries.empty() && Byte(r.Entries.front(), 0) == 0xFF) continue;
    for (const QByteArray& e : r.Entries) (slave ? v.Slave : v.Master).push_back(row(e, slave));
  }
  return v;
}

}  // namespace

TTrafficView PpTrafficView(const std::vector<TLogRecord>& Records, int FirstUnit) {
  return TrafficView(Records, FirstUnit, PpTraffic, false, [](const QByteArray& e, bool slave) {
    return QStringList{Num(Word(e, 0)), Num(Word(e, 2) + (slave ? 64 : 0)), Num(Word(e, 4)), Num(Byte(e, 6)),
                       ErlangText(Byte(e, 6))};
  });
}

TTrafficView RfpTrafficView(const std::vector<TLogRecord>& Records, int FirstUnit) {
  return TrafficView(Records, FirstUnit, RfpTraffic, true, [](const QByteArray& e, bool slave) {
    return QStringList{Num(Word(e, 0)), Num(Byte(e, 2) + (slave ? 16 : 0)), Num(Byte(e, 3)), Num(Word(e, 4)),
                       Num(Byte(e, 6))};
  });
}

TTraceView TraceLogView(const std::vector<TLogRecord>& Records) {
  TTraceView v;
  for (const TLogRecord& r : Records) {
    if (r.LogType != TraceLog) continue;
    for (const QByteArray& e : r.Entries) {
      const int type = Byte(e, 0);
      if (type == 0xFF) break;
      QStringList row;
      for (int k = 0; k <= 4; ++k) row << Num(Byte(e, k));
      switch (type) {
        case 0x20: v.Handover.push_back(row << Num(Byte(e, 5)) << Num(Byte(e, 6)) << Num(Byte(e, 7))); break;
        case 0x21:
          v.Resets.push_back(row << Num(Byte(e, 5) + (r.UnitKind == SlaveUnit ? 16 : 0)) << Num(Byte(e, 6)));
          break;
        case 0x22: v.Releases.push_back(row << Num(Byte(e, 5)) << Num(Byte(e, 6))); break;
        default: break;  // an unknown type: its whole entry is skipped
      }
    }
  }
  return v;
}

QString ErlangText(int Minutes) {
  const double erlang = Minutes / 60.0;
  return QLocale::c().toString(erlang, 'g', 3);
}

}  // namespace diaglog
