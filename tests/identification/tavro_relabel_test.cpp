/*
 * Checks which finished caption lines are given to a tavro once it is detected, and which identity
 * a growing line keeps. The helpers build DisplayLine values, LineViews::of() splits them into
 * parallel lists, and the functions under test answer with indices into those lists.
 * UnassignedTavroStretch finds the trailing placeholder lines, and DetectionRelabel::plan()
 * combines such lines with recent ones and the live line. Times are seconds after one fixed date,
 * so no test depends on the clock.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/caption/display_line.h"
#include "identification/detection_relabel.h"
#include "identification/tavro_join_identity.h"
#include "identification/unassigned_tavro_stretch.h"
#include "tests/identification/identification_test_support.h"

namespace quillory {
namespace {

using Indices = std::vector<std::size_t>;

const Date noon = dateFromSeconds(1'800'000'000);
// Turns the small numbers in the cases into dates: 9.5 is nine and a half seconds after the fixed
// start.
Date at(double secondsAfterNoon) {
  return addingSeconds(noon, secondsAfterNoon);
}

// A committed line. `profile` is the stamp's profile letter; `leader` the transitional leader.
DisplayLine tavro(std::string label, std::optional<char> profile, std::optional<double> started,
                  double finalized, bool settled = false,
                  std::optional<char> leader = std::nullopt) {
  DisplayLine line;
  line.speaker = std::move(label);
  line.stream = Speaker::tavro;
  line.body = "words";
  if (profile) line.stamp.profileID = profileId(*profile);
  line.stamp.colorHex = "#FF9EC7";
  // Without a start the field stays unset, which the plan has to handle by looking at the end of
  // the line instead.
  if (started) line.startedAt = at(*started);
  line.finalizedAt = at(finalized);
  line.settledUnknown = settled;
  if (leader) line.transitionalLeader = profileId(*leader);
  return line;
}
// Has no start and no profile. Passing Speaker::meTyped makes it a typed note, which the stretch
// passes over just like a spoken user line.
DisplayLine me(double finalized, Speaker stream = Speaker::me) {
  DisplayLine line;
  line.speaker = "Me";
  line.stream = stream;
  line.body = "words";
  line.stamp.colorHex = "#7FC8FF";
  line.finalizedAt = at(finalized);
  return line;
}

// Goes through the same views as the plan, so these cases also cover how of() reads label, stream
// and profile from a line.
Indices stretchOf(const std::vector<DisplayLine>& lines) {
  const auto views = DetectionRelabel::LineViews::of(lines);
  return UnassignedTavroStretch::indices(views.isTavro, views.labels, views.hasProfile);
}

TEST(UnassignedTavroStretch, IsTheTrailingRunOfPlaceholderLines) {
  struct Case {
    const char* name;
    std::vector<DisplayLine> lines;
    Indices stretch;
  };
  const std::vector<Case> cases = {
      {"user lines between are passed over",
       {tavro("Ava", 'A', 1, 2), me(3), tavro("Tavro", std::nullopt, 4, 5), me(6),
        tavro("Tavro", std::nullopt, 7, 8)},
       {2, 4}},
      {"a last placeholder line with a profile has an identity",
       {tavro("Tavro", std::nullopt, 1, 2), tavro("Tavro", 'A', 3, 4)},
       {}},
      {"a named line without a profile has an identity",
       {tavro("Tavro", std::nullopt, 1, 2), tavro("Ava", std::nullopt, 3, 4),
        tavro("Tavro", std::nullopt, 5, 6)},
       {2}},
      {"the label compares exactly", {tavro("tavro", std::nullopt, 1, 2)}, {}},
      {"typed notes are not the tavro's",
       {tavro("Tavro", std::nullopt, 1, 2), me(3, Speaker::meTyped)},
       {0}},
      {"only user lines", {me(1), me(2)}, {}},
      {"no lines", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stretchOf(c.lines), c.stretch);
  }
}

// Lists that do not line up cannot be matched by index, so the answer is empty rather than a
// guess. The last call shows that the same values give a stretch once the lengths agree.
TEST(UnassignedTavroStretch, ViewsOfUnequalLengthGiveNoStretch) {
  EXPECT_EQ(UnassignedTavroStretch::indices({true, true}, {"Tavro"}, {false, false}), Indices{});
  EXPECT_EQ(UnassignedTavroStretch::indices({true}, {"Tavro"}, {}), Indices{});
  EXPECT_EQ(UnassignedTavroStretch::indices({true}, {"Tavro"}, {false}), Indices{0});
}

// Plans for a detected stretch that began at 10.0 s, so the cutoff is 9.0 s.
struct PlanCase {
  std::string name;
  std::vector<DisplayLine> lines;
  std::optional<std::size_t> liveIndex;
  std::optional<char> leader;
  Indices plan;
};

class DetectionRelabelPlan : public testing::TestWithParam<PlanCase> {};

TEST_P(DetectionRelabelPlan, TakesTheLinesOfTheStretch) {
  const PlanCase& c = GetParam();
  // The window is one second: a stretch detected at 10.0 reaches back to 9.0. The assertion after
  // it stops the test if that changes, since the times in all the cases are chosen around 9.0.
  const Date cutoff = DetectionRelabel::cutoff(at(10));
  ASSERT_EQ(cutoff, at(9));
  const std::optional<Uuid> leader =
      c.leader ? std::optional(profileId(*c.leader)) : std::nullopt;
  EXPECT_EQ(DetectionRelabel::plan(DetectionRelabel::LineViews::of(c.lines), cutoff, c.liveIndex,
                                   leader),
            c.plan);
}

// A recent tavro line is taken whatever its profile, and the cutoff itself still counts: a start
// at 9.0 is in, while 8.9 is out even though that line ended at 9.5. Older lines need to be
// unsettled and in the trailing stretch, or settled with the same leader as the detection. With
// leader A, lines led by B or by nobody stay. The live line is taken regardless of age, but not if
// the index points at a user line or past the end.
INSTANTIATE_TEST_SUITE_P(
    Relabel, DetectionRelabelPlan,
    testing::ValuesIn(std::vector<PlanCase>{
        {"RecentLinesFromOneWindowBeforeTheStretch",
         {tavro("Bea", 'B', 8.9, 9.5), tavro("Bea", 'B', 9.2, 9.8), me(9.9),
          tavro("Bea", 'B', 9.0, 9.9)},
         std::nullopt,
         'A',
         {1, 3}},
        {"LineWithoutAStartIsJudgedByItsEnd",
         {tavro("Bea", 'B', std::nullopt, 8.99), tavro("Bea", 'B', std::nullopt, 9.0)},
         std::nullopt,
         'A',
         {1}},
        {"RecentUserLinesAreNeverTaken", {me(9.5), me(12)}, std::nullopt, 'A', {}},
        {"OldAssignedLinesStay",
         {tavro("Ava", 'A', 1, 2), tavro("Bea", 'B', 3, 4), me(5)},
         std::nullopt,
         'A',
         {}},
        {"UnsettledTrailingPlaceholderLinesAreTakenHoweverOld",
         {tavro("Ava", 'A', 1, 2), tavro("Tavro", std::nullopt, 3, 4), me(5),
          tavro("Tavro", std::nullopt, 6, 7)},
         std::nullopt,
         'A',
         {1, 3}},
        {"SettledTrailingLinesFollowTheirLeader",
         {tavro("Tavro", std::nullopt, 1, 2, false), tavro("Tavro", std::nullopt, 3, 4, true, 'B'),
          tavro("Tavro", std::nullopt, 5, 6, true, 'A'),
          tavro("Tavro", std::nullopt, 7, 8, true)},
         std::nullopt,
         'A',
         {0, 2}},
        {"WithoutALeaderSettledLinesStay",
         {tavro("Tavro", std::nullopt, 1, 2, false), tavro("Tavro", std::nullopt, 3, 4, true, 'A'),
          tavro("Tavro", std::nullopt, 5, 6, true)},
         std::nullopt,
         std::nullopt,
         {0}},
        {"SettledLineIsStillTakenWhenRecent",
         {tavro("Tavro", std::nullopt, 1, 2, true, 'B'), tavro("Tavro", std::nullopt, 9.5, 10, true)},
         std::nullopt,
         std::nullopt,
         {1}},
        {"PlaceholderLinesBeforeAnAssignedLineAreOutsideTheStretch",
         {tavro("Tavro", std::nullopt, 1, 2), tavro("Ava", 'A', 3, 4), me(5)},
         std::nullopt,
         'A',
         {}},
        {"TheLiveLineIsTaken",
         {tavro("Ava", 'A', 1, 2), tavro("Ava", 'A', 3, 4), me(5)},
         std::size_t{1},
         'B',
         {1}},
        {"ALiveIndexOnAUserLineTakesNothing",
         {tavro("Ava", 'A', 1, 2), me(5)},
         std::size_t{1},
         'B',
         {}},
        {"ALiveIndexPastTheEndTakesNothing", {tavro("Ava", 'A', 1, 2)}, std::size_t{7}, 'B', {}},
        {"NoLines", {}, std::nullopt, 'A', {}},
    }),
    [](const testing::TestParamInfo<PlanCase>& info) { return info.param.name; });

TEST(DetectionRelabel, ViewsOfUnequalLengthGiveNoPlan) {
  const std::vector<DisplayLine> lines = {tavro("Tavro", std::nullopt, 9.5, 10),
                                          tavro("Tavro", std::nullopt, 9.6, 10)};
  const auto full = DetectionRelabel::LineViews::of(lines);
  // Shows that intact views do give a plan, so the empty results below come from the broken
  // lengths.
  ASSERT_EQ(DetectionRelabel::plan(full, at(9), std::nullopt, std::nullopt), (Indices{0, 1}));

  // Each round spoils one list, making it shorter, longer or empty.
  for (int broken = 0; broken < 4; ++broken) {
    SCOPED_TRACE(broken);
    auto views = full;
    switch (broken) {
      case 0: views.labels.pop_back(); break;
      case 1: views.hasProfile.push_back(false); break;
      case 2: views.startedAt.pop_back(); break;
      case 3: views.finalizedAt.clear(); break;
    }
    // Passes a live index as well: even the live line is not taken when the views disagree.
    EXPECT_EQ(DetectionRelabel::plan(views, at(9), std::size_t{0}, std::nullopt), Indices{});
  }
}

TEST(DetectionRelabel, SettledAndLeaderViewsThatDoNotFitAreLeftOut) {
  // Old lines of the trailing stretch: settled ones stay while the settled view fits.
  const std::vector<DisplayLine> lines = {tavro("Tavro", std::nullopt, 1, 2, true, 'A'),
                                          tavro("Tavro", std::nullopt, 3, 4, true, 'B')};
  auto views = DetectionRelabel::LineViews::of(lines);
  EXPECT_EQ(DetectionRelabel::plan(views, at(9), std::nullopt, profileId('A')), Indices{0});

  // Without usable leaders no settled line can be matched to A, so both stay.
  auto noLeaders = views;
  noLeaders.leaders.pop_back();
  EXPECT_EQ(DetectionRelabel::plan(noLeaders, at(9), std::nullopt, profileId('A')), Indices{});

  // Without the settled view the lines count as unsettled, and both are taken as part of the
  // trailing stretch.
  auto noSettled = views;
  noSettled.settled.clear();
  EXPECT_EQ(DetectionRelabel::plan(noSettled, at(9), std::nullopt, std::nullopt),
            (Indices{0, 1}));
}

// The earlier identity survives in one situation: it has a profile, the new one has none, and the
// new label is just the placeholder. A real name or a profile on the new side replaces it. Label
// and stamp are always taken together from the same side.
TEST(TavroJoinIdentity, AGrowingLineKeepsItsProfileOverThePlaceholder) {
  const LineColorStamp ava{profileId('A'), "#112233"};
  const LineColorStamp bea{profileId('B'), "#445566"};
  const LineColorStamp plain{std::nullopt, "#FF9EC7"};
  struct Case {
    const char* name;
    std::string earlierLabel;
    LineColorStamp earlierStamp;
    std::string newLabel;
    LineColorStamp newStamp;
    TavroJoinIdentity::Identity joined;
  };
  const std::vector<Case> cases = {
      {"profile dropped, placeholder", "Ava", ava, "Tavro", plain, {"Ava", ava}},
      {"profile dropped, another name", "Ava", ava, "Bea", plain, {"Bea", plain}},
      {"another profile", "Ava", ava, "Bea", bea, {"Bea", bea}},
      {"placeholder with a profile", "Ava", ava, "Tavro", bea, {"Tavro", bea}},
      {"earlier line without a profile", "Tavro", plain, "Tavro", plain, {"Tavro", plain}},
      {"earlier line without a profile, new one with", "Cy", plain, "Ava", ava, {"Ava", ava}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TavroJoinIdentity::resolve(c.earlierLabel, c.earlierStamp, c.newLabel, c.newStamp),
              c.joined);
  }
}

}  // namespace
}  // namespace quillory
