#include "ui/meters/level_scale.h"

#include <algorithm>
#include <cmath>

namespace quillory {

LevelScale LevelScale::of(float level) {
  const double value = static_cast<double>(level);
  LevelScale scale;
  if (std::isnan(value)) {
    scale.percentText = "0 percent";
    return scale;
  }
  scale.fraction = std::clamp(value / fullLevel, 0.0, 1.0);
  scale.accent = value > accentAbove;
  // The fraction is cut, never rounded; the small allowance keeps a level stored as a float
  // (0.08 is 0.0799999982) from reading one percent less than it says.
  const double percent = std::floor(scale.fraction * 100 + 1e-3);
  scale.percentText = std::to_string(static_cast<int>(percent)) + " percent";
  return scale;
}

std::string LevelScale::accessibleLabel(std::string_view title) {
  return std::string(title) + " audio level";
}

}  // namespace quillory
