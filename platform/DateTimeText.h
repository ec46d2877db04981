#pragma once
// Dates and times as the user's locale writes them: the short date and the
// long time (without a time-zone name, which the program never shows).
// QLocale::setDefault decides the locale, so tests can pin it.
#include <QDateTime>
#include <QString>
#include <QTime>

namespace plat {

// The locale's short date, a blank and its long time.
QString DateTimeText(const QDateTime& when);
// The locale's long time.
QString LongTimeText(const QTime& when);
// The locale's long time format with its time-zone fields removed.
QString LongTimeFormat();

}  // namespace plat
