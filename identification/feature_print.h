#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "capture/audio/bitmap_image.h"

namespace quillory {

// A compact description of what a picture of the tavro app's window looks like, made so that
// the same character stays close whatever its pose, the window's size or the chat text, while
// another character lies far away. Deterministic: the same pixels always give the same print.
//
// The print is made of blocks (a coarse grey layout, colour histograms of the whole picture
// and of its regions, gradient orientations per cell), each normalized to unit length and
// weighted; distances are Euclidean, scaled so that the detector's thresholds keep their
// meaning (same look about 0, same character in another pose at most 0.2 mostly and 0.32 at
// worst, another character 0.55 or more). bench/README.md holds the calibration.
struct FeaturePrint {
  std::vector<float> values;

  bool operator==(const FeaturePrint&) const = default;
};

// One block of a print: where it lies in `values` and how much it weighs in a distance.
struct FeaturePrintBlock {
  std::string_view name;
  size_t offset = 0;
  size_t size = 0;
  float weight = 0;
};

namespace FeaturePrints {

// The blocks in their order in `values`; their sizes add up to the print's length.
std::span<const FeaturePrintBlock> blocks();

// Distances are the weighted Euclidean distance times this.
float distanceScale();

}  // namespace FeaturePrints

// The print of a picture, or none for an empty or malformed one.
std::optional<FeaturePrint> featurePrint(const BitmapImage& image);

// The distance from one print to another (symmetric, 0 for equal prints), or none when they do
// not have the same length or the result is not a finite number.
std::optional<float> printDistance(const FeaturePrint& from, const FeaturePrint& to);

}  // namespace quillory
