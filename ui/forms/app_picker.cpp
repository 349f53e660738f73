/*
 * Mirrors the session's apps and selection in a combo box. Each change signal rebuilds the whole
 * list through refill, and a user's choice goes straight to the state, whose signal then brings it
 * back here.
 */
#include "ui/forms/app_picker.h"

#include <QSignalBlocker>

#include "session/session_state.h"
#include "ui/forms/app_picker_items.h"

namespace quillory {

namespace {

// The bundle id of each item rides in its data; the placeholder's is empty.
constexpr int bundleRole = Qt::UserRole;
// Tells an item with an id from the placeholder, whose missing id would read as an empty string.
constexpr int hasBundleRole = Qt::UserRole + 1;

}  // namespace

AppPicker::AppPicker(SessionState& state, QWidget* parent) : QComboBox(parent), state_(state) {
  setObjectName("tavroAppPicker");
  setAccessibleName("Tavro app");
  setSizeAdjustPolicy(QComboBox::AdjustToContents);
  setMinimumContentsLength(18);
  refill();
  connect(&state_, &SessionState::appsChanged, this, &AppPicker::refill);
  connect(&state_, &SessionState::selectedBundleIDChanged, this, &AppPicker::refill);
  // activated fires for a user's choice only, so the setCurrentIndex in refill never writes to the
  // state.
  connect(this, &QComboBox::activated, this, [this](int index) {
    if (index < 0) return;
    if (itemData(index, hasBundleRole).toBool()) {
      state_.setSelectedBundleID(itemData(index, bundleRole).toString().toStdString());
    } else {
      state_.setSelectedBundleID(std::nullopt);
    }
  });
}

void AppPicker::refill() {
  // Rebuilding moves the current index several times; listeners must not hear those steps as
  // choices.
  const QSignalBlocker quiet(this);
  const auto items = AppPickerItems::items(state_.apps());
  clear();
  for (const auto& item : items) {
    addItem(QString::fromStdString(item.title));
    const int row = count() - 1;
    setItemData(row, item.bundleID.has_value(), hasBundleRole);
    if (item.bundleID) setItemData(row, QString::fromStdString(*item.bundleID), bundleRole);
  }
  setCurrentIndex(AppPickerItems::selectedIndex(items, state_.selectedBundleID()));
}

}  // namespace quillory
