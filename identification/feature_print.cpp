#include "identification/feature_print.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace quillory {

namespace {

// The picture is first averaged down to grid x grid cells: every later step works on those, so
// the window's size hardly matters and a print costs one pass over the pixels.
constexpr int grid = 32;

constexpr int layoutSide = 8;  // the grey layout, grid / 4 a side
constexpr int globalLevels = 5;  // colour levels per channel of the whole-picture histogram
constexpr int regionSide = 3;    // regions a side of the regional histograms
constexpr int regionLevels = 3;
constexpr int gradientCellSide = 4;  // gradient cells a side
constexpr int orientations = 8;      // unsigned, over half a turn

constexpr size_t layoutSize = layoutSide * layoutSide;
constexpr size_t globalSize = globalLevels * globalLevels * globalLevels;
constexpr size_t regionalSize =
    regionSide * regionSide * regionLevels * regionLevels * regionLevels;
constexpr size_t gradientSize = gradientCellSide * gradientCellSide * orientations;

// What a character is, across its poses, lies mostly in its colours: the weights favour the
// whole-picture histogram, and the blocks that follow where things are get little say, since
// a pose change moves everything (bench/README.md has the figures behind each weight).
constexpr std::array<FeaturePrintBlock, 4> layoutOfBlocks = {{
    {"layout", 0, layoutSize, 0.05f},
    {"colour", layoutSize, globalSize, 1.0f},
    {"regional colour", layoutSize + globalSize, regionalSize, 0.15f},
    {"gradients", layoutSize + globalSize + regionalSize, gradientSize, 0.1f},
}};
constexpr size_t printSize = layoutSize + globalSize + regionalSize + gradientSize;
// Puts the calibration's bands where the detector's thresholds expect them.
constexpr float scale = 1.3f;

// No colour counts for more than this share of the whole picture, so the large flat areas
// (walls, bars, the chat strip), whose share swings with every pose and window size, weigh no
// more than the character's own colours.
constexpr float colourShareCap = 0.015f;
constexpr float regionalShareCap = 0.1f;
// Cells count less away from the middle, where the character usually stands: a corner cell
// weighs 1 - centreWeighting of a middle one.
constexpr float centreWeighting = 0.9f;

struct Rgb {
  float r = 0, g = 0, b = 0;
};

// Source pixels [begin, end) of each cell along one axis; a small picture repeats pixels.
std::array<std::pair<int, int>, grid> cellRanges(int length) {
  std::array<std::pair<int, int>, grid> ranges{};
  for (int c = 0; c < grid; ++c) {
    const int begin = int(int64_t{c} * length / grid);
    const int end = std::max(begin + 1, int(int64_t{c + 1} * length / grid));
    ranges[size_t(c)] = {begin, std::min(end, length)};
  }
  return ranges;
}

// Cell colours in 0...1, transparent pixels drawn over black. Integer sums keep the result
// exact whatever the picture's size.
std::array<Rgb, grid * grid> cells(const BitmapImage& image) {
  const auto columns = cellRanges(image.width);
  const auto rows = cellRanges(image.height);
  std::array<Rgb, grid * grid> out{};
  const size_t stride = size_t(image.width) * 4;
  for (int cy = 0; cy < grid; ++cy) {
    const auto [y0, y1] = rows[size_t(cy)];
    for (int cx = 0; cx < grid; ++cx) {
      const auto [x0, x1] = columns[size_t(cx)];
      uint64_t sums[3] = {0, 0, 0};
      for (int y = y0; y < y1; ++y) {
        const uint8_t* pixel = &image.rgba[size_t(y) * stride + size_t(x0) * 4];
        for (int x = x0; x < x1; ++x, pixel += 4) {
          for (int c = 0; c < 3; ++c) sums[c] += uint64_t{pixel[c]} * pixel[3];
        }
      }
      const double count = double(y1 - y0) * double(x1 - x0) * 255.0 * 255.0;
      out[size_t(cy * grid + cx)] = Rgb{float(double(sums[0]) / count),
                                        float(double(sums[1]) / count),
                                        float(double(sums[2]) / count)};
    }
  }
  return out;
}

float luminance(const Rgb& c) {
  return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

void normalize(std::span<float> values) {
  double sum = 0;
  for (float v : values) sum += double(v) * v;
  if (sum <= 1e-12) {
    std::fill(values.begin(), values.end(), 0.0f);
    return;
  }
  const float inverse = float(1.0 / std::sqrt(sum));
  for (float& v : values) v *= inverse;
}

// Adds `amount` to the histogram of levels^3 bins, shared between the eight bins around the
// colour, so that a colour near a bin edge does not jump from one bin to the next.
void addSoft(std::span<float> histogram, int levels, const Rgb& colour, float amount) {
  int low[3];
  float high[3];
  const float channels[3] = {colour.r, colour.g, colour.b};
  for (int c = 0; c < 3; ++c) {
    const float position = std::clamp(channels[c], 0.0f, 1.0f) * float(levels - 1);
    low[c] = std::min(int(position), levels - 2);
    high[c] = position - float(low[c]);
  }
  for (int corner = 0; corner < 8; ++corner) {
    float weight = amount;
    int index = 0;
    for (int c = 0; c < 3; ++c) {
      const bool up = (corner >> c) & 1;
      weight *= up ? high[c] : 1.0f - high[c];
      index = index * levels + low[c] + (up ? 1 : 0);
    }
    histogram[size_t(index)] += weight;
  }
}

// Histograms compare best as square roots of their shares (the Hellinger distance); shares
// above the cap are cut to it first, then the whole is brought back to unit length.
void rootShares(std::span<float> histogram, float cap) {
  double sum = 0;
  for (float v : histogram) sum += v;
  if (sum <= 0) return;
  for (float& v : histogram) v = float(std::sqrt(std::min(double(v) / sum, double(cap))));
  normalize(histogram);
}

void layoutBlock(const std::array<Rgb, grid * grid>& colours, std::span<float> out) {
  constexpr int step = grid / layoutSide;
  for (int y = 0; y < layoutSide; ++y) {
    for (int x = 0; x < layoutSide; ++x) {
      float sum = 0;
      for (int dy = 0; dy < step; ++dy) {
        for (int dx = 0; dx < step; ++dx) {
          sum += luminance(colours[size_t((y * step + dy) * grid + x * step + dx)]);
        }
      }
      out[size_t(y * layoutSide + x)] = sum / float(step * step);
    }
  }
  float mean = 0;
  for (float v : out) mean += v;
  mean /= float(out.size());
  for (float& v : out) v -= mean;
  normalize(out);
}

void globalColourBlock(const std::array<Rgb, grid * grid>& colours, std::span<float> out) {
  for (int y = 0; y < grid; ++y) {
    for (int x = 0; x < grid; ++x) {
      const float dx = (float(x) + 0.5f) / float(grid) * 2 - 1;
      const float dy = (float(y) + 0.5f) / float(grid) * 2 - 1;
      const float weight = 1.0f - centreWeighting * (dx * dx + dy * dy) / 2;
      addSoft(out, globalLevels, colours[size_t(y * grid + x)], weight);
    }
  }
  rootShares(out, colourShareCap);
}

void regionalColourBlock(const std::array<Rgb, grid * grid>& colours, std::span<float> out) {
  constexpr size_t binsPerRegion = regionLevels * regionLevels * regionLevels;
  for (int y = 0; y < grid; ++y) {
    for (int x = 0; x < grid; ++x) {
      const int region = (y * regionSide / grid) * regionSide + x * regionSide / grid;
      addSoft(out.subspan(size_t(region) * binsPerRegion, binsPerRegion), regionLevels,
              colours[size_t(y * grid + x)], 1.0f);
    }
  }
  const float share = float(1.0 / std::sqrt(double(regionSide * regionSide)));
  for (int region = 0; region < regionSide * regionSide; ++region) {
    auto histogram = out.subspan(size_t(region) * binsPerRegion, binsPerRegion);
    rootShares(histogram, regionalShareCap);
    for (float& v : histogram) v *= share;
  }
}

void gradientBlock(const std::array<Rgb, grid * grid>& colours, std::span<float> out) {
  std::array<float, grid * grid> grey{};
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = luminance(colours[i]);
  const auto at = [&](int x, int y) {
    return grey[size_t(std::clamp(y, 0, grid - 1) * grid + std::clamp(x, 0, grid - 1))];
  };
  constexpr int cellPixels = grid / gradientCellSide;
  for (int y = 0; y < grid; ++y) {
    for (int x = 0; x < grid; ++x) {
      const float gx = at(x + 1, y) - at(x - 1, y);
      const float gy = at(x, y + 1) - at(x, y - 1);
      const float magnitude = std::sqrt(gx * gx + gy * gy);
      if (magnitude <= 0) continue;
      float angle = std::atan2(gy, gx);
      if (angle < 0) angle += std::numbers::pi_v<float>;
      const float position = angle / std::numbers::pi_v<float> * float(orientations);
      const int low = int(position) % orientations;
      const int high = (low + 1) % orientations;
      const float t = position - std::floor(position);
      const size_t cell = size_t((y / cellPixels) * gradientCellSide + x / cellPixels);
      out[cell * orientations + size_t(low)] += magnitude * (1.0f - t);
      out[cell * orientations + size_t(high)] += magnitude * t;
    }
  }
  // Each cell on its own, so a busy cell does not drown the others; the small floor keeps a
  // nearly flat cell from being blown up into a strong one.
  constexpr float floor = 0.25f;
  const float share = float(1.0 / gradientCellSide);
  for (size_t cell = 0; cell < size_t(gradientCellSide * gradientCellSide); ++cell) {
    auto histogram = out.subspan(cell * orientations, orientations);
    double sum = double(floor) * floor;
    for (float v : histogram) sum += double(v) * v;
    const float inverse = float(1.0 / std::sqrt(sum)) * share;
    for (float& v : histogram) v *= inverse;
  }
}

}  // namespace

namespace FeaturePrints {

std::span<const FeaturePrintBlock> blocks() {
  return layoutOfBlocks;
}

float distanceScale() {
  return scale;
}

}  // namespace FeaturePrints

std::optional<FeaturePrint> featurePrint(const BitmapImage& image) {
  if (image.isEmpty() || image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) {
    return std::nullopt;
  }
  const auto colours = cells(image);
  FeaturePrint print;
  print.values.assign(printSize, 0.0f);
  std::span<float> values(print.values);
  using Fill = void (*)(const std::array<Rgb, grid * grid>&, std::span<float>);
  constexpr std::array<Fill, 4> fills = {layoutBlock, globalColourBlock, regionalColourBlock,
                                         gradientBlock};
  for (size_t i = 0; i < layoutOfBlocks.size(); ++i) {
    const auto& block = layoutOfBlocks[i];
    auto part = values.subspan(block.offset, block.size);
    fills[i](colours, part);
    for (float& v : part) v *= block.weight;
  }
  return print;
}

std::optional<float> printDistance(const FeaturePrint& from, const FeaturePrint& to) {
  if (from.values.size() != to.values.size() || from.values.empty()) return std::nullopt;
  double sum = 0;
  for (size_t i = 0; i < from.values.size(); ++i) {
    const double d = double(from.values[i]) - double(to.values[i]);
    sum += d * d;
  }
  const double distance = std::sqrt(sum) * double(scale);
  // Also what a float cannot hold: converting it would be undefined.
  if (!(distance <= double(std::numeric_limits<float>::max()))) return std::nullopt;
  return float(distance);
}

}  // namespace quillory
