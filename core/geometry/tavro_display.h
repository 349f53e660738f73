#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/geometry/listed_window.h"

namespace quillory {

// Which window of the tavro app shows the character, and which display shows that window.
namespace TavroDisplay {

inline constexpr int normalLayer = 0;
inline constexpr int floatingLayer = 3;
// The eligible high layers are overlayLayerStart ... overlayLayerStart + overlayLayerCount - 1.
inline constexpr int overlayLayerStart = 1000;
inline constexpr int overlayLayerCount = 200;
inline constexpr int minimumSide = 160;
inline constexpr int64_t minimumArea = 50000;

bool isEligibleLayer(int layer);
// A settings, preferences, about or subscription window (whole words, any case).
bool isAuxiliaryTitle(std::string_view title);
bool isEligible(const ListedWindow& window);
// The largest eligible window, untitled ones first; the first listed wins a tie.
std::optional<ListedWindow> mainWindow(const std::vector<ListedWindow>& windows);
// The display showing most of the window; else the one holding its centre; else the fallback
// when listed; else the first display.
std::optional<uint32_t> displayID(const std::optional<ListedWindow>& window,
                                  const std::vector<ListedDisplay>& displays,
                                  std::optional<uint32_t> fallback);

}  // namespace TavroDisplay

namespace OverlayWindow {

// Whether another large on-screen window at the same or a higher layer overlaps the window.
// The list's order is not a stacking order.
bool isCovered(const ListedWindow& window, const std::vector<ListedWindow>& others);

}  // namespace OverlayWindow

}  // namespace quillory
