/*
 * Checks how a window's frame is stored as text, judged when it is read back, guarded while the
 * window moves, and logged. Rectangles go to text and back without loss; a stored one is then
 * kept, moved onto a screen or refused. The guard looks at a proposed frame and, on rejection,
 * supplies the one to use instead. Everything works on plain values with the screens passed in, so
 * no window or display is needed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/geometry/window_frame_guard.h"
#include "core/geometry/window_frame_log.h"
#include "core/geometry/window_frame_restore.h"
#include "core/geometry/window_rect.h"

// Every rectangle here is y-down: the top edge is y, the title strip the top 28 points.
namespace quillory {
namespace {

using Outcome = WindowFrameRestore::Outcome;
using Rejection = WindowFrameGuard::Rejection;

const WindowRect screenA{0, 0, 1280, 800};
// The panel takes 30 points off the top, so y rises by 30 and the bottom edge stays at 800.
const WindowRect screenAVisible{0, 30, 1280, 770};  // a panel along the top
// Shares the edge x = 1280 with the first screen but is taller, so a frame can fit here and still
// be too high for the other.
const WindowRect screenB{1280, 0, 1920, 1080};

TEST(WindowRectText, ShortestDecimalsWithAFraction) {
  struct Case {
    const char* name;
    WindowRect rect;
    const char* text;
  };
  // Each number uses the fewest digits that identify it, but at least one after the point, and no
  // exponent: 1e6 is written out as 1000000.0.
  const std::vector<Case> cases = {
      {"whole and half", {120, 80.5, 760, 680}, "120.0,80.5,760.0,680.0"},
      {"negative", {-1280, -0.25, 41, 1e6}, "-1280.0,-0.25,41.0,1000000.0"},
      {"tenths", {0.1, 0.2, 100.3, 50.7}, "0.1,0.2,100.3,50.7"},
      {"small fraction", {0.0001, 0, 50, 50}, "0.0001,0.0,50.0,50.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.rect.text(), c.text);
  }
}

TEST(WindowRectText, RoundTripsEveryDouble) {
  // The comparison is exact, so the text must carry enough digits to tell neighbouring doubles
  // apart, such as 100 and the next one above it. All sizes stay above 40 because parse refuses
  // anything smaller, which would hide a rounding error behind an empty result.
  const std::vector<WindowRect> rects = {
      {1.0 / 3, -2.0 / 3, 760.123456789, 41.000000000001},
      {-12345.6789, 98765.4321, 1e5 + 0.1, 40.5},
      {std::nextafter(100.0, 200.0), 0, std::nextafter(41.0, 0.0), 700},
  };
  for (const auto& rect : rects) {
    SCOPED_TRACE(rect.text());
    EXPECT_EQ(WindowRect::parse(rect.text()), rect);
  }
}

TEST(WindowRectParse, Table) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<WindowRect> parsed;
  };
  const WindowRect four{10, 20, 300, 400};
  // Text is split at commas and pieces that are not numbers are dropped; exactly four must remain.
  // So "10,20,wide,300,400" parses, while "10px,20,300,400" is left with three and fails. Spaces
  // around a piece, Unicode ones included, are trimmed, but a line break is not. Values must be
  // finite, and width and height strictly more than 40.
  const std::vector<Case> cases = {
      {"plain", "10,20,300,400", four},
      {"spaces and tabs around", " 10 ,\t20\t, 300 ,400  ", four},
      {"no-break and ideographic spaces", "\u00a010,20\u3000,300,400", four},
      {"comma at the start", ",10,20,300,400", four},
      {"comma at the end", "10,20,300,400,", four},
      {"two commas in a row", "10,20,,300,400", four},
      {"a word between two commas is dropped", "10,20,wide,300,400", four},
      {"five numbers", "10,20,300,400,5", std::nullopt},
      {"three numbers", "10,20,300", std::nullopt},
      {"empty text", "", std::nullopt},
      {"width exactly 40", "10,20,40,400", std::nullopt},
      {"height exactly 40", "10,20,300,40", std::nullopt},
      {"40.5 parses", "10,20,40.5,40.5", WindowRect{10, 20, 40.5, 40.5}},
      {"negative width", "10,20,-300,400", std::nullopt},
      {"infinite x", "inf,20,300,400", std::nullopt},
      {"infinite height", "10,20,300,infinity", std::nullopt},
      {"not a number y", "10,nan,300,400", std::nullopt},
      {"not a number width", "10,20,nan,400", std::nullopt},
      {"exponent and sign", "+1e1,-2e1,3e2,4e2", WindowRect{10, -20, 300, 400}},
      {"hexadecimal", "0x10,20,300,400", WindowRect{16, 20, 300, 400}},
      {"a leading line break spoils the piece", "\n10,20,300,400", std::nullopt},
      {"a trailing line break spoils the piece", "10,20,300,400\n", std::nullopt},
      {"trailing garbage spoils the piece", "10px,20,300,400", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WindowRect::parse(c.text), c.parsed);
  }
}

TEST(WindowFrameRestore, SpaceSizedWithinLessThanOnePoint) {
  struct Case {
    const char* name;
    WindowRect frame;
    bool spaceSized;
  };
  // All four values must lie less than one point from those of the same screen. A difference of
  // 0.9 in each still matches; a single difference of 1 does not.
  const std::vector<Case> cases = {
      {"equal", screenA, true},
      {"0.9 off on every value", {0.9, -0.9, 1280.9, 799.1}, true},
      {"1 off in x", {1, 0, 1280, 800}, false},
      {"1 off in height", {0, 0, 1280, 801}, false},
      {"the second screen", {1280.5, 0, 1920, 1080}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WindowFrameRestore::isSpaceSized(c.frame, {screenA, screenB}), c.spaceSized);
  }
  // With no screens there is nothing to match.
  EXPECT_FALSE(WindowFrameRestore::isSpaceSized(screenA, {}));
}

TEST(WindowFrameRestore, TitleStripNeeds24By8OnOneScreen) {
  struct Case {
    const char* name;
    WindowRect frame;
    bool visible;
  };
  // The overlap is measured on the strip, not the whole window. At x = 1256 there are 24 points
  // left before the edge at 1280, and at y = 792 there are 8 before 800; a tenth less in either
  // direction fails. With y = -20 the strip runs from -20 to 8, which shows just enough. At y =
  // -100 it ends at -72, so the window counts as hidden although its body reaches down to 200.
  const std::vector<Case> cases = {
      {"well inside", {100, 100, 400, 300}, true},
      {"24 by 8 at the bottom-right corner", {1256, 792, 400, 300}, true},
      {"23.9 wide at the right edge", {1256.1, 792, 400, 300}, false},
      {"7.9 high at the bottom edge", {1256, 792.1, 400, 300}, false},
      {"24 wide at the left edge", {-376, 100, 400, 300}, true},
      {"strip 8 below the top edge", {100, -20, 400, 300}, true},
      {"strip 7.9 below the top edge", {100, -20.1, 400, 300}, false},
      {"body visible but title strip above the screen", {100, -100, 400, 300}, false},
      {"beyond the screen", {3100, 500, 400, 300}, false},
      {"short window: strip runs below its bottom", {100, 780, 400, 41}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WindowFrameRestore::titleStripVisible(c.frame, {screenA}), c.visible);
  }
  // The same frame was hidden with the first screen alone. The second one ends at 3200, so 100
  // points of the strip show on it.
  EXPECT_TRUE(WindowFrameRestore::titleStripVisible({3100, 500, 400, 300}, {screenA, screenB}));
  EXPECT_FALSE(WindowFrameRestore::titleStripVisible({5000, 500, 400, 300}, {screenA, screenB}));
  EXPECT_FALSE(WindowFrameRestore::titleStripVisible({100, 100, 400, 300}, {}));
}

// One call of decide with its result. The visible frames are used for the title strip test and as
// places to put the window, the full ones for recognizing a space-sized frame. When main is empty,
// the first visible frame is the target. The frame in the decision is empty when the stored one
// cannot be used or there is nowhere to put it.
struct DecideCase {
  const char* name;
  WindowRect stored;
  std::vector<WindowRect> visible;
  std::optional<WindowRect> main;
  std::vector<WindowRect> full;
  WindowFrameRestore::Decision decision;
};

class WindowFrameRestoreDecide : public testing::TestWithParam<DecideCase> {};

TEST_P(WindowFrameRestoreDecide, Table) {
  const auto& c = GetParam();
  EXPECT_EQ(WindowFrameRestore::decide(c.stored, c.visible, c.main, c.full), c.decision);
  // The short form must agree with the full decision, including an empty result.
  EXPECT_EQ(WindowFrameRestore::correctedFrame(c.stored, c.visible, c.main, c.full),
            c.decision.frame);
}

// Corrected frames are capped to the target's size and centred in it. A 1400 by 500 frame on the
// 1280 by 770 area at y = 30 becomes 1280 by 500 at y = 30 + (770 - 500) / 2 = 165. The
// space-sized test comes before the strip test, so such a frame is corrected even though its strip
// shows. A 1 by 1 target cannot show a 24 by 8 strip, so it refuses an off-screen frame, yet a
// space-sized one is still squeezed into it.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowFrameRestoreDecide,
    testing::Values(
        DecideCase{"kept", {100, 100, 760, 680}, {screenAVisible}, screenAVisible, {screenA},
                   {Outcome::kept, WindowRect{100, 100, 760, 680}}},
        DecideCase{"kept needs no target", {100, 100, 760, 680}, {screenAVisible}, std::nullopt,
                   {screenA}, {Outcome::kept, WindowRect{100, 100, 760, 680}}},
        DecideCase{"width 40 is unusable", {100, 100, 40, 680}, {screenAVisible}, screenAVisible,
                   {screenA}, {Outcome::unusable, std::nullopt}},
        DecideCase{"space-sized within half a point though its strip shows",
                   {0.5, 0.5, 1279.5, 799.5}, {screenAVisible}, screenAVisible, {screenA},
                   {Outcome::correctedSpace, WindowRect{0.25, 30, 1279.5, 770}}},
        DecideCase{"1 point off is not space-sized", {1, 0, 1280, 800}, {screenA}, screenA,
                   {screenA}, {Outcome::kept, WindowRect{1, 0, 1280, 800}}},
        DecideCase{"off-screen: clamped and centred on the main screen",
                   {3000, 200, 1400, 500}, {screenAVisible}, screenAVisible, {screenA},
                   {Outcome::correctedOffScreen, WindowRect{0, 165, 1280, 500}}},
        DecideCase{"23.9 points of strip with a main screen", {1256.1, 792, 400, 300}, {screenA},
                   screenA, {screenA}, {Outcome::correctedOffScreen, WindowRect{440, 250, 400, 300}}},
        DecideCase{"off-screen without a main screen uses the first visible frame",
                   {-3000, 200, 400, 300}, {screenB, screenA}, std::nullopt, {screenB, screenA},
                   {Outcome::correctedOffScreen, WindowRect{2040, 390, 400, 300}}},
        DecideCase{"no screens at all", {100, 100, 400, 300}, {}, std::nullopt, {},
                   {Outcome::noScreen, std::nullopt}},
        DecideCase{"no target even when it equals a full frame", screenA, {}, std::nullopt,
                   {screenA}, {Outcome::noScreen, std::nullopt}},
        DecideCase{"a 1 by 1 target refuses an off-screen frame", {3000, 200, 400, 300},
                   {WindowRect{0, 0, 1, 1}}, WindowRect{0, 0, 1, 1}, {screenA},
                   {Outcome::noScreen, std::nullopt}},
        DecideCase{"a 1 by 1 target still fits a space-sized frame", screenA,
                   {WindowRect{0, 0, 1, 1}}, WindowRect{0, 0, 1, 1}, {screenA},
                   {Outcome::correctedSpace, WindowRect{0, 0, 1, 1}}}),
    [](const testing::TestParamInfo<DecideCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in these names and needs them
      // unique, so two cases must differ in more than punctuation.
      std::string name;
      for (char ch : std::string(info.param.name)) {
        // The cast matters because std::isalnum is undefined for negative values, which a plain
        // char can hold.
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      }
      return name;
    });

TEST(WindowFrameRestore, FittedToScreenCapsSizeAndKeepsWhatFits) {
  EXPECT_EQ(WindowFrameRestore::fittedToScreen({100, 100, 400, 300}, {screenA}),
            (WindowRect{100, 100, 400, 300}));
  EXPECT_EQ(WindowFrameRestore::fittedToScreen({100, 100, 1600, 1000}, {screenAVisible}),
            (WindowRect{0, 30, 1280, 770}));
  // This frame spans x from 1200 to 1700, with 80 points on the first screen and 420 on the
  // second, and is fitted to the second. The height is capped at 1080, which forces y to 0, and x
  // moves up to the screen's left edge.
  EXPECT_EQ(WindowFrameRestore::fittedToScreen({1200, 100, 500, 1200}, {screenA, screenB}),
            (WindowRect{1280, 0, 500, 1080}));
  // A frame that touches no screen comes back unchanged, even when it is larger than the screen.
  EXPECT_EQ(WindowFrameRestore::fittedToScreen({9000, 0, 5000, 5000}, {screenA}),
            (WindowRect{9000, 0, 5000, 5000}));
}

// Both window modes store a frame, and with a shared key each would overwrite the other's.
TEST(WindowFrameRestore, KeysDiffer) {
  EXPECT_EQ(WindowFrameRestore::defaultsKey(true), "miniWindowFrame");
  EXPECT_NE(WindowFrameRestore::defaultsKey(false), "miniWindowFrame");
}

TEST(WindowFrameGuard, Table) {
  struct Case {
    const char* name;
    std::optional<WindowRect> remembered;
    bool mini;
    WindowRect proposed;
    std::optional<Rejection> rejection;
  };
  const WindowRect miniFrame{100, 100, 360, 220};
  // A zoom is a frame whose four values all lie within 8 points, inclusive, of a visible frame; it
  // is rejected in either mode. The growth rule needs Mini mode and a remembered frame: from a
  // height of 220, 420 is 200 more and is rejected, while 419.9 passes. An empty result means the
  // proposed frame is accepted.
  const std::vector<Case> cases = {
      {"zoom within 8 in Mini", miniFrame, true, {8, 38, 1272, 762}, Rejection::greenZoom},
      {"zoom within 8 in Full", std::nullopt, false, {-8, 22, 1288, 778}, Rejection::greenZoom},
      {"8.01 off is no zoom", miniFrame, false, {8.01, 30, 1280, 770}, std::nullopt},
      {"Mini growing 200", miniFrame, true, {100, 100, 360, 420}, Rejection::displayCrossGrow},
      {"Mini growing 199.9", miniFrame, true, {100, 100, 360, 419.9}, std::nullopt},
      {"Full growing 200", miniFrame, false, {100, 100, 360, 420}, std::nullopt},
      {"Mini growing without a remembered frame", std::nullopt, true, {100, 100, 360, 900},
       std::nullopt},
      {"an ordinary move", miniFrame, true, {300, 200, 360, 220}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WindowFrameGuard::check(c.remembered, {screenAVisible}, c.mini, c.proposed),
              c.rejection);
  }
}

TEST(WindowFrameGuard, RevertedFrameKeepsLeftAndTopEdgesInsideOneScreen) {
  struct Case {
    const char* name;
    WindowRect remembered;
    WindowRect proposed;
    std::vector<WindowRect> screens;
    WindowRect reverted;
  };
  // Its position is not used in the cases below: the reverted frame takes its size from here and
  // its left and top edges from the proposal.
  const WindowRect mini{0, 0, 360, 220};
  // The size is restored first and the frame then pushed inside the screen that holds the proposed
  // top-left corner. For the corner at 3100, 1000 that is the second screen, ending at 3200 and
  // 1080, so the frame moves to 3200 - 360 = 2840 and 1080 - 220 = 860. A corner on no screen uses
  // the first in the list, and without screens nothing is clamped.
  const std::vector<Case> cases = {
      {"edges kept", mini, {100, 50, 360, 600}, {screenA}, {100, 50, 360, 220}},
      {"past the right edge", mini, {1100, 50, 360, 600}, {screenA}, {920, 50, 360, 220}},
      {"past the bottom edge", mini, {100, 700, 360, 600}, {screenA}, {100, 580, 360, 220}},
      {"above the top edge", mini, {100, -50, 360, 600}, {screenAVisible}, {100, 30, 360, 220}},
      {"left of the screen", mini, {-100, 50, 360, 600}, {screenA}, {0, 50, 360, 220}},
      {"larger than the screen shrinks", {0, 0, 1500, 900}, {100, 50, 1500, 1200}, {screenA},
       {0, 0, 1280, 800}},
      {"the screen under the top-left corner", mini, {3100, 1000, 360, 600}, {screenA, screenB},
       {2840, 860, 360, 220}},
      {"corner on no screen: the first one", mini, {-900, 50, 360, 600}, {screenB, screenA},
       {1280, 50, 360, 220}},
      {"no screens: unclamped", mini, {-900, -50, 360, 600}, {}, {-900, -50, 360, 220}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WindowFrameGuard::revertedFrame(c.remembered, c.proposed, c.screens), c.reverted);
    EXPECT_EQ(WindowFrameGuard::frameAfterRejection(Rejection::displayCrossGrow, c.remembered,
                                                    c.proposed, c.screens),
              c.reverted);
    // After a zoom the remembered frame returns whole, position included, unlike the growth case
    // above.
    EXPECT_EQ(WindowFrameGuard::frameAfterRejection(Rejection::greenZoom, c.remembered,
                                                    c.proposed, c.screens),
              c.remembered);
  }
}

TEST(WindowFrameCommit, OnlyWithEveryFlagClear) {
  EXPECT_TRUE(WindowFrameCommit::shouldSave(false, false, false, false));
  // Sets one flag at a time, so each must block the save by itself.
  for (int flag = 0; flag < 4; ++flag) {
    SCOPED_TRACE(flag);
    EXPECT_FALSE(WindowFrameCommit::shouldSave(flag == 0, flag == 1, flag == 2, flag == 3));
  }
}

TEST(WindowFrameLog, ExactLines) {
  // Each entry gives the visible frame first and the full one second; the order of the log text
  // follows it.
  const std::vector<ScreenFrames> two = {{screenAVisible, screenA}, {screenB, screenB}};
  EXPECT_EQ(WindowFrameLog::screens({}), "none");
  EXPECT_EQ(WindowFrameLog::screens(two),
            "visible=0.0,30.0,1280.0,770.0 full=0.0,0.0,1280.0,800.0; "
            "visible=1280.0,0.0,1920.0,1080.0 full=1280.0,0.0,1920.0,1080.0");
  const WindowRect frame{120, 80.5, 760, 680};
  EXPECT_EQ(WindowFrameLog::save(false, "move", frame, "120.0,80.5,760.0,680.0"),
            "window full save why=move settled=120.0,80.5,760.0,680.0 "
            "wrote=\"120.0,80.5,760.0,680.0\" key=fullWindowFrame");
  // The text that was read is quoted as it stood, while the applied frame is printed through the
  // rectangle's own text form.
  EXPECT_EQ(WindowFrameLog::restore(true, "launch", "1,2,300,400", frame, {}),
            "window mini restore why=launch read=\"1,2,300,400\" key=miniWindowFrame "
            "applied=120.0,80.5,760.0,680.0 screens none");
  EXPECT_EQ(WindowFrameLog::correction(true, "off-screen", "x", frame, {{screenA, screenA}}),
            "window mini correction why=off-screen read=\"x\" key=miniWindowFrame "
            "applied=120.0,80.5,760.0,680.0 screens visible=0.0,0.0,1280.0,800.0 "
            "full=0.0,0.0,1280.0,800.0");
  // The two empty values print nothing, but a list that is given and empty prints "screens none".
  // That is why its type is spelled out here; the last check leaves the argument out and gets no
  // screens part at all.
  EXPECT_EQ(WindowFrameLog::skip(false, "launch no-saved-value", std::nullopt, std::nullopt,
                                 std::vector<ScreenFrames>{}),
            "window full skip why=launch no-saved-value key=fullWindowFrame screens none");
  EXPECT_EQ(WindowFrameLog::skip(true, "green-zoom", frame, std::string("a,b")),
            "window mini skip why=green-zoom key=miniWindowFrame "
            "settled=120.0,80.5,760.0,680.0 read=\"a,b\"");
  EXPECT_EQ(WindowFrameLog::skip(true, "switch no-saved-value"),
            "window mini skip why=switch no-saved-value key=miniWindowFrame");
}

}  // namespace
}  // namespace quillory
