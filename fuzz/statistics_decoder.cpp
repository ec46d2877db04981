// libFuzzer target: arbitrary bytes as the statistics stream that the link
// hands over (DLE doubling removed), through the Call Statistic grid's
// decoder and its text export. The decoder reads only the given bytes (ASan
// sees a read past them: the input is copied into a buffer of exactly its
// size), keeps more rows than fixed rows and no row wider than its columns.
#include <cstdint>
#include <vector>

#include "device/formats/StatisticsGrid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::vector<std::uint8_t> stream(data, data + size);
  const auto grid = stats::DecodeStatistics(stream.data(), static_cast<int>(stream.size()));
  if (!grid) return 0;
  if (grid->RowCount() <= grid->FixedRows()) __builtin_trap();
  for (const QStringList& r : grid->Rows())
    if (r.size() != grid->ColCount()) __builtin_trap();
  const QStringList lines = stats::StatGridLines(grid->Rows(), grid->ColCount());
  if (lines.size() != grid->RowCount()) __builtin_trap();
  return 0;
}
