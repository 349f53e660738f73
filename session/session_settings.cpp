/*
 * Forces an optional font size into 11...28.
 */
#include "session/session_settings.h"

#include <algorithm>
#include <cmath>

namespace quillory {

double SessionSettings::clampedFontSize(std::optional<double> size) {
  // NaN would pass through max and min unchanged.
  if (!size || std::isnan(*size)) return minimumFontSize;
  return std::min(std::max(*size, minimumFontSize), maximumFontSize);
}

}  // namespace quillory
