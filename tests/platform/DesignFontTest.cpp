// Scaling a font keeps the unit its size is set in.
#include <gtest/gtest.h>

#include "platform/DesignFont.h"

namespace {

TEST(DesignFont, ScaledFontScalesPixelAndPointSizes) {
  QFont pixels;
  pixels.setPixelSize(11);
  EXPECT_EQ(plat::ScaledFont(pixels, 1.4).pixelSize(), 15);
  EXPECT_EQ(plat::ScaledFont(pixels, 0.01).pixelSize(), 1);
  QFont points;
  points.setPointSizeF(8.0);
  EXPECT_DOUBLE_EQ(plat::ScaledFont(points, 1.5).pointSizeF(), 12.0);
  EXPECT_EQ(plat::ScaledFont(points, 1.5).pixelSize(), -1);
}

}  // namespace
