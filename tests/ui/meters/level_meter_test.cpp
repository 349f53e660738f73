/*
 * Draws a real level meter and reads pixels back from its bar, so that fill and colour are checked
 * as they appear on screen.
 */
#include "ui/meters/level_meter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "tests/ui/ui_test_support.h"
#include "ui/support/system_look.h"

namespace quillory {
namespace {

// The bar as drawn: the colour a quarter of the way in and three quarters of the way in.
struct Drawn {
  QColor quarter;
  QColor threeQuarters;
};

Drawn drawn(LevelMeter& meter) {
  const QImage image = meter.bar()->grab().toImage();
  // Sampled on the middle row. In an image 120 pixels wide the points are x = 30 and x = 90.
  const int y = image.height() / 2;
  return {image.pixelColor(image.width() / 4, y), image.pixelColor(image.width() * 3 / 4, y)};
}

TEST(LevelMeter, FillsFromTheLeftByTheLevel) {
  uiApplication();
  LevelMeter meter("Tavro");
  meter.resize(120, meter.sizeHint().height());
  meter.show();
  EXPECT_EQ(meter.bar()->height(), 8);

  meter.setLevel(0);
  // The empty bar gives the reference colours for the later comparisons.
  const Drawn empty = drawn(meter);
  EXPECT_EQ(empty.quarter, empty.threeQuarters);
  EXPECT_EQ(meter.bar()->accessibleDescription(), "0 percent");

  // Full scale is 0.1, so 0.05 ends the fill between the two sample points.
  meter.setLevel(0.05f);
  const Drawn half = drawn(meter);
  EXPECT_NE(half.quarter, half.threeQuarters) << "filled to the middle";
  EXPECT_EQ(half.threeQuarters, empty.threeQuarters);

  meter.setLevel(0.4f);
  const Drawn full = drawn(meter);
  EXPECT_EQ(full.quarter, full.threeQuarters);
  EXPECT_NE(full.quarter, half.quarter) << "the accent colour above 0.08";
  EXPECT_EQ(meter.bar()->accessibleDescription(), "100 percent");

  // This follows a full bar, so a meter that merely ignored the bad value would still look full
  // and fail.
  meter.setLevel(std::nanf(""));
  const Drawn broken = drawn(meter);
  EXPECT_EQ(broken.quarter, empty.quarter);
  EXPECT_EQ(broken.threeQuarters, empty.threeQuarters);
  EXPECT_EQ(meter.bar()->accessibleName(), "Tavro audio level");
}

}  // namespace
}  // namespace quillory
