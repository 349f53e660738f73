/*
 * Pins down how a picture is reduced to a numeric print and how two prints are compared. Pictures
 * with one coloured square give controlled differences in position and colour, while hand-written
 * prints reach the failures that real pictures would hardly produce. Both steps return an
 * optional, so an unusable picture or distance shows up as an empty result.
 */
#include "identification/feature_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/identification/fake_image_codec.h"

namespace quillory {
namespace {

using testing::pictureWithSquare;

TEST(FeaturePrint, TheSamePixelsGiveTheSamePrint) {
  const BitmapImage picture = pictureWithSquare(333, 217, 0x304050, 0xF0A020, 40, 30, 90);
  const auto first = featurePrint(picture);
  // Printing a copy shows that the result depends on the pixels and not on the buffer that holds
  // them.
  const auto second = featurePrint(BitmapImage(picture));
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  EXPECT_EQ(printDistance(*first, *second), 0.0f);
}

TEST(FeaturePrint, DistanceIsSymmetricAndGrowsWithChange) {
  const auto base = *featurePrint(pictureWithSquare(320, 240, 0x304050, 0xF0A020, 40, 40, 80));
  // Only the square's x changes here, from 40 to 60, while the next picture changes both colours
  // as well and so must lie farther from the base.
  const auto moved = *featurePrint(pictureWithSquare(320, 240, 0x304050, 0xF0A020, 60, 40, 80));
  const auto other = *featurePrint(pictureWithSquare(320, 240, 0xE0E0E0, 0x2030A0, 150, 100, 80));
  EXPECT_EQ(printDistance(base, moved), printDistance(moved, base));
  EXPECT_GT(*printDistance(base, moved), 0.0f);
  EXPECT_LT(*printDistance(base, moved), *printDistance(base, other));
}

TEST(FeaturePrint, BlocksCoverThePrint) {
  size_t next = 0;
  for (const auto& block : FeaturePrints::blocks()) {
    SCOPED_TRACE(std::string(block.name));
    // Each block must start where the one before ended, so `next` finishes as the total length,
    // which the real print must match with no gap or overlap.
    EXPECT_EQ(block.offset, next);
    EXPECT_GT(block.size, 0u);
    next = block.offset + block.size;
  }
  EXPECT_EQ(featurePrint(pictureWithSquare(8, 8, 0, 0xFFFFFF, 2, 2, 3))->values.size(), next);
}

TEST(FeaturePrint, EmptyOrMalformedPicturesHaveNoPrint) {
  EXPECT_FALSE(featurePrint(BitmapImage{}));
  EXPECT_FALSE(featurePrint(BitmapImage{0, 10, {}}));
  // A 4 by 4 RGBA picture needs 64 bytes; this one has 63.
  EXPECT_FALSE(featurePrint(BitmapImage{4, 4, std::vector<uint8_t>(4 * 4 * 4 - 1)}));
  // Tiny pictures are fine: their pixels repeat.
  EXPECT_TRUE(featurePrint(BitmapImage{1, 1, {10, 20, 30, 255}}));
  EXPECT_TRUE(featurePrint(pictureWithSquare(3, 50, 0, 0xFFFFFF, 1, 10, 1)));
}

// What a window shows through a transparent pixel is nothing: black.
TEST(FeaturePrint, TransparentPixelsCountAsBlack) {
  BitmapImage clear = pictureWithSquare(64, 64, 0xFF0000, 0x00FF00, 10, 10, 20);
  // Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4. The colour
  // bytes stay as they were, so a print that ignored alpha would differ from black.
  for (size_t i = 3; i < clear.rgba.size(); i += 4) clear.rgba[i] = 0;
  EXPECT_EQ(featurePrint(clear), featurePrint(pictureWithSquare(64, 64, 0, 0, 0, 0, 0)));
}

TEST(FeaturePrint, DistancesThatAreNoNumberOrOfUnequalPrintsFail) {
  const FeaturePrint a{{0.5f, 0.5f}};
  EXPECT_FALSE(printDistance(a, FeaturePrint{{0.5f}}));
  // Equal lengths are not enough: two empty prints have no distance either.
  EXPECT_FALSE(printDistance(FeaturePrint{}, FeaturePrint{}));
  EXPECT_FALSE(printDistance(a, FeaturePrint{{std::nanf(""), 0.5f}}));
  EXPECT_FALSE(printDistance(a, FeaturePrint{{std::numeric_limits<float>::infinity(), 0.5f}}));
  EXPECT_FALSE(printDistance(a, FeaturePrint{{3e38f, -3e38f}}));  // overflows to infinity
  EXPECT_TRUE(printDistance(a, FeaturePrint{{0.25f, 0.5f}}));
}

}  // namespace
}  // namespace quillory
