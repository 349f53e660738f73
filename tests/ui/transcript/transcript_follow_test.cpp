/*
 * Checks the rule that decides whether the transcript goes to its end on an update. A table row
 * sets the previous setting and the reader's place, calls update() and hands the returned action
 * to performed(), which settles whether the reader sticks to the end for the next update.
 */
#include "ui/transcript/transcript_follow.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using Action = TranscriptFollow::Action;

struct FollowCase {
  const char* name;
  bool autoScrollBefore;  // the setting at the previous update
  bool stick;
  bool autoScroll;
  bool contentChanged;
  double gap;
  Action action;
  bool stickAfter;
  bool measures;  // the gap is asked for
};

void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.name; }

class TranscriptFollowTable : public ::testing::TestWithParam<FollowCase> {};

TEST_P(TranscriptFollowTable, DecidesByTheStickToEndRule) {
  const FollowCase& c = GetParam();
  TranscriptFollow follow(c.autoScrollBefore);
  // Set the reader's place first, as the last scroll left it.
  follow.readerScrolled(c.stick ? 0 : 500);
  bool measured = false;
  // The gap is asked for in one case only: auto-scroll was on and stays on, the content changed
  // and the reader does not stick. Then 47.9 goes to the end and 48 keeps the place.
  const Action action = follow.update(c.autoScroll, c.contentChanged, [&] {
    measured = true;
    return c.gap;
  });
  EXPECT_EQ(action, c.action);
  EXPECT_EQ(measured, c.measures);
  follow.performed(action);
  // renderKeepPlace ends the sticking even for a reader who was at the end, since new lines go
  // below. Both actions that go to the end restore it, and none leaves it as it was.
  EXPECT_EQ(follow.stick(), c.stickAfter);
  EXPECT_EQ(follow.following(), c.autoScroll);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TranscriptFollowTable,
    ::testing::Values(
        FollowCase{"OffUnchanged", false, true, false, false, 0, Action::none, true, false},
        FollowCase{"OffChangedKeepsThePlace", false, true, false, true, 0, Action::renderKeepPlace, false, false},
        FollowCase{"TurnedOnUnchangedJumpsToTheEnd", false, false, true, false, 500, Action::scrollToEnd, true, false},
        FollowCase{"TurnedOnChanged", false, false, true, true, 500, Action::renderToEnd, true, false},
        FollowCase{"OnAtTheEndUnchanged", true, true, true, false, 0, Action::none, true, false},
        FollowCase{"OnAtTheEndChanged", true, true, true, true, 0, Action::renderToEnd, true, false},
        FollowCase{"OnScrolledBackUnchanged", true, false, true, false, 500, Action::none, false, false},
        FollowCase{"OnScrolledBackNearTheEnd", true, false, true, true, 47.9, Action::renderToEnd, true, true},
        FollowCase{"OnScrolledBackExactly48", true, false, true, true, 48, Action::renderKeepPlace, false, true},
        FollowCase{"OnScrolledBackFar", true, false, true, true, 300, Action::renderKeepPlace, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TranscriptFollow, TheReaderWithin48PixelsOfTheEndSticks) {
  TranscriptFollow follow;
  EXPECT_TRUE(follow.stick());
  follow.readerScrolled(48);
  EXPECT_FALSE(follow.stick());
  follow.readerScrolled(47.5);
  EXPECT_TRUE(follow.stick());
}

}  // namespace
}  // namespace quillory
