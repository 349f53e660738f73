// gtest before the X headers, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "feature_print_calibration.h"

#include <algorithm>
#include <cmath>

#include "identification/tavro_detector.h"
#include "platform/x11/x11_capture_content.h"

namespace quillory {
namespace {

// The detector's thresholds assume these bands of the feature-print distance. When a band
// fails, the descriptor changes, never the detector. bench/README.md has the figures.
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

  // A NaN is the largest value for quantile and fails every comparison below.
  EXPECT_LT(testing::quantile(bands.sameLook, 1.0), 0.05f);
  // Mostly an immediate switch, at worst still a match.
  EXPECT_LE(testing::quantile(bands.sameCharacter, 0.95), TavroDetector::instantMatchThreshold);
  EXPECT_LE(testing::quantile(bands.sameCharacter, 1.0), TavroDetector::matchThreshold);
  // Never close enough to hold as the current profile.
  const bool allFar = std::all_of(
      bands.otherCharacter.begin(), bands.otherCharacter.end(),
      [](float d) { return d >= TavroDetector::clearlyCurrentThreshold; });
  EXPECT_TRUE(allFar) << "closest other character: "
                      << *std::min_element(bands.otherCharacter.begin(), bands.otherCharacter.end());
  // An idle character is a steady picture.
  EXPECT_LT(testing::quantile(bands.idleSteps, 1.0), TavroDetector::stableFrameThreshold);
}

}  // namespace
}  // namespace quillory
