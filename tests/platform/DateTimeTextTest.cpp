/*
 * Checks that the date-time and long-time texts follow whichever locale is pinned for each case,
 * and that the long-time format has no zone field. Plain swaps the narrow no-break space for a
 * normal space, so one expected string fits both older and newer locale data.
 */
#include <gtest/gtest.h>

#include "platform/DateTimeText.h"
#include "tests/support/ScopedLocale.h"

namespace {

// Newer locale data puts a narrow no-break space before AM/PM.
QString Plain(QString text) { return text.replace(QChar(0x202F), QLatin1Char(' ')); }

struct LocaleCase {
  const char* locale;
  const char* dateTime;  // 4 March 2026, 13:05:09
  const char* time;      // 08:07:06
};

TEST(DateTimeText, FollowsTheLocaleWithoutAZoneName) {
  const LocaleCase cases[] = {
      {"de_DE", "04.03.26 13:05:09", "08:07:06"},
      {"en_GB", "04/03/2026 13:05:09", "08:07:06"},
      {"en_US", "3/4/26 1:05:09 PM", "8:07:06 AM"},
  };
  // 13:05:09 sets a two-digit minute and second and an afternoon hour; 08:07:06 sets single-digit
  // values, so leading zeros and the AM/PM shift show up per locale.
  const QDateTime when(QDate(2026, 3, 4), QTime(13, 5, 9));
  for (const auto& c : cases) {
    const TScopedLocale pinned{QLocale(QString::fromLatin1(c.locale))};
    EXPECT_EQ(Plain(plat::DateTimeText(when)), QString::fromUtf8(c.dateTime)) << c.locale;
    EXPECT_EQ(Plain(plat::LongTimeText(QTime(8, 7, 6))), QString::fromUtf8(c.time)) << c.locale;
    // In a Qt format string 't' is the time-zone field, so its absence means no zone name is
    // appended.
    EXPECT_FALSE(plat::LongTimeFormat().contains(QLatin1Char('t'))) << c.locale;
  }
}

}  // namespace
