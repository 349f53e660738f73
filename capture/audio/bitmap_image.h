#pragma once

#include <cstdint>
#include <vector>

namespace quillory {

// A picture as 8-bit RGBA pixels, row by row from the top, no padding between rows.
struct BitmapImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes

  bool isEmpty() const { return width <= 0 || height <= 0; }
  bool operator==(const BitmapImage&) const = default;
};

}  // namespace quillory
