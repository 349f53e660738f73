#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/geometry/window_rect.h"

namespace quillory {

// Frame changes that the window system makes on its own and that must not be kept or stored:
// a zoom to a screen's size, and the jump in height of a Mini window crossing to another
// display.
namespace WindowFrameGuard {

enum class Rejection { greenZoom, displayCrossGrow };
// "green-zoom" or "display-cross-grow".
std::string_view label(Rejection rejection);

// A frame this close to a screen's visible frame on every value (8 included) is a zoom.
inline constexpr double zoomTolerance = 8;
// A Mini window that grows this much or more at once has crossed to another display.
inline constexpr double displayCrossGrowth = 200;

std::optional<Rejection> check(const std::optional<WindowRect>& remembered,
                               const std::vector<WindowRect>& visibleFrames, bool mini,
                               const WindowRect& proposed);
// The remembered size at the proposed left and top edges, inside the screen under the
// proposed top-left corner.
WindowRect revertedFrame(const WindowRect& remembered, const WindowRect& proposed,
                         const std::vector<WindowRect>& visibleFrames);
WindowRect frameAfterRejection(Rejection rejection, const WindowRect& remembered,
                               const WindowRect& proposed,
                               const std::vector<WindowRect>& visibleFrames);

}  // namespace WindowFrameGuard

namespace WindowFrameCommit {

// A frame change may be stored only while none of the four holds.
bool shouldSave(bool layoutLocked, bool applyingRestore, bool suppressingFrameStore,
                bool inFullScreen);

}  // namespace WindowFrameCommit

}  // namespace quillory
