/*
 * Folds one task end into the running count of fast ends; a slow or NaN age restarts it.
 */
#include "core/control/clash_detector.h"

#include <cmath>

namespace quillory::ClashDetector {

Outcome step(int consecutiveFast, double elapsed, float level) {
  if (std::isnan(elapsed) || elapsed >= fastTaskAge) return Outcome{0, false};
  const int count = consecutiveFast + 1;
  return Outcome{count, level > levelFloor || count >= 2};
}

}  // namespace quillory::ClashDetector
