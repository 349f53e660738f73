#pragma once

#include <cstdint>
#include <string>

#include "core/geometry/screen_rect.h"

namespace quillory {

// One window of an application, as the display choice and the window snapshot see it.
struct ListedWindow {
  uint32_t id = 0;
  int layer = 0;  // the window's level
  bool onScreen = false;
  int width = 0;
  int height = 0;
  std::string title;  // empty when the window has none
  int x = 0;          // the frame's origin
  int y = 0;

  // max(width, 0) x max(height, 0).
  int64_t area() const;
  ScreenRect frame() const { return ScreenRect{x, y, width, height}; }
  // Nothing but white space and line breaks.
  bool hasBlankTitle() const;

  bool operator==(const ListedWindow&) const = default;
};

struct ListedDisplay {
  uint32_t id = 0;
  ScreenRect bounds;

  bool operator==(const ListedDisplay&) const = default;
};

}  // namespace quillory
