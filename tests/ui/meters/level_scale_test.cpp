/*
 * Checks how a raw audio level becomes a bar fraction, an accent flag and a spoken percentage,
 * including values outside the normal range.
 */
#include "ui/meters/level_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillory {
namespace {

TEST(LevelScale, FullAtATenthAccentAboveEightHundredths) {
  struct Case {
    const char* name;
    float level;
    double fraction;
    bool accent;
    const char* percent;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // The fraction is the level times ten, held between 0 and 1. The percentage is cut: 0.0129 gives
  // 12.9, shown as 12. The accent starts above 0.08, not at it. Infinity counts as full, but not a
  // number counts as silence.
  const std::vector<Case> cases = {
      {"silence", 0, 0, false, "0 percent"},
      {"half", 0.05f, 0.5, false, "50 percent"},
      {"at the accent threshold", 0.08f, 0.8, false, "80 percent"},
      {"just above it", 0.081f, 0.81, true, "81 percent"},
      {"full", 0.1f, 1, true, "100 percent"},
      {"above full", 0.4f, 1, true, "100 percent"},
      {"cut, not rounded", 0.0129f, 0.129, false, "12 percent"},
      {"negative", -0.2f, 0, false, "0 percent"},
      {"not a number", std::nanf(""), 0, false, "0 percent"},
      {"infinite", inf, 1, true, "100 percent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LevelScale scale = LevelScale::of(c.level);
    // Float levels such as 0.05f are not exact as doubles, hence the tolerance.
    EXPECT_NEAR(scale.fraction, c.fraction, 1e-6);
    EXPECT_EQ(scale.accent, c.accent);
    EXPECT_EQ(scale.percentText, c.percent);
  }
  EXPECT_EQ(LevelScale::accessibleLabel("Me"), "Me audio level");
}

}  // namespace
}  // namespace quillory
