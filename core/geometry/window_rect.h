#pragma once

namespace quillory {

// A frame in global screen coordinates, as doubles (stored window frames, capture frames).
struct WindowRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  bool operator==(const WindowRect&) const = default;
};

}  // namespace quillory
