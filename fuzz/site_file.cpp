// Reads arbitrary bytes as the dialler's site phone book, writes the sites
// back and checks that reading the written file gives the same sites.
#include <cstdint>
#include <cstdlib>

#include "frame/SiteBook.h"

namespace {

bool Same(const Company_Data& a, const Company_Data& b) {
  return a.FLanModem == b.FLanModem && a.FName == b.FName && a.FPrefix == b.FPrefix && a.FNumber == b.FNumber &&
         a.FExtension == b.FExtension;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::vector<Company_Data> sites = ReadSiteText(text);
  std::vector<const Company_Data*> list;
  for (const Company_Data& site : sites) list.push_back(&site);
  const std::vector<Company_Data> again = ReadSiteText(SiteText(list));
  if (again.size() != sites.size()) std::abort();
  for (std::size_t i = 0; i < sites.size(); ++i)
    if (!Same(sites[i], again[i])) std::abort();
  return 0;
}
