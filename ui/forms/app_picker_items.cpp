/*
 * Turns the running apps into picker rows behind a leading placeholder, and maps a selected id
 * back to its row.
 */
#include "ui/forms/app_picker_items.h"

namespace quillory::AppPickerItems {

std::vector<Item> items(const std::vector<RunningApp>& apps) {
  std::vector<Item> items;
  items.reserve(apps.size() + 1);
  items.push_back(Item{std::nullopt, std::string(noAppTitle)});
  for (const RunningApp& app : apps) items.push_back(Item{app.bundleID, app.name});
  return items;
}

int selectedIndex(const std::vector<Item>& items, const std::optional<std::string>& selected) {
  for (size_t i = 0; i < items.size(); ++i) {
    // No selection equals the placeholder's missing id and gives 0; of duplicate ids the first
    // wins.
    if (items[i].bundleID == selected) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace quillory::AppPickerItems
