#pragma once
// The windows' pixel sizes are designed for the Windows 8-point dialog font
// at 96 pixels per inch. The application font is chosen so that its metrics
// match that font's: its average character is no wider than the design
// font's, and it grows with the screen's pixels per inch as the design font
// does (the windows' own large-font adjustment comes on top of it).
#include "platform/WidgetPart.h"

#include <QFont>

namespace plat {

// The design font's average character width (the 52 letters a-z A-Z) at 96
// pixels per inch, and its pixel size there.
constexpr double DesignAverageCharWidth = 5.6;
constexpr int DesignPixelSize = 11;

// The screen's logical pixels per inch, or the value a test set.
int ScreenPixelsPerInch();
// Overrides the screen's value (0: the screen's own again) and chooses the
// application font for it.
void SetScreenPixelsPerInch(int ppi);

// The font whose metrics match the design font at ppi pixels per inch.
QFont DesignFont(int ppi);
// Makes DesignFont(ScreenPixelsPerInch()) the application font.
void UseDesignFont();

// font at factor times its size, whether its size is set in pixels (as the
// design font's is) or in points.
QFont ScaledFont(QFont font, double factor);

}  // namespace plat
