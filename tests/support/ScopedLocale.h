#pragma once
// Pins the default locale for one test and restores the previous one, so
// texts written in the user's date and time format can be checked exactly.
#include <QLocale>

class TScopedLocale {
 public:
  explicit TScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
  ~TScopedLocale() { QLocale::setDefault(FPrevious); }
  TScopedLocale(const TScopedLocale&) = delete;
  TScopedLocale& operator=(const TScopedLocale&) = delete;

 private:
  QLocale FPrevious;
};
