/*
 * Turns the site book's bytes into sites and back: ReadSiteText decodes Windows-1252, splits on
 * LF, drops a trailing CR and parses each line with ReadSiteLine, which cuts out the marker and
 * takes the fields with NextField; SiteLine joins the fields with "=" and appends the marker, and
 * SiteText encodes each line and ends it with CR LF.
 */
#include "frame/SiteBook.h"

#include <QStringList>

#include "platform/Encoding.h"

namespace {

// The text up to the next "=" (all the rest without one); pos moves past it.
QString NextField(const QString& line, qsizetype& pos) {
  // A field with no "=" after it leaves pos one past the end, so every later call returns empty:
  // for "A=B" the name is "A", the prefix "B", and the number and extension are empty.
  if (pos > line.size()) return {};
  const qsizetype eq = line.indexOf(QLatin1Char('='), pos);
  const qsizetype end = eq < 0 ? line.size() : eq;
  QString field = line.mid(pos, end - pos);
  pos = end + 1;
  return field;
}

}  // namespace

Company_Data ReadSiteLine(const QString& line) {
  Company_Data site;
  QString text = line;
  const QString marker = QString::fromLatin1(LanModemMarker);
  const qsizetype at = text.indexOf(marker);
  if (at >= 0) {
    site.FLanModem = true;
    text.remove(at, marker.size());
  }
  qsizetype pos = 0;
  site.FName = NextField(text, pos);
  site.FPrefix = NextField(text, pos);
  site.FNumber = NextField(text, pos);
  site.FExtension = pos <= text.size() ? text.mid(pos) : QString();
  return site;
}

std::vector<Company_Data> ReadSiteText(const QByteArray& text) {
  std::vector<Company_Data> sites;
  if (text.isEmpty()) return sites;
  QStringList lines = plat::FromCp1252(text).split(QLatin1Char('\n'));
  // Text ending in LF splits into a last empty piece, which is not a site.
  if (lines.last().isEmpty()) lines.removeLast();  // the end of the last line
  for (QString& line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    sites.push_back(ReadSiteLine(line));
  }
  return sites;
}

QString SiteLine(const Company_Data& site) {
  const QChar eq = QLatin1Char('=');
  QString line = site.FName + eq + site.FPrefix + eq + site.FNumber + eq + site.FExtension;
  if (site.FLanModem) line += QString::fromLatin1(LanModemMarker);
  return line;
}

QByteArray SiteText(const std::vector<const Company_Data*>& sites) {
  QByteArray text;
  for (const Company_Data* site : sites) text += plat::ToCp1252(SiteLine(*site)) + "\r\n";
  return text;
}

int CompareSiteNames(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive); }
