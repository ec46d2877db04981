#pragma once
// The dialler's site phone book "system\Ph_book.Dat": one site per line,
// fields separated by "=", lines ended CR LF, Windows-1252.
//   telephone modem: name=prefix=number=extension
//   LAN modem:       name=upper port=address=lower port=<LAN MODEM>
// The marker "=<LAN MODEM>" anywhere in a line makes it a LAN-modem site.
#include <QByteArray>
#include <QString>
#include <vector>

// One site, carried by its line of the dialler's site list.
class Company_Data {
 public:
  bool FLanModem = false;
  QString FName;
  QString FPrefix;     // PBX prefix; LAN modem: the upper port
  QString FNumber;     // phone number; LAN modem: the address
  QString FExtension;  // extension; LAN modem: the lower port
};

inline constexpr const char* LanModemMarker = "=<LAN MODEM>";

// A line (without its line end) as a site: the first marker removed, then
// the name and the next two fields each up to the next "=", the fourth field
// the rest. Missing separators leave the later fields empty.
Company_Data ReadSiteLine(const QString& line);
// The file's text as sites in file order; every line counts, an empty one
// too; a last line without CR LF is read like the others.
std::vector<Company_Data> ReadSiteText(const QByteArray& text);
// The site's line without its line end.
QString SiteLine(const Company_Data& site);
// The sites as the file's text, each line ended CR LF.
QByteArray SiteText(const std::vector<const Company_Data*>& sites);

// The order of the site list: names compared character by character
// without regard to case (negative: a before b).
int CompareSiteNames(const QString& a, const QString& b);
