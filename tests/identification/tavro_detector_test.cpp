/*
 * Drives a detector with hand-written distances and frame deltas, and checks both the tick it
 * returns and the state it keeps. Most rules are covered by scenarios: table() turns letters into
 * a distance table, step() judges it, and situation() reduces the detector's state to a short word
 * to compare. Each scenario has a fresh detector, but its ticks build on one another, so their
 * order is part of the case. The remaining tests cover the ranking, update(), starting over, and
 * the static predicates at their bounds.
 */
#include "identification/tavro_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tests/identification/identification_test_support.h"

namespace quillory {
namespace {

using namespace DetectionSteps;

// Every ordered comparison with it is false and it does not even equal itself, so a test that
// expects it back has to use isnan.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
// Below the 0.3 limit for a steady picture, so a tick with this delta may count toward unknown.
constexpr float steady = 0.1f;

// A letter listed twice keeps its last distance, and an empty list gives an empty table.
ProfileDistances table(const std::vector<std::pair<char, float>>& entries) {
  ProfileDistances distances;
  for (const auto& [letter, distance] : entries) distances[profileId(letter)] = distance;
  return distances;
}

// One judged picture and what it must give. `after` is the detector's situation after the
// step: a profile's letter, "" for following nothing, "unknown".
struct Tick {
  std::vector<std::pair<char, float>> distances;
  // Without a value there is no proof that the picture is steady, so such a tick cannot count
  // toward unknown.
  std::optional<float> frameDelta;
  DetectionStep step;
  std::string after;
  // The default lets rows that do not switch leave it out; the walk then requires that the tick
  // decided nothing.
  std::optional<char> decision = std::nullopt;
};

// The name becomes part of the test's name, so it must be unique and may hold only letters, digits
// and underscores.
struct Scenario {
  std::string name;
  std::optional<char> forced;  // the profile followed before the first tick
  std::vector<Tick> ticks;
};

// Reads the letter back as the first character of the id's text, which relies on profileId putting
// it there. Unknown is tested first, so it would hide an active profile; the walk checks
// separately that the two never occur together.
std::string situation(const TavroDetector& detector) {
  if (detector.unknown()) return "unknown";
  if (!detector.active()) return "";
  return std::string(1, detector.active()->text()[0]);
}

// The bounds at work: a best up to 0.32 matches, and up to 0.2 may switch at once. An active
// profile at 0.35 against 0.30 is contested and keeps its place. At 0.38 against 0.10 it is beaten
// clearly, yet being nearer than 0.5 it forces a second agreeing tick. At 0.6 against 0.15 the
// switch is immediate.
const std::vector<Scenario>& scenarios() {
  // When only the active profile is near, 0.40 holds against a rival at 0.55 but counts toward
  // unknown against one at 0.50, since the gap must reach 0.12. An active distance that is not a
  // number fails both the contest test and the 0.5 test, so the rival at 0.15 is neither blocked
  // nor let in at once and switches on its second tick.
  static const std::vector<Scenario> all = {
      {"EmptyTableSteadyPicturesDeclareUnknown",
       std::nullopt,
       {{{}, steady, Unknown{1}, ""}, {{}, steady, BecameUnknown{}, "unknown"}}},
      {"EmptyTableWithoutFrameDeltaNeverCounts",
       std::nullopt,
       {{{}, std::nullopt, Ignored{}, ""},
        {{}, std::nullopt, Ignored{}, ""},
        // The streak stayed 0: one steady picture only starts it.
        {{}, steady, Unknown{1}, ""}}},
      {"EmptyTableKeepsTheActiveProfile",
       'A',
       {{{}, steady, Ignored{}, "A"}, {{}, steady, Ignored{}, "A"}, {{}, steady, Ignored{}, "A"}}},
      {"CloseMatchSwitchesAtOnce",
       std::nullopt,
       {{{{'A', 0.15f}}, steady, Switched{1}, "A", 'A'}}},
      {"LooserMatchSwitchesOnTheSecondAgreeingTick",
       std::nullopt,
       {{{{'A', 0.25f}}, steady, Agreeing{1}, ""},
        {{{'A', 0.25f}}, steady, Switched{2}, "A", 'A'},
        {{{'A', 0.25f}}, steady, Holding{}, "A"}}},
      {"ANewCandidateForgetsTheOld",
       std::nullopt,
       {{{{'A', 0.25f}, {'B', 0.5f}}, steady, Agreeing{1}, ""},
        {{{'A', 0.5f}, {'B', 0.25f}}, steady, Agreeing{1}, ""},
        {{{'A', 0.25f}, {'B', 0.5f}}, steady, Agreeing{1}, ""}}},
      {"ContestedPictureKeepsTheActiveProfileAndResetsTheStreak",
       'A',
       {{{{'A', 0.45f}, {'B', 0.5f}}, steady, Unknown{1}, "A"},
        {{{'A', 0.35f}, {'B', 0.30f}}, steady, Ignored{}, "A"},
        {{{'A', 0.45f}, {'B', 0.5f}}, steady, Unknown{1}, "A"}}},
      {"ActiveAtOrAboveTheContestBoundGivesWay",
       'A',
       {{{{'A', 0.45f}, {'B', 0.25f}}, steady, Agreeing{1}, "A"},
        {{{'A', 0.40f}, {'B', 0.30f}}, steady, Switched{2}, "B", 'B'}}},
      {"NearActiveProfileBlocksTheImmediateSwitch",
       'A',
       {{{{'A', 0.38f}, {'B', 0.10f}}, steady, Agreeing{1}, "A"}}},
      {"FarActiveProfileAllowsTheImmediateSwitch",
       'A',
       {{{{'A', 0.6f}, {'B', 0.15f}}, steady, Switched{1}, "B", 'B'}}},
      {"ActiveAtTheInstantBoundAllowsTheImmediateSwitch",
       'A',
       {{{{'A', 0.5f}, {'B', 0.2f}}, steady, Switched{1}, "B", 'B'}}},
      {"MatchBoundaryIsInclusive",
       std::nullopt,
       {{{{'A', 0.32f}}, steady, Agreeing{1}, ""},
        {{{'A', 0.32f}}, steady, Switched{2}, "A", 'A'},
        {{{'A', 0.32f}}, steady, Holding{}, "A"}}},
      {"JustAboveTheMatchBoundaryIsUnmatched",
       std::nullopt,
       {{{{'A', 0.3201f}}, steady, Unknown{1}, ""},
        {{{'A', 0.3201f}}, steady, BecameUnknown{}, "unknown"}}},
      {"InstantBoundaryIsInclusive",
       std::nullopt,
       {{{{'A', 0.2001f}}, steady, Agreeing{1}, ""},
        {{{'B', 0.2f}}, steady, Switched{1}, "B", 'B'}}},
      {"ExactTieGoesToTheIdThatSortsFirst",
       std::nullopt,
       {{{{'C', 0.15f}, {'B', 0.15f}}, steady, Switched{1}, "B", 'B'}}},
      {"HoldingDropsThePendingCandidate",
       'A',
       {{{{'A', 0.45f}, {'B', 0.25f}}, steady, Agreeing{1}, "A"},
        {{{'A', 0.2f}, {'B', 0.3f}}, steady, Holding{}, "A"},
        {{{'A', 0.45f}, {'B', 0.25f}}, steady, Agreeing{1}, "A"}}},
      {"LooseActiveMatchWithNoRivalHolds",
       'A',
       {{{{'A', 0.40f}, {'B', 0.55f}}, steady, Holding{}, "A"},
        {{{'A', 0.54f}}, steady, Holding{}, "A"}}},
      {"LooseActiveMatchWithACloseRivalCountsTowardUnknown",
       'A',
       {{{{'A', 0.40f}, {'B', 0.50f}}, steady, Unknown{1}, "A"},
        {{{'A', 0.40f}, {'B', 0.50f}}, steady, BecameUnknown{}, "unknown"}}},
      {"ActiveProfileBelowTheUnknownBoundBlocksTheCount",
       'A',
       {{{{'A', 0.39f}, {'B', 0.38f}}, steady, Ignored{}, "A"},
        {{{'A', 0.39f}, {'B', 0.38f}}, steady, Ignored{}, "A"}}},
      {"AMovingPictureResetsTheStreak",
       std::nullopt,
       {{{}, steady, Unknown{1}, ""},
        {{}, 0.3f, Ignored{}, ""},
        {{}, steady, Unknown{1}, ""},
        {{}, steady, BecameUnknown{}, "unknown"}}},
      {"UnknownIgnoresUnmatchedPicturesUntilAMatch",
       std::nullopt,
       {{{}, steady, Unknown{1}, ""},
        {{}, steady, BecameUnknown{}, "unknown"},
        {{{'A', 0.5f}}, steady, Ignored{}, "unknown"},
        {{}, steady, Ignored{}, "unknown"},
        {{{'A', 0.25f}}, steady, Agreeing{1}, "unknown"},
        {{{'A', 0.25f}}, steady, Switched{2}, "A", 'A'}}},
      {"UnknownSwitchesAtOnceOnACloseMatch",
       std::nullopt,
       {{{}, steady, Unknown{1}, ""},
        {{}, steady, BecameUnknown{}, "unknown"},
        {{{'A', 0.6f}, {'B', 0.2f}}, steady, Switched{1}, "B", 'B'}}},
      {"DistanceThatIsNotANumberNeverMatches",
       std::nullopt,
       {{{{'A', notANumber}}, steady, Unknown{1}, ""},
        {{{'A', notANumber}}, steady, BecameUnknown{}, "unknown"}}},
      {"DistanceThatIsNotANumberRanksLast",
       std::nullopt,
       {{{{'A', notANumber}, {'B', 0.15f}}, steady, Switched{1}, "B", 'B'}}},
      {"ActiveProfileWithoutANumberNeedsAgreement",
       'A',
       {{{{'A', notANumber}, {'B', 0.15f}}, steady, Agreeing{1}, "A"},
        {{{'A', notANumber}, {'B', 0.15f}}, steady, Switched{2}, "B", 'B'}}},
      {"ActiveProfileWithoutANumberNeverHolds",
       'A',
       {{{{'A', notANumber}}, steady, Ignored{}, "A"}, {{{'A', notANumber}}, steady, Ignored{}, "A"}}},
      {"RivalWithoutANumberDoesNotUnseatALooseActiveMatch",
       'A',
       {{{{'A', 0.45f}, {'B', notANumber}}, steady, Holding{}, "A"}}},
  };
  return all;
}

class TavroDetectorScenario : public testing::TestWithParam<Scenario> {};

// Checks the returned tick and the resulting state separately, because a step can report the right
// thing and still leave a wrong streak or candidate that only shows some ticks later.
TEST_P(TavroDetectorScenario, WalksTickByTick) {
  const Scenario& scenario = GetParam();
  TavroDetector detector;
  // Forcing comes before the first step, so that tick already sees the profile as current.
  if (scenario.forced) detector.force(profileId(*scenario.forced));
  for (std::size_t i = 0; i < scenario.ticks.size(); ++i) {
    const Tick& expected = scenario.ticks[i];
    SCOPED_TRACE("tick " + std::to_string(i + 1));
    // Taken before the step, because a tick names the profile followed when the picture came in,
    // and a switch replaces it during the step.
    const std::optional<Uuid> before = detector.active();
    const DetectionTick tick = detector.step(table(expected.distances), expected.frameDelta);
    EXPECT_EQ(tick.step, expected.step);
    EXPECT_EQ(tick.current, before);
    EXPECT_EQ(tick.decision,
              expected.decision ? std::optional(profileId(*expected.decision)) : std::nullopt);
    EXPECT_EQ(situation(detector), expected.after);
    // What every step keeps.
    EXPECT_TRUE(!detector.unknown() || !detector.active());
    // A count without a candidate would let the next profile to appear inherit agreement it never
    // earned.
    EXPECT_TRUE(detector.pending() || detector.pendingCount() == 0);
    // The tick that reaches the limit switches and clears the count within the same step, so the
    // full count shows up in the step, as in Switched{2}, but never in the stored state. The
    // unknown streak works the same way.
    EXPECT_LT(detector.pendingCount(), TavroDetector::agreementTicks);
    EXPECT_LT(detector.unknownStreak(), TavroDetector::unknownTicks);
  }
}

INSTANTIATE_TEST_SUITE_P(Detector, TavroDetectorScenario, testing::ValuesIn(scenarios()),
                         [](const testing::TestParamInfo<Scenario>& info) {
                           return info.param.name;
                         });

// B and D tie at 0.25, so B must come first by its text. F has no number and is the active
// profile, so it must still be reported as current although it ranks last.
TEST(TavroDetector, RanksByDistanceThenIdTextWhateverTheTableOrder) {
  // Many profiles, so the table's iteration order differs from the ranking.
  std::vector<std::pair<char, float>> entries;
  // The letters are hexadecimal digits, which keeps the ids valid. They run backwards, so
  // insertion order is the opposite of the expected tie order.
  for (char letter : std::string("FEDCBA9876543210")) {
    const float distance = letter == 'F' ? notANumber : (letter == 'D' || letter == 'B') ? 0.25f
                                                                                        : 0.7f;
    entries.emplace_back(letter, distance);
  }
  // Sixteen rotations with three bucket counts give 48 tables with the same content, inserted in
  // different orders and spread over different buckets.
  for (std::size_t shift = 0; shift < entries.size(); ++shift) {
    for (std::size_t buckets : {1u, 7u, 64u}) {
      SCOPED_TRACE("rotation " + std::to_string(shift) + ", buckets " + std::to_string(buckets));
      std::vector<std::pair<char, float>> rotated = entries;
      std::rotate(rotated.begin(), rotated.begin() + static_cast<std::ptrdiff_t>(shift),
                  rotated.end());
      ProfileDistances distances(buckets);
      for (const auto& [letter, distance] : rotated) distances[profileId(letter)] = distance;

      // A new detector for each table, so no candidate carried over from the last round can
      // influence the result.
      TavroDetector detector;
      detector.force(profileId('F'));
      const DetectionTick tick = detector.step(distances, std::nullopt);
      EXPECT_EQ(tick.best, profileId('B'));
      EXPECT_EQ(tick.bestDistance, 0.25f);
      EXPECT_EQ(tick.second, profileId('D'));
      EXPECT_EQ(tick.secondDistance, 0.25f);
      EXPECT_EQ(tick.current, profileId('F'));
      // Asserted first, since the next line reads the value. The distance must be present though
      // it is not a number: a profile with a useless distance differs from one missing from the
      // table.
      ASSERT_TRUE(tick.currentDistance);
      EXPECT_TRUE(std::isnan(*tick.currentDistance));
    }
  }
}

// The picture is steady and nothing matches, yet the step is ignored: A has no entry in the table,
// so there is no distance that shows it has gone.
TEST(TavroDetector, TickOfAnEmptyTableNamesOnlyTheActiveProfile) {
  TavroDetector detector;
  detector.force(profileId('A'));
  const DetectionTick tick = detector.step({}, steady);
  // The fields are given by position: best and its distance, second and its distance, current and
  // its distance, then the decision and the step.
  EXPECT_EQ(tick, (DetectionTick{std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                 profileId('A'), std::nullopt, std::nullopt, Ignored{}}));
  // One profile: no second, and the active one's distance is its entry.
  const DetectionTick single = detector.step(table({{'A', 0.1f}}), steady);
  EXPECT_EQ(single.second, std::nullopt);
  EXPECT_EQ(single.currentDistance, 0.1f);
}

// update() takes no frame delta, so no picture counts as steady and five empty tables leave the
// streak at 0. The match at 0.25 is too loose for an immediate switch: the first call returns
// nothing and the second returns A.
TEST(TavroDetector, UpdateReturnsTheDecisionAndNeverDeclaresUnknown) {
  TavroDetector detector;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(detector.update({}), std::nullopt);
  EXPECT_FALSE(detector.unknown());
  EXPECT_EQ(detector.unknownStreak(), 0);
  EXPECT_EQ(detector.update(table({{'A', 0.25f}})), std::nullopt);
  EXPECT_EQ(detector.update(table({{'A', 0.25f}})), profileId('A'));
}

// Brings detectors into each kind of state that could linger, namely unknown, forced, and a
// candidate together with a streak, and checks that force() and reset() leave nothing of it
// behind.
TEST(TavroDetector, ResetAndForceStartOver) {
  TavroDetector unknown;
  unknown.step({}, steady);
  unknown.step({}, steady);
  ASSERT_TRUE(unknown.unknown());

  // Works on a copy, so the original stays unknown for the reset further down.
  TavroDetector forced = unknown;
  forced.force(profileId('B'));
  EXPECT_FALSE(forced.unknown());
  EXPECT_EQ(forced.active(), profileId('B'));

  TavroDetector pending;
  // A loose match starts the candidate, and the empty table after it raises the streak without
  // dropping that candidate. This order is needed, since a match arriving second would set the
  // streak back to 0.
  pending.step(table({{'A', 0.25f}}), steady);
  pending.step({}, steady);  // unknown(1): a pending candidate and a streak at once
  ASSERT_EQ(pending.pendingCount(), 1);
  ASSERT_EQ(pending.unknownStreak(), 1);
  pending.force(profileId('B'));
  EXPECT_EQ(pending.pending(), std::nullopt);
  EXPECT_EQ(pending.pendingCount(), 0);
  EXPECT_EQ(pending.unknownStreak(), 0);

  unknown.reset();
  // Equality with a new detector covers more than single getters would, as far as its comparison
  // reaches.
  EXPECT_EQ(unknown, TavroDetector());
  forced.reset();
  EXPECT_EQ(forced, TavroDetector());
}

// Accepting needs a best within 0.32 that is not contested; switching at once also needs it within
// 0.2 and the active profile, if it has a distance, at 0.5 or more. No row switches at once
// without being accepted.
TEST(TavroDetector, StaticTestsMatchTheStep) {
  struct Case {
    const char* name;
    float best;
    // Empty means that no active distance is known, which makes switching easier. A distance that
    // is not a number is a value, and rules out only the immediate switch.
    std::optional<float> current;
    bool accepts;
    bool switchesAtOnce;
  };
  // The contest needs both conditions: 0.30 against 0.35 is refused, while 0.30 against 0.4 passes
  // because the active profile has reached the bound, although the lead of about 0.1 is still
  // small.
  const std::vector<Case> cases = {
      {"no current, close", 0.2f, std::nullopt, true, true},
      {"no current, loose", 0.32f, std::nullopt, true, false},
      {"no current, no match", 0.3201f, std::nullopt, false, false},
      {"contested", 0.30f, 0.35f, false, false},
      {"current at the contest bound", 0.30f, 0.4f, true, false},
      {"current clearly behind", 0.10f, 0.38f, true, false},
      {"current at the instant bound", 0.2f, 0.5f, true, true},
      {"best not a number", notANumber, std::nullopt, false, false},
      {"current not a number", 0.15f, notANumber, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TavroDetector::accepts(c.best, c.current), c.accepts);
    EXPECT_EQ(TavroDetector::switchesAtOnce(c.best, c.current), c.switchesAtOnce);
  }
}

// The bound is strict, so 0.54 leads and 0.55 does not. This is looser than a match: a profile at
// 0.54 leads without being near enough to be switched to. A missing profile or a distance that is
// absent or not a number gives no leader.
TEST(TavroDetector, LeaderIsABestProfileBelowTheClearBound) {
  EXPECT_EQ(TavroDetector::leader(profileId('A'), 0.54f), profileId('A'));
  EXPECT_EQ(TavroDetector::leader(profileId('A'), 0.55f), std::nullopt);
  EXPECT_EQ(TavroDetector::leader(profileId('A'), notANumber), std::nullopt);
  EXPECT_EQ(TavroDetector::leader(profileId('A'), std::nullopt), std::nullopt);
  EXPECT_EQ(TavroDetector::leader(std::nullopt, 0.1f), std::nullopt);
}

// Builds ticks by hand rather than through step(), so each row sets exactly the ranking it needs
// without first bringing a detector into that state.
TEST(TavroDetector, ClearlyCurrentNeedsTheActiveProfileFirstAndNoCloseRival) {
  struct Case {
    const char* name;
    DetectionTick tick;
    bool clearlyCurrent;
  };
  const Uuid a = profileId('A');
  const Uuid b = profileId('B');
  // The current distance, decision and step keep their defaults; the rows vary only the ranking
  // and who is active.
  const auto judged = [](std::optional<Uuid> best, std::optional<float> bestDistance,
                         std::optional<Uuid> second, std::optional<float> secondDistance,
                         std::optional<Uuid> current) {
    DetectionTick tick;
    tick.best = best;
    tick.bestDistance = bestDistance;
    tick.second = second;
    tick.secondDistance = secondDistance;
    tick.current = current;
    return tick;
  };
  // With A at 0.40, moving the rival from 0.55 to 0.50 shrinks the gap from 0.15 to 0.10, below
  // the required 0.12, and flips the answer. When B ranks first the answer is no however far
  // behind A is, because only the active profile can be clearly current.
  const std::vector<Case> cases = {
      {"rival far enough", judged(a, 0.40f, b, 0.55f, a), true},
      {"rival too close", judged(a, 0.40f, b, 0.50f, a), false},
      {"no rival", judged(a, 0.54f, std::nullopt, std::nullopt, a), true},
      {"at the clear bound", judged(a, 0.55f, std::nullopt, std::nullopt, a), false},
      {"another profile first", judged(b, 0.40f, a, 0.60f, a), false},
      {"nothing active", judged(a, 0.40f, std::nullopt, std::nullopt, std::nullopt), false},
  };
  for (const Case& c : cases) {
    // Adds the row's name to a failure message, which otherwise would point to the same line for
    // every case.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TavroDetector::isClearlyCurrent(c.tick), c.clearlyCurrent);
  }
}

}  // namespace
}  // namespace quillory
