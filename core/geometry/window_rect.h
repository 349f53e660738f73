#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// A frame in global screen coordinates, as doubles (stored window frames, capture frames).
// Coordinates are the desktop's: y grows downward from the top-left, so the top edge is y.
struct WindowRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double right() const { return x + width; }
  double bottom() const { return y + height; }

  // "x,y,width,height", each the shortest decimal that reads back to the same double, always
  // with a fractional part ("120.0,80.5,760.0,680.0"). Log lines use the same form.
  std::string text() const;
  // The stored form back: pieces split at commas (empty ones dropped), trimmed of space
  // separators and tabs, pieces that are not numbers dropped; exactly four finite numbers must
  // remain, with width and height above 40.
  static std::optional<WindowRect> parse(std::string_view text);

  bool operator==(const WindowRect&) const = default;
};

}  // namespace quillory
