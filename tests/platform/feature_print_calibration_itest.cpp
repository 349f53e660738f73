// gtest before the X headers, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "feature_print_calibration.h"

#include <algorithm>
#include <cmath>

#include "platform/x11/x11_capture_content.h"

namespace quillory {
namespace {

// The detector's thresholds assume these bands of the feature-print distance (its match at
// 0.32, immediate switch at 0.2, clearly-current bound 0.55, steady picture below 0.3). When a
// band fails, the descriptor changes, never the detector. bench/README.md has the figures.
TEST(FeaturePrintCalibration, CapturedCharactersKeepTheDetectorsBands) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "integration tests need the X display of scripts/test";
  X11CaptureContent content;
  const auto captures = testing::captureCalibrationSet(display, content);
  XCloseDisplay(display);
  const auto bands = testing::calibrationBands(captures);
  ASSERT_FALSE(bands.sameLook.empty());
  ASSERT_FALSE(bands.sameCharacter.empty());
  ASSERT_FALSE(bands.otherCharacter.empty());
  ASSERT_FALSE(bands.idleSteps.empty());

  EXPECT_LT(testing::quantile(bands.sameLook, 1.0), 0.05f);
  EXPECT_LE(testing::quantile(bands.sameCharacter, 0.95), 0.2f);
  EXPECT_LE(testing::quantile(bands.sameCharacter, 1.0), 0.32f);
  const bool allFar = std::all_of(bands.otherCharacter.begin(), bands.otherCharacter.end(),
                                  [](float d) { return d >= 0.55f; });  // false for a NaN
  EXPECT_TRUE(allFar) << "closest other character: "
                      << *std::min_element(bands.otherCharacter.begin(), bands.otherCharacter.end());
  EXPECT_LT(testing::quantile(bands.idleSteps, 1.0), 0.3f);
}

}  // namespace
}  // namespace quillory
