/*
 * Tests rectangles for overlap and for holding a point, widening to 64 bits before each edge is
 * added up.
 */
#include "core/geometry/screen_rect.h"

#include <algorithm>

namespace quillory {

int64_t ScreenRect::intersectionArea(const ScreenRect& other) const {
  // 64-bit sums: far-off coordinates must not overflow into a false overlap.
  const int64_t overlapWidth =
      std::min<int64_t>(int64_t{x} + width, int64_t{other.x} + other.width) -
      std::max<int64_t>(x, other.x);
  const int64_t overlapHeight =
      std::min<int64_t>(int64_t{y} + height, int64_t{other.y} + other.height) -
      std::max<int64_t>(y, other.y);
  // Tested before multiplying, since gaps on both axes, say -10 and -20, would give an area of
  // 200.
  if (overlapWidth <= 0 || overlapHeight <= 0) return 0;
  return overlapWidth * overlapHeight;
}

bool ScreenRect::contains(int px, int py) const {
  return x <= px && int64_t{px} < int64_t{x} + width && y <= py &&
         int64_t{py} < int64_t{y} + height;
}

}  // namespace quillory
