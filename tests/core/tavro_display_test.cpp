/*
 * Checks the geometry that picks an app's main window from a window list, finds the display it
 * belongs to and tells whether an overlay is covered. Windows are first filtered by size, layer,
 * visibility and title, and the main window is chosen from those left. That choice, or its
 * absence, is the kind of input the display lookup takes, with overlap deciding and a fallback
 * display behind it. Ties go to the entry listed first, so the order of the lists matters.
 */
#include "core/geometry/tavro_display.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

// Arguments run in a different order from the fields of the struct: position, layer and visibility
// come last so that most cases can leave them out.
ListedWindow window(uint32_t id, int width, int height, std::string title = "", int x = 0,
                    int y = 0, int layer = 0, bool onScreen = true) {
  return ListedWindow{id, layer, onScreen, width, height, std::move(title), x, y};
}

TEST(ScreenRect, IntersectionAndContainment) {
  struct Case {
    const char* name;
    ScreenRect a, b;
    int64_t area;
  };
  // The first pair shares x from 50 to 100 and y from 60 to 100, hence 50 * 40. In the last one,
  // 2147483000 + 1000 exceeds the 32-bit range, so edges must be computed in a wider type.
  const std::vector<Case> cases = {
      {"overlap", {0, 0, 100, 100}, {50, 60, 100, 100}, 50 * 40},
      {"inside", {0, 0, 100, 100}, {10, 10, 5, 5}, 25},
      {"touching edges", {0, 0, 100, 100}, {100, 0, 50, 50}, 0},
      {"apart", {0, 0, 10, 10}, {-50, -50, 10, 10}, 0},
      {"negative size", {0, 0, -10, 10}, {-5, 0, 10, 10}, 0},
      {"far off does not wrap", {2147483000, 0, 1000, 10}, {-2147483000, 0, 10, 10}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a.intersectionArea(c.b), c.area);
    // Swapping the rectangles must not change the area.
    EXPECT_EQ(c.b.intersectionArea(c.a), c.area);
  }
  const ScreenRect r{10, 20, 30, 40};
  EXPECT_TRUE(r.contains(10, 20));
  // The last point inside is one short of each far edge: 10 + 30 - 1 = 39 and 20 + 40 - 1 = 59.
  EXPECT_TRUE(r.contains(39, 59));
  EXPECT_FALSE(r.contains(40, 30));  // right edge outside
  EXPECT_FALSE(r.contains(20, 60));  // bottom edge outside
  EXPECT_FALSE(r.contains(9, 30));
}

TEST(ListedWindow, AreaAndBlankTitle) {
  // A negative side gives area zero, not a negative number that could upset comparisons by size.
  EXPECT_EQ(window(1, -5, 100).area(), 0);
  EXPECT_EQ(window(1, 100000, 100000).area(), int64_t{10000000000});
  EXPECT_TRUE(window(1, 1, 1, " \n\t").hasBlankTitle());
  EXPECT_FALSE(window(1, 1, 1, " x ").hasBlankTitle());
  EXPECT_EQ(window(1, 3, 4, "", 1, 2).frame(), (ScreenRect{1, 2, 3, 4}));
}

