#pragma once

#include <string_view>

namespace quillory {

// The frame of the main window's content in each mode. Sizes are logical pixels.
struct MainContentFrame {
  // Full: the rows in a column 12 apart, inside a 16 px margin. Mini: the transcript alone,
  // edge to edge, on the caption background in a rounded rectangle.
  static constexpr double rowSpacing = 12;
  static constexpr double miniCornerRadius = 12;

  double padding = 0;
  double minimumWidth = 0;
  double minimumHeight = 0;
  double idealWidth = 0;
  double idealHeight = 0;

  static MainContentFrame of(bool mini);

  bool operator==(const MainContentFrame&) const = default;
};

// The small window menu in the Mini window's top-right corner, shown while the pointer is over
// the window.
namespace MiniWindowMenu {

inline constexpr int size = 28;
inline constexpr int padding = 6;
inline constexpr int fadeMilliseconds = 200;
inline constexpr std::string_view tooltip = "Window menu";
inline constexpr std::string_view fullWindow = "Full Window";
inline constexpr std::string_view keepOnTop = "Keep on Top";

}  // namespace MiniWindowMenu

// When the main window first shows, the setup guide opens unless it was finished or already
// closed during this run.
namespace SetupGuideOnAppear {

inline constexpr std::string_view windowID = "setup";
bool opens(bool closedThisLaunch, bool finished);

}  // namespace SetupGuideOnAppear

}  // namespace quillory
