/*
 * Builds locale texts for times and date-times: the locale's long time format with its zone fields
 * removed, and a date-time as the short date, a blank, then that long time.
 */
#include "platform/DateTimeText.h"

#include <QLocale>

namespace plat {

QString LongTimeFormat() {
  // Drop every unquoted run of 't' (the zone fields) with the blanks before it.
  const QString format = QLocale().timeFormat(QLocale::LongFormat);
  QString out;
  bool quoted = false;
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    // A quote mark switches quoting on or off and is itself kept, so a 't' inside quotes stays as
    // literal text.
    if (c == QLatin1Char('\'')) quoted = !quoted;
    if (!quoted && c == QLatin1Char('t')) {
      while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
      while (i + 1 < format.size() && format[i + 1] == QLatin1Char('t')) ++i;
      continue;
    }
    out += c;
  }
  return out.trimmed();
}

QString LongTimeText(const QTime& when) { return QLocale().toString(when, LongTimeFormat()); }

QString DateTimeText(const QDateTime& when) {
  return QLocale().toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') + LongTimeText(when.time());
}

}  // namespace plat
