/*
 * Chooses the application font so that its metrics match the design font scaled by the screen's
 * pixels per inch. DesignFont tries the preferred families in order, takes the first one
 * installed, and lowers its pixel size until its average letter is narrow enough. UseDesignFont
 * installs the result. SetScreenPixelsPerInch changes the override that ScreenPixelsPerInch reads
 * and then reapplies the font.
 */
#include "platform/DesignFont.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QScreen>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace plat {
namespace {

// 0 means no override, so ScreenPixelsPerInch asks the primary screen.
int gPpiOverride = 0;

const QString& AverageSample() {
  static const QString sample = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
  return sample;
}

double AverageCharWidth(const QFont& font) {
  // Averages over the 52 letters. At 96 ppi a face whose sample is 291.2 px wide averages 5.6 px
  // and just meets DesignAverageCharWidth.
  return QFontMetricsF(font).horizontalAdvance(AverageSample()) / AverageSample().size();
}

// Families in order of preference: narrow sans-serif faces come closest to
// the design font; the platform's own sans-serif face is the last resort.
QStringList Families() {
  return {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Liberation Sans Narrow"),
          QStringLiteral("Nimbus Sans Narrow"), QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans"),
          QStringLiteral("DejaVu Sans")};
}

bool Installed(const QFont& font) {
  // QFontInfo reports the face actually matched. A family that is not installed gets a substitute
  // under another name, so this comparison fails for it.
  return QFontInfo(font).family().compare(font.family(), Qt::CaseInsensitive) == 0;
}

// The largest pixel size, up to the design size, whose average character is
// no wider than the design font's.
QFont Fitted(QFont font, double scale) {
  // At 120 ppi the scale is 1.25, so most = lround(13.75) = 14 and widest = 7.0. The loop tries 14
  // down to 8 and returns the first size whose average is at most 7.0.
  const int most = static_cast<int>(std::lround(DesignPixelSize * scale));
  const double widest = DesignAverageCharWidth * scale;
  for (int px = most; px > most / 2; --px) {
    font.setPixelSize(px);
    if (AverageCharWidth(font) <= widest) return font;
  }
  // No size above half fits. The smallest size tried (8 when most is 14) is returned anyway, so
  // the font never drops to half the design size.
  font.setPixelSize(most / 2 + 1);
  return font;
}

}  // namespace

int ScreenPixelsPerInch() {
  if (gPpiOverride > 0) return gPpiOverride;
  const QScreen* screen = QGuiApplication::primaryScreen();
  // With no screen, 96 is assumed.
  return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInch())) : 96;
}

void SetScreenPixelsPerInch(int ppi) {
  // Zero or a negative value clears the override.
  gPpiOverride = ppi > 0 ? ppi : 0;
  UseDesignFont();
}

QFont DesignFont(int ppi) {
  const double scale = (ppi > 0 ? ppi : 96) / 96.0;
  for (const QString& family : Families()) {
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    if (Installed(font)) return Fitted(font, scale);
  }
  QFont font = QApplication::font();
  font.setStyleHint(QFont::SansSerif);
  return Fitted(font, scale);
}

void UseDesignFont() {
  // Under a core application without widgets there is no application font to set, so nothing
  // changes.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  QApplication::setFont(DesignFont(ScreenPixelsPerInch()));
}

QFont ScaledFont(QFont font, double factor) {
  // pixelSize() is positive only for a font sized in pixels. Pixel sizes are rounded and kept at
  // least 1; point sizes scale unrounded; a font with neither size set is returned unchanged.
  if (font.pixelSize() > 0)
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * factor))));
  else if (font.pointSizeF() > 0)
    font.setPointSizeF(font.pointSizeF() * factor);
  return font;
}

}  // namespace plat
