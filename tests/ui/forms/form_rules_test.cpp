/*
 * Checks two form helpers without showing a widget: the list behind the app picker, and the step
 * from a picked colour to a caption colour. The picker tests build a list from the running apps
 * and then search that same list for the chosen app's id. The colour tests pass in optional
 * components, where a missing, out-of-range or NaN value must still give a usable colour.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/forms/app_picker_items.h"
#include "ui/forms/caption_color_picking.h"

namespace quillory {
namespace {

using Item = AppPickerItems::Item;

TEST(AppPickerItems, PlaceholderThenTheAppsInTheirOrder) {
  const std::vector<RunningApp> apps = {{"org.editor", "Editor (not running)"},
                                        {"org.alpha", "Alpha"},
                                        {"org.zeta", "Zeta"}};
  const auto items = AppPickerItems::items(apps);
  // The placeholder takes index 0, so app n of the input sits at n + 1: three apps make four
  // items.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0], (Item{std::nullopt, "Choose a running app"}));
  EXPECT_EQ(items[1], (Item{"org.editor", "Editor (not running)"}));
  EXPECT_EQ(items[3], (Item{"org.zeta", "Zeta"}));

  EXPECT_EQ(AppPickerItems::selectedIndex(items, std::nullopt), 0);
  EXPECT_EQ(AppPickerItems::selectedIndex(items, "org.editor"), 1);
  EXPECT_EQ(AppPickerItems::selectedIndex(items, "org.zeta"), 3);
  // Chosen before the list was refreshed: nothing rather than the placeholder or another app.
  EXPECT_EQ(AppPickerItems::selectedIndex(items, "org.other"), -1);
  // With no apps running the placeholder still stands, so the list is not empty.
  EXPECT_EQ(AppPickerItems::items({}).size(), 1u);
}

TEST(CaptionColorPicking, ComponentsAreClampedAndAnUnconvertibleColourIsPink) {
  using Components = CaptionColorPicking::Components;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::optional<Components> picked;
    CaptionColor expected;
  };
  // Components are clamped one by one: -0.2 gives 0 and 1.4 gives 1, while 0.5 beside them stays.
  // NaN gives 0, for alpha as well.
  const std::vector<Case> cases = {
      {"not convertible to sRGB", std::nullopt, CaptionColor::defaultTavro()},
      {"in range", Components{0.25, 0.5, 0.75, 1}, CaptionColor(0.25, 0.5, 0.75, 1)},
      {"extended range", Components{-0.2, 1.4, 0.5, 1.2}, CaptionColor(0, 1, 0.5, 1)},
      {"not a number", Components{nan, 0.5, nan, nan}, CaptionColor(0, 0.5, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CaptionColor color = CaptionColorPicking::fromPicker(c.picked);
    EXPECT_EQ(color, c.expected);
  }
}

TEST(CaptionColorPicking, AWellStoresWholeStepsOf255) {
  const CaptionColor stored =
      CaptionColorPicking::forWell(CaptionColorPicking::Components{0.5, 0.1, 0.999, 1});
  // Steps are rounded to the nearest: 0.5 * 255 = 127.5 gives 128 (80), 0.1 * 255 = 25.5 gives 26
  // (1A), and 0.999 * 255 = 254.7 gives 255 (FF).
  EXPECT_EQ(stored.hexString(), "#801AFF");
  EXPECT_DOUBLE_EQ(stored.red, 128.0 / 255.0);
  EXPECT_DOUBLE_EQ(stored.green, 26.0 / 255.0);
  EXPECT_DOUBLE_EQ(stored.blue, 1.0);
  // Rounding twice changes nothing.
  EXPECT_EQ(CaptionColorPicking::forWell(CaptionColorPicking::Components{
                stored.red, stored.green, stored.blue, stored.alpha}),
            stored);
  EXPECT_EQ(CaptionColorPicking::forWell(std::nullopt), CaptionColor::defaultTavro());
}

}  // namespace
}  // namespace quillory
