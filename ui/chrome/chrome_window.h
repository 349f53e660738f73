#pragma once

#include <optional>
#include <vector>

#include "core/geometry/window_frame_restore.h"
#include "core/geometry/window_rect.h"

namespace quillory {

// How the main window looks in its current mode.
struct ChromeStyle {
  bool mini = false;
  // Kept above other windows: exactly while Mini and "Keep on Top".
  bool floating = false;
  // Buttons, title and shadow shown (always in Full; in Mini while the pointer is over it).
  bool chromeShown = true;
  // The shown state changed, so it fades over 0.2 s rather than jumping.
  bool animated = false;

  bool operator==(const ChromeStyle&) const = default;
};

// The window that the chrome coordinator styles and whose frame it keeps. Frames are the
// window's own area in the desktop's y-down global coordinates (for the frameless Mini window
// that is all of it; a window manager's decorations are not counted).
class ChromeWindow {
 public:
  virtual ~ChromeWindow() = default;

  virtual WindowRect frame() const = 0;
  virtual void setFrame(const WindowRect& frame) = 0;
  virtual bool isFullScreen() const = 0;
  virtual void leaveFullScreen() = 0;
  virtual void applyStyle(const ChromeStyle& style) = 0;
  // The mode's size when nothing is remembered for it.
  virtual WindowRect idealFrame(bool mini) const = 0;

  // The screens in the desktop's order, and the visible frame of the main one.
  virtual std::vector<ScreenFrames> screens() const = 0;
  virtual std::optional<WindowRect> mainScreenVisibleFrame() const = 0;
};

}  // namespace quillory
