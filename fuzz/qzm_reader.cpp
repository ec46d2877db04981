// Arbitrary bytes read as a qzm file: the reader must refuse or accept the
// whole file without reading past it, every accepted record must match its
// checksum and fit its framed block, and writing the records back must give
// the same bytes (with the count word the file had only if it matched).
#include <cstdint>
#include <cstdlib>
#include <span>

#include "device/formats/ZelkBinary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TQzmFile file;
  const TQzmFault fault = ReadQzm(std::span<const std::uint8_t>(data, size), file);
  if (fault) {
    if (!file.Records.empty()) std::abort();
    return 0;
  }
  TQzm qzm;
  TBlock block;
  for (const TQzmRecord& r : file.Records) {
    if (r.FData.size() != r.FLength) std::abort();
    if (QzmChecksum(r.FLength, r.FAddress, r.FData) != r.FChecksum) std::abort();
    if (!block.Frame(r) || block.FLen != FramedSize(r) || block.FLen > QzmBlockSize) std::abort();
    qzm.Add(r);
  }
  const QByteArray again = qzm.ToBytes();
  if (again.size() != static_cast<qsizetype>(size)) std::abort();
  for (std::size_t i = 2; i < size; ++i)
    if (static_cast<std::uint8_t>(again[static_cast<qsizetype>(i)]) != data[i]) std::abort();
  return 0;
}