TEST(TavroDisplay, Eligibility) {
  struct Case {
    const char* name;
    ListedWindow window;
    bool eligible;
  };
  // The smallest area lies between 160 * 312 = 49920 and 160 * 313 = 50080. A window of 159 by
  // 1000 has area enough but fails on its short side. Layers 0, 3 and 1000 to 1199 pass, while
  // nearby values such as 1, 8 and 1200 do not.
  const std::vector<Case> cases = {
      {"160 by 312 is just below the area", window(1, 160, 312), false},
      {"160 by 313", window(1, 160, 313), true},
      {"side below 160", window(1, 159, 1000), false},
      {"off screen", window(1, 800, 600, "", 0, 0, 0, false), false},
      {"layer 3", window(1, 800, 600, "", 0, 0, 3), true},
      {"layer 1000", window(1, 800, 600, "", 0, 0, 1000), true},
      {"layer 1199", window(1, 800, 600, "", 0, 0, 1199), true},
      {"layer 1", window(1, 800, 600, "", 0, 0, 1), false},
      {"layer 8", window(1, 800, 600, "", 0, 0, 8), false},
      {"layer 25", window(1, 800, 600, "", 0, 0, 25), false},
      {"layer 1200", window(1, 800, 600, "", 0, 0, 1200), false},
      {"layer -1", window(1, 800, 600, "", 0, 0, -1), false},
      {"settings title", window(1, 800, 600, "App Settings"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TavroDisplay::isEligible(c.window), c.eligible);
  }
}

TEST(TavroDisplay, AuxiliaryTitlesAreWholeWords) {
  struct Case {
    const char* title;
    bool auxiliary;
  };
  // Matching ignores case and takes words between non-letters, so a dash or a digit ends a word.
  // Plurals and translations that are not listed do not match.
  const std::vector<Case> cases = {
      {"Settings", true},       {"my-app: SETTINGS!", true},
      {"About Kira", true},     {"kira\u2014about", true},
      {"Preferences", true},    {"subscription", true},
      {"Subscriptions", false}, {"Aboutness", false},
      {"Settings2", true},  // digits separate words
      {"R\u00e9glages", false}, {"", false},
      {"Kira", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(TavroDisplay::isAuxiliaryTitle(c.title), c.auxiliary);
  }
}

TEST(TavroDisplay, MainWindow) {
  struct Case {
    const char* name;
    std::vector<ListedWindow> windows;
    std::optional<uint32_t> mainID;
  };
  // An eligible untitled window wins over a titled one whatever their sizes: 400 by 400 beats 1200
  // by 800. Area decides only within the same group. An untitled window that is too small does not
  // count, which lets the titled one through.
  const std::vector<Case> cases = {
      {"untitled beats a larger titled window",
       {window(1, 1200, 800, "Kira"), window(2, 400, 400, "")},
       2},
      {"largest untitled", {window(1, 400, 400), window(2, 500, 400), window(3, 450, 400)}, 2},
      {"equal areas: first listed", {window(1, 400, 400), window(2, 400, 400)}, 1},
      {"titled only: largest", {window(1, 400, 400, "a"), window(2, 800, 400, "b")}, 2},
      {"preferences window never main", {window(1, 1200, 800, "Preferences")}, std::nullopt},
      {"small untitled ignored", {window(1, 100, 100), window(2, 800, 600, "Kira")}, 2},
      {"empty", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto main = TavroDisplay::mainWindow(c.windows);
    // Stopping here on a mismatch keeps the code below from dereferencing an empty expected id.
    ASSERT_EQ(main.has_value(), c.mainID.has_value());
    if (main) {
      EXPECT_EQ(main->id, *c.mainID);
    }
  }
}

TEST(TavroDisplay, DisplayOfWindow) {
  // The two displays stand side by side and meet at x = 1000.
  const std::vector<ListedDisplay> two = {{7, {0, 0, 1000, 800}}, {9, {1000, 0, 1000, 800}}};
  struct Case {
    const char* name;
    std::optional<ListedWindow> window;
    std::vector<ListedDisplay> displays;
    std::optional<uint32_t> fallback;
    std::optional<uint32_t> id;
  };
  // A window from x = 900 to 1300 has 100 columns on display 7 and 300 on display 9, so 9 wins. A
  // window without area overlaps nothing, so its centre is tried before the fallback. The fallback
  // counts only if it is in the list; otherwise the first display is taken, and with no displays
  // there is no answer.
  const std::vector<Case> cases = {
      {"larger overlap wins", window(1, 400, 300, "", 900, 0), two, std::nullopt, 9},
      {"equal overlap: first listed", window(1, 400, 300, "", 800, 0), two, std::nullopt, 7},
      {"off every display: fallback listed", window(1, 400, 300, "", 5000, 5000), two, 9, 9},
      {"off every display: fallback not listed", window(1, 400, 300, "", 5000, 5000), two, 3, 7},
      {"zero-size window: centre inside", window(1, 0, 0, "", 1500, 10), two, 7, 9},
      {"no window: fallback", std::nullopt, two, 9, 9},
      {"no window, no fallback: first", std::nullopt, two, std::nullopt, 7},
      {"no displays", window(1, 400, 300), {}, 9, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TavroDisplay::displayID(c.window, c.displays, c.fallback), c.id);
  }
}

TEST(OverlayWindow, CoveredOnlyByLargeVisibleWindowsAtOrAboveItsLayer) {
  const ListedWindow target = window(1, 800, 600, "", 0, 0, 3);
  struct Case {
    const char* name;
    ListedWindow other;
    bool covered;
  };
  // The covering window must be at least 160 on both sides, as 159 fails either way. The target
  // spans x from 0 to 799, so a window starting at 800 only touches it.
  const std::vector<Case> cases = {
      {"same layer", window(2, 200, 200, "", 100, 100, 3), true},
      {"higher layer", window(2, 200, 200, "", 100, 100, 1000), true},
      {"lower layer", window(2, 200, 200, "", 100, 100, 0), false},
      {"narrow", window(2, 159, 600, "", 100, 100, 3), false},
      {"short", window(2, 600, 159, "", 100, 100, 3), false},
      {"off screen", window(2, 200, 200, "", 100, 100, 3, false), false},
      {"not overlapping", window(2, 200, 200, "", 800, 0, 3), false},
      {"the window itself", window(1, 200, 200, "", 100, 100, 3), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The target is in the list as well, as it would be in a full window listing, and must not
    // count as covering itself.
    EXPECT_EQ(OverlayWindow::isCovered(target, {target, c.other}), c.covered);
  }
}

}  // namespace
}  // namespace quillory
