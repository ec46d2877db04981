// Reads arbitrary bytes as the dialler's site phone book, writes the sites
// back and checks that reading the written file gives the same sites. A
// field that holds "<LAN MODEM>" (only a file edited by hand has one: the
// dialler refuses it) can form the marker with a separator, where the format
// cannot tell the two apart; such sites are only read.
#include <cstdint>
#include <cstdlib>

#include "frame/SiteBook.h"

namespace {

bool HoldsMarker(const Company_Data& s) {
  const QString marker = QString::fromLatin1(LanModemMarker).mid(1);
  return s.FName.contains(marker) || s.FPrefix.contains(marker) || s.FNumber.contains(marker) ||
         s.FExtension.contains(marker);
}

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
    if (!HoldsMarker(sites[i]) && !Same(sites[i], again[i])) std::abort();
  return 0;
}
