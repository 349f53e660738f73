/*
 * Judges a proposed window frame and works out which frame to use if it is refused. check returns
 * the reason for a refusal, or nothing, and frameAfterRejection turns that reason into a frame:
 * the remembered one unchanged, or the result of revertedFrame, which joins the remembered size to
 * the proposed position and fits both to a screen. Here y grows downwards, so the top edge has the
 * smaller y. shouldSave is a separate test that passes only when all four flags are off.
 */
#include "core/geometry/window_frame_guard.h"

#include <algorithm>
#include <cmath>

namespace quillory {

namespace WindowFrameGuard {

namespace {

bool containsWithEdges(const WindowRect& screen, double x, double y) {
  return screen.x <= x && x <= screen.right() && screen.y <= y && y <= screen.bottom();
}

}  // namespace

std::string_view label(Rejection rejection) {
  return rejection == Rejection::greenZoom ? "green-zoom" : "display-cross-grow";
}

std::optional<Rejection> check(const std::optional<WindowRect>& remembered,
                               const std::vector<WindowRect>& visibleFrames, bool mini,
                               const WindowRect& proposed) {
  // All four values must be close to those of the same screen; a match spread over two screens
  // does not count.
  const bool zoomShaped =
      std::any_of(visibleFrames.begin(), visibleFrames.end(), [&](const WindowRect& screen) {
        return std::abs(screen.x - proposed.x) <= zoomTolerance &&
               std::abs(screen.y - proposed.y) <= zoomTolerance &&
               std::abs(screen.width - proposed.width) <= zoomTolerance &&
               std::abs(screen.height - proposed.height) <= zoomTolerance;
      });
  // Comes before the growth test, so it applies with or without mini or a remembered frame, and
  // wins when both would match.
  if (zoomShaped) return Rejection::greenZoom;
  if (mini && remembered && proposed.height - remembered->height >= displayCrossGrowth) {
    return Rejection::displayCrossGrow;
  }
  return std::nullopt;
}

WindowRect revertedFrame(const WindowRect& remembered, const WindowRect& proposed,
                         const std::vector<WindowRect>& visibleFrames) {
  // The point just inside the proposed top-left corner picks the screen.
  const WindowRect* screen = nullptr;
  // Edges count as inside, so on a border shared by two screens the first listed one is taken.
  for (const auto& candidate : visibleFrames) {
    if (containsWithEdges(candidate, proposed.x, proposed.y + 1)) {
      screen = &candidate;
      break;
    }
  }
  if (!screen && !visibleFrames.empty()) screen = &visibleFrames.front();
  // With no screen to fit to, the remembered size is used at the proposed position without
  // clamping.
  if (!screen) return WindowRect{proposed.x, proposed.y, remembered.width, remembered.height};

  WindowRect frame;
  // Shrinking to the screen first means the shifts from the right and bottom edges below have room
  // to end on the screen.
  frame.width = std::min(remembered.width, screen->width);
  frame.height = std::min(remembered.height, screen->height);
  frame.x = std::max(screen->x, proposed.x);
  // On a screen from 0 to 1000, a frame 400 wide proposed at 800 would end at 1200, so it moves to
  // 600.
  if (frame.x + frame.width > screen->right()) frame.x = screen->right() - frame.width;
  // The top edge wins over the bottom one, as it carries the title strip.
  frame.y = proposed.y;
  if (frame.y + frame.height > screen->bottom()) frame.y = screen->bottom() - frame.height;
  frame.y = std::max(screen->y, frame.y);
  return frame;
}

WindowRect frameAfterRejection(Rejection rejection, const WindowRect& remembered,
                               const WindowRect& proposed,
                               const std::vector<WindowRect>& visibleFrames) {
  if (rejection == Rejection::greenZoom) return remembered;
  return revertedFrame(remembered, proposed, visibleFrames);
}

}  // namespace WindowFrameGuard

namespace WindowFrameCommit {

bool shouldSave(bool layoutLocked, bool applyingRestore, bool suppressingFrameStore,
                bool inFullScreen) {
  return !layoutLocked && !applyingRestore && !suppressingFrameStore && !inFullScreen;
}

}  // namespace WindowFrameCommit

}  // namespace quillory
