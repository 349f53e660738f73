#pragma once

#include <cstdint>

namespace quillory {

// A rectangle in whole global screen coordinates, the same space for windows and displays.
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  // The overlap's area; 0 when the two do not overlap (touching edges do not count).
  int64_t intersectionArea(const ScreenRect& other) const;
  // The right and bottom edges lie outside.
  bool contains(int px, int py) const;

  bool operator==(const ScreenRect&) const = default;
};

}  // namespace quillory
