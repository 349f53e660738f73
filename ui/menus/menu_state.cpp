/*
 * The rules behind the menus, kept apart from the actions that show them: how the text size steps,
 * what auto-scroll is when nothing is stored, and which rows, titles and enabled states appear.
 * Each result depends on the arguments alone.
 */
#include "ui/menus/menu_state.h"

#include <algorithm>
#include <cmath>

#include "core/support/key_value_store.h"

namespace quillory {

namespace TranscriptTextSize {

double clamp(double size) {
  // Needed because NaN compares false with everything and would pass through both the max and the
  // min below.
  if (std::isnan(size)) return minimum;
  return std::min(std::max(size, minimum), maximum);
}

// A step cut short at a limit is not undone by the opposite one: 27 goes up to 28, then down to
// 26.
double larger(double size) { return clamp(size + step); }

double smaller(double size) { return clamp(size - step); }

}  // namespace TranscriptTextSize

namespace TranscriptAutoScroll {

bool stored(const KeyValueStore& defaults) {
  return defaults.boolean(defaultsKey).value_or(true);
}

}  // namespace TranscriptAutoScroll

namespace MenuState {

std::vector<TavroMenuItem> tavroMenu(const std::vector<TavroProfile>& profiles) {
  using Kind = TavroMenuItem::Kind;
  std::vector<TavroMenuItem> items;
  items.push_back({Kind::choice, "Auto", "auto", true});
  if (profiles.empty()) items.push_back({Kind::placeholder, "No tavros yet", "", false});
  for (const auto& profile : profiles) {
    items.push_back({Kind::choice, profile.name, profile.id.text(), true});
  }
  items.push_back({Kind::divider, "", "", true});
  items.push_back({Kind::editTavros, "Edit Tavros\u2026", "", true});
  return items;
}

std::string_view windowModeTitle(bool miniWindow) {
  return miniWindow ? "Full Window" : "Mini Window";
}

bool keepOnTopEnabled(bool miniWindow) { return miniWindow; }

bool checkForUpdatesEnabled(bool hasUpdater, bool canCheck) { return hasUpdater && canCheck; }

}  // namespace MenuState

}  // namespace quillory
