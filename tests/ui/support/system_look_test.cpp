/*
 * Checks the contrast measure against known ratios, then uses that measure to judge the colours
 * that readable returns. A mistake in contrast would therefore weaken the second test as well,
 * which is why the first relies on fixed numbers.
 */
#include "ui/support/system_look.h"

#include <gtest/gtest.h>

#include <QColor>
#include <string>
#include <vector>

namespace quillory {
namespace {

TEST(SystemLookContrast, FollowsTheGuidelinesRatios) {
  struct Case {
    QColor first;
    QColor second;
    double ratio;
  };
  // The ratio is the same in either order and runs from 1 for equal colours to 21, from (1 + 0.05)
  // / (0 + 0.05). The two greys differ by one step and fall on either side of 4.5.
  const std::vector<Case> cases = {
      {Qt::black, Qt::white, 21.0},
      {Qt::white, Qt::black, 21.0},
      {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
      {QColor(0x76, 0x76, 0x76), Qt::white, 4.54},
      {QColor(0xe0, 0x7b, 0x10), QColor(0xef, 0xef, 0xef), 2.61},
      {QColor(0x12, 0x34, 0x56), QColor(0x12, 0x34, 0x56), 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first.name().toStdString() + " on " + c.second.name().toStdString());
    EXPECT_NEAR(SystemLook::contrast(c.first, c.second), c.ratio, 0.01);
  }
}

// A colour is moved only as far as reading needs: darker on a light background, lighter on a
// dark one, and not at all when it already reads.
TEST(SystemLookReadable, MovesAColourJustFarEnoughToRead) {
  struct Case {
    const char* name;
    QColor color;
    QColor against;
    bool darker;
  };
  const std::vector<Case> cases = {
      {"orange on light grey", QColor(0xe0, 0x7b, 0x10), QColor(0xef, 0xef, 0xef), true},
      {"green on light grey", QColor(0x2e, 0x9d, 0x4f), QColor(0xec, 0xec, 0xec), true},
      {"accent under white text", QColor(0x30, 0x8c, 0xc6), Qt::white, true},
      {"green on dark grey", QColor(0x2e, 0x9d, 0x4f), QColor(0x35, 0x35, 0x35), false},
      {"white on a light background", Qt::white, QColor(0xee, 0xee, 0xee), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes sure the case really needs a change; a pair that already reads would prove nothing.
    ASSERT_LT(SystemLook::contrast(c.color, c.against), SystemLook::readableContrast);
    const QColor moved = SystemLook::readable(c.color, c.against);
    EXPECT_GE(SystemLook::contrast(moved, c.against), SystemLook::readableContrast);
    // Just past the line, not pushed further.
    EXPECT_LT(SystemLook::contrast(moved, c.against), SystemLook::readableContrast + 0.15);
    // White starts out lighter than its light background, yet has to end up darker: there is no
    // room above it, so it must pass the background's own shade.
    if (c.darker) {
      EXPECT_LT(moved.lightness(), c.color.lightness());
    } else {
      EXPECT_GT(moved.lightness(), c.color.lightness());
    }
  }
  // About 16 to 1 on white, well past the line, so the colour comes back unchanged.
  const QColor dark(0x20, 0x20, 0x20);
  EXPECT_EQ(SystemLook::readable(dark, Qt::white), dark);
}

}  // namespace
}  // namespace quillory
