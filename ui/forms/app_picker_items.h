#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/apps/running_app.h"

namespace quillory {

// What the tavro app pickers of the settings window and the setup guide list.
namespace AppPickerItems {

inline constexpr std::string_view noAppTitle = "Choose a running app";

struct Item {
  // None for the item that stands for no chosen app.
  std::optional<std::string> bundleID;
  std::string title;

  bool operator==(const Item&) const = default;
};

// "Choose a running app", then one item per app in the list's order.
std::vector<Item> items(const std::vector<RunningApp>& apps);

// The item of the selection, or -1 when no item has it (the list was not refreshed since the
// choice; the picker then shows nothing rather than a wrong app).
int selectedIndex(const std::vector<Item>& items, const std::optional<std::string>& selected);

}  // namespace AppPickerItems

}  // namespace quillory
