#pragma once

#include <string>
#include <string_view>

namespace quillory {

// How one audio level (an RMS value) shows on a meter: full at 0.1 and above, half at 0.05,
// in the accent colour only above 0.08.
struct LevelScale {
  static constexpr double fullLevel = 0.1;
  static constexpr double accentAbove = 0.08;

  // Part of the bar that is filled, 0...1. A level that is not a number (a silent or broken
  // buffer) shows as 0 rather than as a bar of undefined width.
  double fraction = 0;
  bool accent = false;
  // The bar's accessible value: the whole percentage, "50 percent".
  std::string percentText;

  static LevelScale of(float level);
  // "<title> audio level".
  static std::string accessibleLabel(std::string_view title);

  bool operator==(const LevelScale&) const = default;
};

}  // namespace quillory
