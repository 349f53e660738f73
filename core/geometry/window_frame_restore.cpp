/*
 * Judges a stored window frame against the current screens and works out the frame to apply. The
 * decision runs from usable size, through the screen-sized test, to the reachable title strip; a
 * frame that fails either of the last two is centred on a target screen if there is one. Fitting
 * an oversized frame to its screen is a separate step that decide does not call. The functions
 * keep no state and work on the lists passed in.
 */
#include "core/geometry/window_frame_restore.h"

#include <algorithm>
#include <cmath>

namespace quillory {

// Keeps the order of the screens, which matters because decide falls back to the first visible
// frame.
std::vector<WindowRect> visibleFrames(const std::vector<ScreenFrames>& screens) {
  std::vector<WindowRect> frames;
  for (const auto& screen : screens) frames.push_back(screen.visible);
  return frames;
}

std::vector<WindowRect> fullFrames(const std::vector<ScreenFrames>& screens) {
  std::vector<WindowRect> frames;
  for (const auto& screen : screens) frames.push_back(screen.full);
  return frames;
}

namespace WindowFrameRestore {

namespace {

constexpr double smallestUsableSide = 40;
constexpr double smallestTargetSide = 1;

// The frame's size, clamped to the target's, centred on the target.
WindowRect centred(const WindowRect& frame, const WindowRect& target) {
  // Only a side longer than the target shrinks. A 1000 by 900 frame on a target at 0,25 of 1440 by
  // 875 becomes 1000 by 875 at 220,25.
  const double width = std::min(frame.width, target.width);
  const double height = std::min(frame.height, target.height);
  return WindowRect{target.x + (target.width - width) / 2, target.y + (target.height - height) / 2,
                    width, height};
}

double overlapArea(const WindowRect& a, const WindowRect& b) {
  const double width = std::min(a.right(), b.right()) - std::max(a.x, b.x);
  const double height = std::min(a.bottom(), b.bottom()) - std::max(a.y, b.y);
  // Both extents must be positive: for frames apart on both axes, two negative extents would
  // multiply to a positive area.
  return width > 0 && height > 0 ? width * height : 0;
}

}  // namespace

std::string_view label(Outcome outcome) {
  switch (outcome) {
    case Outcome::kept: return "kept";
    case Outcome::correctedOffScreen: return "off-screen";
    case Outcome::correctedSpace: return "space-sized-frame";
    case Outcome::noScreen: return "no-screen";
    case Outcome::unusable: return "unusable-saved-value";
  }
  return "unusable-saved-value";
}

std::string_view defaultsKey(bool mini) { return mini ? miniFrameKey : fullFrameKey; }

// All four values must match the same screen, so a frame with a screen's size but another origin
// does not count.
bool isSpaceSized(const WindowRect& frame, const std::vector<WindowRect>& fullFrames) {
  return std::any_of(fullFrames.begin(), fullFrames.end(), [&](const WindowRect& screen) {
    return std::abs(screen.x - frame.x) < spaceSizedTolerance &&
           std::abs(screen.y - frame.y) < spaceSizedTolerance &&
           std::abs(screen.width - frame.width) < spaceSizedTolerance &&
           std::abs(screen.height - frame.height) < spaceSizedTolerance;
  });
}

// The strip must show enough on one single screen; parts on two screens are not added up. With a
// screen at 0,0, a frame at y -20 has its strip from -20 to 8, so 8 points show and the height
// just passes.
bool titleStripVisible(const WindowRect& frame, const std::vector<WindowRect>& visibleFrames) {
  const double stripTop = frame.y;
  const double stripBottom = frame.y + titleStripHeight;
  for (const auto& screen : visibleFrames) {
    const double horizontal = std::min(frame.right(), screen.right()) - std::max(frame.x, screen.x);
    if (horizontal < 0) continue;
    const double vertical = std::min(screen.bottom(), stripBottom) - std::max(screen.y, stripTop);
    if (vertical >= leastVisibleStripHeight && horizontal >= leastVisibleStripWidth) return true;
  }
  return false;
}

Decision decide(const WindowRect& stored, const std::vector<WindowRect>& visibleFrames,
                const std::optional<WindowRect>& mainVisibleFrame,
                const std::vector<WindowRect>& fullFrames) {
  // Written as a negated "greater than" so that a NaN side, which fails every comparison, is
  // rejected as well.
  if (!(stored.width > smallestUsableSide) || !(stored.height > smallestUsableSide)) {
    return {Outcome::unusable, std::nullopt};
  }
  std::optional<WindowRect> target = mainVisibleFrame;
  if (!target && !visibleFrames.empty()) target = visibleFrames.front();

  // Must come before the title strip test: a frame as large as a screen usually has its strip in
  // view and would be kept.
  if (isSpaceSized(stored, fullFrames)) {
    if (!target) return {Outcome::noScreen, std::nullopt};
    return {Outcome::correctedSpace, centred(stored, *target)};
  }
  if (titleStripVisible(stored, visibleFrames)) return {Outcome::kept, stored};
  if (target && target->width > smallestTargetSide && target->height > smallestTargetSide) {
    return {Outcome::correctedOffScreen, centred(stored, *target)};
  }
  return {Outcome::noScreen, std::nullopt};
}

std::optional<WindowRect> correctedFrame(const WindowRect& stored,
                                         const std::vector<WindowRect>& visibleFrames,
                                         const std::optional<WindowRect>& mainVisibleFrame,
                                         const std::vector<WindowRect>& fullFrames) {
  return decide(stored, visibleFrames, mainVisibleFrame, fullFrames).frame;
}

// Takes the screen with the largest overlap; on a tie the earlier one stays.
WindowRect fittedToScreen(const WindowRect& frame, const std::vector<WindowRect>& visibleFrames) {
  const WindowRect* best = nullptr;
  double bestArea = 0;
  for (const auto& screen : visibleFrames) {
    const double area = overlapArea(frame, screen);
    if (area > bestArea) {
      bestArea = area;
      best = &screen;
    }
  }
  // Compares sizes only, so a frame that is small enough comes back at its own position.
  if (!best || (frame.width <= best->width && frame.height <= best->height)) return frame;
  WindowRect fitted = frame;
  fitted.width = std::min(frame.width, best->width);
  fitted.height = std::min(frame.height, best->height);
  // Uses the already reduced size, which keeps the upper bound from falling below the lower one. A
  // frame at 100,50 of 2000 by 700 on a 1440 by 900 screen at 0,0 becomes 1440 wide at x 0, and y
  // stays 50.
  fitted.x = std::clamp(frame.x, best->x, best->right() - fitted.width);
  fitted.y = std::clamp(frame.y, best->y, best->bottom() - fitted.height);
  return fitted;
}

}  // namespace WindowFrameRestore

}  // namespace quillory
