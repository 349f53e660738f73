#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/geometry/window_rect.h"

namespace quillory {

// One screen as the window rules see it: its visible frame (without panels and docks) and its
// whole frame, in the desktop's y-down global coordinates.
struct ScreenFrames {
  WindowRect visible;
  WindowRect full;

  bool operator==(const ScreenFrames&) const = default;
};

std::vector<WindowRect> visibleFrames(const std::vector<ScreenFrames>& screens);
std::vector<WindowRect> fullFrames(const std::vector<ScreenFrames>& screens);

// Whether a stored window frame can be put back as it is, must be moved onto a screen, or must
// be dropped.
namespace WindowFrameRestore {

enum class Outcome { kept, correctedOffScreen, correctedSpace, noScreen, unusable };
// The label that log lines use ("kept", "off-screen", "space-sized-frame", "no-screen",
// "unusable-saved-value").
std::string_view label(Outcome outcome);

struct Decision {
  Outcome outcome = Outcome::unusable;
  std::optional<WindowRect> frame;  // the frame to apply; none for noScreen and unusable

  bool operator==(const Decision&) const = default;
};

// The title strip: the top 28 points of a frame, which must stay reachable.
inline constexpr double titleStripHeight = 28;
inline constexpr double leastVisibleStripWidth = 24;
inline constexpr double leastVisibleStripHeight = 8;
// A frame this close to a whole screen on every value (strictly less) is the size of a screen.
inline constexpr double spaceSizedTolerance = 1;

inline constexpr std::string_view miniFrameKey = "miniWindowFrame";
inline constexpr std::string_view fullFrameKey = "fullWindowFrame";
std::string_view defaultsKey(bool mini);

bool isSpaceSized(const WindowRect& frame, const std::vector<WindowRect>& fullFrames);
bool titleStripVisible(const WindowRect& frame, const std::vector<WindowRect>& visibleFrames);
Decision decide(const WindowRect& stored, const std::vector<WindowRect>& visibleFrames,
                const std::optional<WindowRect>& mainVisibleFrame,
                const std::vector<WindowRect>& fullFrames);
std::optional<WindowRect> correctedFrame(const WindowRect& stored,
                                         const std::vector<WindowRect>& visibleFrames,
                                         const std::optional<WindowRect>& mainVisibleFrame,
                                         const std::vector<WindowRect>& fullFrames);

// A frame no larger than the visible frame of the screen it overlaps most, moved only as far
// as it must to lie inside it; unchanged when it fits or no screen overlaps it. A frame kept
// from a larger monitor otherwise opens with edges nobody can reach.
WindowRect fittedToScreen(const WindowRect& frame, const std::vector<WindowRect>& visibleFrames);

}  // namespace WindowFrameRestore

}  // namespace quillory
