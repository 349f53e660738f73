#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/appearance/tavro_profile.h"

namespace quillory {

class KeyValueStore;

// The transcript's point size as the View menu steps it.
namespace TranscriptTextSize {

inline constexpr double defaultSize = 13;
inline constexpr double minimum = 11;
inline constexpr double maximum = 28;
inline constexpr double step = 2;

// Raised to 11, then lowered to 28; not-a-number becomes 11.
double clamp(double size);
double larger(double size);
double smaller(double size);

}  // namespace TranscriptTextSize

namespace TranscriptAutoScroll {

inline constexpr std::string_view defaultsKey = "transcriptAutoScroll";
// The stored flag when there is one, else on.
bool stored(const KeyValueStore& defaults);

}  // namespace TranscriptAutoScroll

// What the menus show, from the session model's state.
namespace MenuState {

// One row of the "Tavro" menu.
struct TavroMenuItem {
  enum class Kind { choice, placeholder, divider, editTavros };
  Kind kind = Kind::choice;
  std::string title;
  std::string choice;  // for Kind::choice: "auto" or the profile's UUID text
  bool enabled = true;

  bool operator==(const TavroMenuItem&) const = default;
};

// "Auto", the profiles in the model's order (or the disabled "No tavros yet"), a divider and
// "Edit Tavros…". The current choice is not marked.
std::vector<TavroMenuItem> tavroMenu(const std::vector<TavroProfile>& profiles);
// "Full Window" while Mini, else "Mini Window".
std::string_view windowModeTitle(bool miniWindow);
// "Keep on Top" applies to Mini only; in Full it keeps its stored value, disabled.
bool keepOnTopEnabled(bool miniWindow);
// Without an updater the item is there but never enabled.
bool checkForUpdatesEnabled(bool hasUpdater, bool canCheck);

}  // namespace MenuState

}  // namespace quillory
