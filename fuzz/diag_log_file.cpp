// libFuzzer target: arbitrary bytes read as a device log file, through the
// record reader and the three viewers. Every record stays within 256 bytes
// and holds whole entries only; every row has its viewer's cell count.
#include <cstdint>

#include "device/formats/DiagLogRecords.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckRows(const diaglog::TRows& rows, int cells) {
  for (const QStringList& r : rows) Check(r.size() == cells);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::vector<diaglog::TLogRecord> records = diaglog::ReadRecords(file);
  std::size_t entries = 0;
  for (const diaglog::TLogRecord& r : records) {
    Check(2 + diaglog::EntrySize * static_cast<int>(r.Entries.size()) <= diaglog::MaxRecordSize);
    for (const QByteArray& e : r.Entries) Check(e.size() == diaglog::EntrySize);
    entries += r.Entries.size();
  }
  Check(diaglog::EntrySize * entries <= size);
  const int first = size > 0 ? data[0] : -1;
  const diaglog::TTrafficView pp = diaglog::PpTrafficView(file);
  Check(pp.FirstUnit == first);
  CheckRows(pp.Master.All(), 5);
  CheckRows(pp.Slave.All(), 5);
  const diaglog::TTrafficView rfp = diaglog::RfpTrafficView(file);
  CheckRows(rfp.Master.All(), 5);
  CheckRows(rfp.Slave.All(), 5);
  const diaglog::TTraceView trace = diaglog::TraceLogView(file);
  CheckRows(trace.Handover.All(), 8);
  CheckRows(trace.Resets.All(), 7);
  CheckRows(trace.Releases.All(), 7);
  return 0;
}
