#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// A window frame as stored in the settings: the four numbers joined by commas.
struct WindowRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  std::string text() const;
  // Exactly four finite numbers separated by commas; anything else gives none.
  static std::optional<WindowRect> fromText(std::string_view text);

  bool operator==(const WindowRect&) const = default;
};

}  // namespace quillory
