/*
 * Checks the rules behind the menus without building a menu. Text size steps and the stored scroll
 * flag are tested through their limits and bad input. The Tavro menu is compared as a list of
 * items, first without profiles and then with two, and the remaining cases cover titles and
 * enabled states.
 */
#include "ui/menus/menu_state.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/support/key_value_store.h"

namespace quillory {
namespace {

TEST(TranscriptTextSize, StepsAndBounds) {
  struct Case {
    const char* name;
    double size;
    double larger;
    double smaller;
  };
  // Columns are size, larger, smaller. A step is 2 and the result is held between 11 and 28: 27 +
  // 2 = 29 becomes 28, and 12 - 2 = 10 becomes 11. A size outside the range lands on the nearer
  // bound, so 40 made smaller is 28, not 38. Not a number gives 11 both ways.
  const std::vector<Case> cases = {
      {"default", 13, 15, 11},  {"27", 27, 28, 25},   {"28", 28, 28, 26},
      {"12", 12, 14, 11},       {"11", 11, 13, 11},   {"below the range", 3, 11, 11},
      {"above the range", 40, 28, 28}, {"not a number", NAN, 11, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TranscriptTextSize::larger(c.size), c.larger);
    EXPECT_EQ(TranscriptTextSize::smaller(c.size), c.smaller);
  }
  double size = TranscriptTextSize::defaultSize;
  std::vector<double> up;
  // Each result feeds the next step. From 13, seven full steps reach 27, the eighth is cut to 28
  // and the ninth stays there.
  for (int i = 0; i < 9; ++i) up.push_back(size = TranscriptTextSize::larger(size));
  EXPECT_EQ(up, (std::vector<double>{15, 17, 19, 21, 23, 25, 27, 28, 28}));
}

TEST(TranscriptAutoScroll, StoredFlagElseOn) {
  MemoryKeyValueStore defaults;
  // Nothing is stored yet, so this is the default.
  EXPECT_TRUE(TranscriptAutoScroll::stored(defaults));
  defaults.setValue("transcriptAutoScroll", false);
  EXPECT_FALSE(TranscriptAutoScroll::stored(defaults));
  // The string replaces the stored false. A value of the wrong type counts as missing, so the
  // default comes back.
  defaults.setValue("transcriptAutoScroll", std::string("no"));  // not a flag
  EXPECT_TRUE(TranscriptAutoScroll::stored(defaults));
}

TEST(MenuState, TavroMenuWithoutProfiles) {
  using Kind = MenuState::TavroMenuItem::Kind;
  // The placeholder takes the place of the profiles and is the one item whose last field is false.
  EXPECT_EQ(MenuState::tavroMenu({}),
            (std::vector<MenuState::TavroMenuItem>{{Kind::choice, "Auto", "auto", true},
                                                   {Kind::placeholder, "No tavros yet", "", false},
                                                   {Kind::divider, "", "", true},
                                                   {Kind::editTavros, "Edit Tavros\u2026", "", true}}));
}

TEST(MenuState, TavroMenuListsProfilesInTheModelsOrder) {
  using Kind = MenuState::TavroMenuItem::Kind;
  TavroProfile second{*Uuid::fromText("00000000-0000-0000-0000-000000000002"), "Zed", "#FFFFFF", {}, TavroPronoun::they};
  TavroProfile first{*Uuid::fromText("00000000-0000-0000-0000-000000000001"), "Ann", "#000000", {}, TavroPronoun::she};
  // Zed comes first although Ann sorts lower by both name and id, so the menu must keep the order
  // it was given.
  const auto items = MenuState::tavroMenu({second, first});
  // Auto, two profiles, the divider and the edit item make five; the placeholder is gone. Stopping
  // here on a wrong count keeps the indexing below in range.
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[1], (MenuState::TavroMenuItem{Kind::choice, "Zed",
                                                "00000000-0000-0000-0000-000000000002", true}));
  EXPECT_EQ(items[2].title, "Ann");
  EXPECT_EQ(items[3].kind, Kind::divider);
}

TEST(MenuState, ModeTitleAndEnabledItems) {
  EXPECT_EQ(MenuState::windowModeTitle(false), "Mini Window");
  EXPECT_EQ(MenuState::windowModeTitle(true), "Full Window");
  EXPECT_FALSE(MenuState::keepOnTopEnabled(false));
  EXPECT_TRUE(MenuState::keepOnTopEnabled(true));
  // Both flags must be true; either one alone leaves the item disabled.
  EXPECT_FALSE(MenuState::checkForUpdatesEnabled(false, true));
  EXPECT_FALSE(MenuState::checkForUpdatesEnabled(true, false));
  EXPECT_TRUE(MenuState::checkForUpdatesEnabled(true, true));
}

}  // namespace
}  // namespace quillory
