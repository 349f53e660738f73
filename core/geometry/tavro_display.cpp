/*
 * Picks one window from a list, then a display to go with it, and separately tests whether a
 * window is covered. mainWindow filters with isEligible, which checks visibility, layer, size and
 * title, and then compares areas. displayID takes such a window, or none, and tries weaker and
 * weaker matches until one holds. isCovered shares the minimum side but applies neither the area
 * nor the title test.
 */
#include "core/geometry/tavro_display.h"

#include <array>
#include <string>

#include "core/support/text.h"

namespace quillory {

namespace TavroDisplay {

// Accepts 0, 3 and 1000 to 1199.
bool isEligibleLayer(int layer) {
  return layer == normalLayer || layer == floatingLayer ||
         (layer >= overlayLayerStart && layer < overlayLayerStart + overlayLayerCount);
}

bool isAuxiliaryTitle(std::string_view title) {
  static constexpr std::array<std::u32string_view, 4> auxiliaryWords = {U"settings", U"preferences",
                                                                        U"about", U"subscription"};
  const std::u32string text = Text::codePoints(Text::lowercased(title));
  std::u32string word;
  auto isAuxiliary = [&] {
    for (auto auxiliary : auxiliaryWords) {
      if (word == auxiliary) return true;
    }
    return false;
  };
  for (char32_t c : text) {
    // A character that is not a letter ends the word, so "App - Settings" matches and "Resettings"
    // does not.
    if (Text::isLetter(c)) {
      word.push_back(c);
      continue;
    }
    if (isAuxiliary()) return true;
    word.clear();
  }
  // The title's last word may have nothing after it to end it, so it is tested here.
  return isAuxiliary();
}

bool isEligible(const ListedWindow& window) {
  // The area test is not implied by the side tests: 160 x 160 passes both sides but covers only
  // 25600, while 160 x 313 gives 50080 and passes.
  return window.onScreen && isEligibleLayer(window.layer) && window.width >= minimumSide &&
         window.height >= minimumSide && window.area() >= minimumArea &&
         !isAuxiliaryTitle(window.title);
}

std::optional<ListedWindow> mainWindow(const std::vector<ListedWindow>& windows) {
  std::vector<const ListedWindow*> eligible;
  std::vector<const ListedWindow*> untitled;
  for (const auto& window : windows) {
    if (!isEligible(window)) continue;
    eligible.push_back(&window);
    if (window.hasBlankTitle()) untitled.push_back(&window);
  }
  // A single eligible window with a blank title shuts out the titled ones, even larger ones.
  const auto& pool = untitled.empty() ? eligible : untitled;
  const ListedWindow* best = nullptr;
  for (const ListedWindow* window : pool) {
    if (best == nullptr || window->area() > best->area()) best = window;
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

std::optional<uint32_t> displayID(const std::optional<ListedWindow>& window,
                                  const std::vector<ListedDisplay>& displays,
                                  std::optional<uint32_t> fallback) {
  if (window) {
    const ScreenRect frame = window->frame();
    const ListedDisplay* best = nullptr;
    int64_t bestArea = 0;
    for (const auto& display : displays) {
      const int64_t area = frame.intersectionArea(display.bounds);
      // Starting from 0 with a strict comparison leaves best null when nothing overlaps and lets
      // the first listed display win a tie.
      if (area > bestArea) {
        best = &display;
        bestArea = area;
      }
    }
    if (best != nullptr) return best->id;
    // A window with positive sides whose centre is on a display would already have overlapped it,
    // so this step matters for a window with an empty side.
    const int centreX = static_cast<int>(int64_t{window->x} + window->width / 2);
    const int centreY = static_cast<int>(int64_t{window->y} + window->height / 2);
    for (const auto& display : displays) {
      if (display.bounds.contains(centreX, centreY)) return display.id;
    }
  }
  if (fallback) {
    for (const auto& display : displays) {
      if (display.id == *fallback) return *fallback;
    }
  }
  if (displays.empty()) return std::nullopt;
  return displays.front().id;
}

}  // namespace TavroDisplay

namespace OverlayWindow {

bool isCovered(const ListedWindow& window, const std::vector<ListedWindow>& others) {
  const ScreenRect frame = window.frame();
  for (const auto& other : others) {
    // The id test keeps a window that is itself in the list from covering itself.
    if (other.id != window.id && other.onScreen && other.width >= TavroDisplay::minimumSide &&
        other.height >= TavroDisplay::minimumSide && other.layer >= window.layer &&
        frame.intersectionArea(other.frame()) > 0) {
      return true;
    }
  }
  return false;
}

}  // namespace OverlayWindow

}  // namespace quillory
