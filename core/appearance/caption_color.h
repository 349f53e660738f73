#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// A caption colour; every channel lies in 0...1 (alpha 1 is opaque).
struct CaptionColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  CaptionColor() = default;
  // Each channel clamped to 0...1; a channel that is not a number becomes 0.
  CaptionColor(double red, double green, double blue, double alpha = 1);

  // "#RRGGBB", "RGB", "#RRGGBBAA", "rgba" and the like, white space and any "#" at either end
  // trimmed; none for anything else.
  static std::optional<CaptionColor> fromHex(std::string_view text);
  // "#RRGGBB", or "#RRGGBBAA" when the alpha byte is not 255; upper-case digits.
  std::string hexString() const;

  static const CaptionColor& defaultTavro();       // "#FF9EC7"
  static const CaptionColor& defaultUser();        // "#7FC8FF"
  static const CaptionColor& defaultBackground();  // "#142433"

  bool operator==(const CaptionColor&) const = default;
};

namespace CaptionTextColor {

const CaptionColor& color(bool isUser, const CaptionColor& tavro, const CaptionColor& user);

}  // namespace CaptionTextColor

}  // namespace quillory
