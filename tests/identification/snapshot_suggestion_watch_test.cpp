/*
 * Replays timed calls on the watch that decides when to offer a held picture as a new snapshot. A
 * recognized profile becomes active, a steady window picture that goes unrecognized is held, and
 * the same profile's return within 30 s turns that picture into an offer. Accepting or dismissing
 * the offer starts a 60 s cooldown for the profile. The timelines call the watch directly, while
 * the last test goes through observe, which picks the call from a detection step.
 */
#include "identification/snapshot_suggestion_watch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "identification/tavro_detector.h"
#include "tests/identification/identification_test_support.h"

namespace quillory {
namespace {

using namespace SnapshotSuggestionUpdates;

// A fixed start lets each time be written as seconds from 0, with no real clock involved.
const Date t0 = dateFromSeconds(1'800'000'000);
Date at(double seconds) {
  return addingSeconds(t0, seconds);
}

enum class Op { recognized, unknownFrame, accept, dismiss, forget, reset, dropHeldFrame };

// One call on the watch at `t` seconds and the update it must give.
struct Event {
  Op op;
  double t;
  SnapshotSuggestionUpdate update;
  // The fields with defaults come last, so an event may leave out whatever its operation does not
  // read.
  char profile = 'A';  // recognized, forget
  std::optional<float> frameDelta = 0.2f;  // unknownFrame
  bool windowSnapshot = true;  // unknownFrame
};

Event recognized(double t, char profile, SnapshotSuggestionUpdate update) {
  return {Op::recognized, t, update, profile};
}
Event unknownFrame(double t, std::optional<float> frameDelta, SnapshotSuggestionUpdate update,
                   bool windowSnapshot = true) {
  // The 'A' only fills the profile's place so that the two later fields can be given; apply does
  // not read it for this operation.
  return {Op::unknownFrame, t, update, 'A', frameDelta, windowSnapshot};
}
// Serves the operations that take no profile and no picture. For reset and dropHeldFrame the time
// has no effect, as apply does not pass it on.
Event answer(Op op, double t, SnapshotSuggestionUpdate update) {
  return {op, t, update};
}
Event forget(double t, char profile, SnapshotSuggestionUpdate update) {
  return {Op::forget, t, update, profile};
}

// Turns an event into the matching call. The switch has no default, so a compiler that warns about
// unhandled enum values will point out a new operation left out here; the return after it is
// reached only by a value outside the enum.
SnapshotSuggestionUpdate apply(SnapshotSuggestionWatch& watch, const Event& e) {
  switch (e.op) {
    case Op::recognized: return watch.recognized(profileId(e.profile), at(e.t));
    case Op::unknownFrame: return watch.unknownFrame(at(e.t), e.frameDelta, e.windowSnapshot);
    case Op::accept: return watch.accept(at(e.t));
    case Op::dismiss: return watch.dismiss(at(e.t));
    case Op::forget: return watch.forget(profileId(e.profile), at(e.t));
    case Op::reset: return watch.reset();
    case Op::dropHeldFrame: return watch.dropHeldFrame();
  }
  return Unchanged{};
}

struct Timeline {
  // Becomes part of the googletest name, so it must be unique and made of letters, digits or
  // underscores.
  std::string name;
  std::vector<Event> events;
  // Empty means that no profile is active at the end, as after forgetting the active one.
  std::optional<char> activeAfter;
};

class SnapshotSuggestionTimeline : public testing::TestWithParam<Timeline> {};

TEST_P(SnapshotSuggestionTimeline, GivesItsUpdates) {
  const Timeline& timeline = GetParam();
  // One watch lives through the whole timeline, so each expected update depends on all the events
  // before it.
  SnapshotSuggestionWatch watch;
  for (std::size_t i = 0; i < timeline.events.size(); ++i) {
    // Events are counted from 1 in failure messages.
    SCOPED_TRACE("event " + std::to_string(i + 1));
    EXPECT_EQ(apply(watch, timeline.events[i]), timeline.events[i].update);
    // What every operation keeps: an offer holds its picture.
    EXPECT_TRUE(!watch.offeredProfile() || watch.holdingFrame());
  }
  // The active profile is checked apart from the updates, because it can change while the update
  // is Unchanged: with an offer for A out, recognizing B returns Unchanged yet makes B active.
  EXPECT_EQ(watch.active(),
            timeline.activeAfter ? std::optional(profileId(*timeline.activeAfter)) : std::nullopt);
}

// The update for A's return with a held picture, in time and not cooling down. If A is still
// cooling, the same return gives DropFrame, so the picture is lost and not kept for later.
const Offer offerA{profileId('A')};

// The limits, in numbers: a stretch begun at 1 still leads to an offer at 31, exactly 30 s later,
// but is dropped at 32. A delta of 0.2 is steady enough to hold, 0.3 is not. An accept at 10 cools
// A down until 70, so a return at 69.999 drops the picture and one at 70 offers it. Once a picture
// is held, later ones in the same stretch do not replace it, and without an active profile no
// stretch opens.
INSTANTIATE_TEST_SUITE_P(
    Watch, SnapshotSuggestionTimeline,
    testing::ValuesIn(std::vector<Timeline>{
        {"ShortStretchOffersTheHeldPicture",
         {recognized(0, 'A', Unchanged{}), unknownFrame(1, 0.5f, Unchanged{}),
          unknownFrame(1.5, 0.2f, HoldFrame{}), unknownFrame(2, 0.1f, Unchanged{}),
          recognized(11, 'A', offerA)},
         'A'},
        {"ReturnExactlyAtTheWindowStillOffers",
         {recognized(0, 'A', Unchanged{}), unknownFrame(1, 0.2f, HoldFrame{}),
          recognized(31, 'A', offerA)},
         'A'},
        {"ReturnAfterTheWindowDrops",
         {recognized(0, 'A', Unchanged{}), unknownFrame(1, 0.2f, HoldFrame{}),
          recognized(32, 'A', DropFrame{})},
         'A'},
        {"UnknownPictureExactlyAtTheWindowKeepsTheStretch",
         {recognized(0, 'A', Unchanged{}), unknownFrame(1, 0.2f, HoldFrame{}),
          unknownFrame(31, 0.5f, Unchanged{}), recognized(31, 'A', offerA)},
         'A'},
        {"UnknownPictureAfterTheWindowClosesTheStretch",
         {recognized(0, 'A', Unchanged{}), unknownFrame(1, 0.2f, HoldFrame{}),
          unknownFrame(31.001, 0.5f, DropFrame{}),
          // The next picture opens a new stretch and may be held again.
          unknownFrame(31.5, 0.2f, HoldFrame{}), recognized(40, 'A', offerA)},
         'A'},
        {"AnotherProfileEndsTheStretch",
         {recognized(0, 'A', Unchanged{}), unknownFrame(1, 0.2f, HoldFrame{}),
          recognized(5, 'B', DropFrame{})},
         'B'},
        {"ADeltaAtTheSteadyBoundIsNotHeld",
         {recognized(0, 'A', Unchanged{}), unknownFrame(1, 0.3f, Unchanged{}),
          recognized(5, 'A', Unchanged{})},
         'A'},
        {"AFirstPictureWithoutADeltaIsNotHeld",
         {recognized(0, 'A', Unchanged{}), unknownFrame(1, std::nullopt, Unchanged{}),
          recognized(5, 'A', Unchanged{})},
         'A'},
        {"AStreamPictureIsNotHeld",
         {recognized(0, 'A', Unchanged{}), unknownFrame(1, 0.1f, Unchanged{}, false),
          recognized(5, 'A', Unchanged{})},
         'A'},
        {"NothingRecognizedOpensNoStretch",
         {unknownFrame(0, 0.2f, Unchanged{}), recognized(1, 'A', Unchanged{}),
          unknownFrame(2, 0.2f, HoldFrame{})},
         'A'},
        {"AcceptCoolsTheProfileDownForSixtySeconds",
         {recognized(0, 'A', Unchanged{}), unknownFrame(1, 0.2f, HoldFrame{}),
          recognized(5, 'A', offerA), answer(Op::accept, 10, Clear{}),
          unknownFrame(11, 0.2f, HoldFrame{}), recognized(69.999, 'A', DropFrame{}),
          unknownFrame(69.999, 0.2f, HoldFrame{}), recognized(70, 'A', offerA)},
         'A'},
        {"DismissCoolsTheProfileDownLikeAccept",
         {recognized(0, 'A', Unchanged{}), unknownFrame(1, 0.2f, HoldFrame{}),
          recognized(5, 'A', offerA), answer(Op::dismiss, 10, Clear{}),
          unknownFrame(11, 0.2f, HoldFrame{}), recognized(20, 'A', DropFrame{}),
          // Another profile is not cooling.
          recognized(21, 'B', Unchanged{}), unknownFrame(22, 0.2f, HoldFrame{}),
          recognized(23, 'B', Offer{profileId('B')})},
         'B'},
        {"WhileAnOfferIsOutNothingElseHappens",
         {recognized(0, 'A', Unchanged{}), unknownFrame(1, 0.2f, HoldFrame{}),
          recognized(5, 'A', offerA), unknownFrame(6, 0.2f, Unchanged{}),
          answer(Op::dropHeldFrame, 6, Unchanged{}), recognized(7, 'B', Unchanged{}),
          unknownFrame(8, 0.2f, Unchanged{}), recognized(9, 'B', Unchanged{})},
         'B'},
        {"AnswersWithoutAnOfferChangeNothing",
         {recognized(0, 'A', Unchanged{}), answer(Op::accept, 1, Unchanged{}),
          answer(Op::dismiss, 2, Unchanged{}), unknownFrame(3, 0.2f, HoldFrame{}),
          recognized(4, 'A', offerA)},
         'A'},
        {"ForgettingTheOfferedProfileClears",
         {recognized(0, 'A', Unchanged{}), unknownFrame(1, 0.2f, HoldFrame{}),
          recognized(5, 'A', offerA), forget(6, 'A', Clear{})},
         std::nullopt},
        {"ForgettingTheActiveProfileDropsTheHeldPicture",
         {recognized(0, 'A', Unchanged{}), unknownFrame(1, 0.2f, HoldFrame{}),
          forget(2, 'A', DropFrame{}), unknownFrame(3, 0.2f, Unchanged{})},
         std::nullopt},
        {"ForgettingAnotherProfileChangesNothing",
         {recognized(0, 'A', Unchanged{}), unknownFrame(1, 0.2f, HoldFrame{}),
          forget(2, 'B', Unchanged{}), recognized(3, 'A', offerA)},
         'A'},
        {"ForgettingEndsACooldown",
         {recognized(0, 'A', Unchanged{}), unknownFrame(1, 0.2f, HoldFrame{}),
          recognized(5, 'A', offerA), answer(Op::accept, 10, Clear{}),
          forget(11, 'A', Unchanged{}), recognized(12, 'A', Unchanged{}),
          unknownFrame(13, 0.2f, HoldFrame{}), recognized(14, 'A', offerA)},
         'A'},
        {"ResetClearsButKeepsCooldowns",
         {recognized(0, 'A', Unchanged{}), unknownFrame(1, 0.2f, HoldFrame{}),
          recognized(5, 'A', offerA), answer(Op::dismiss, 10, Clear{}),
          answer(Op::reset, 11, Clear{}), recognized(20, 'A', Unchanged{}),
          unknownFrame(21, 0.2f, HoldFrame{}), recognized(25, 'A', DropFrame{})},
         'A'},
    }),
    [](const testing::TestParamInfo<Timeline>& info) { return info.param.name; });

TEST(SnapshotSuggestionWatch, StretchIsOpenWhileTimedAndNothingIsOffered) {
  SnapshotSuggestionWatch watch;
  EXPECT_FALSE(watch.unknownStretchOpen());
  watch.recognized(profileId('A'), at(0));
  // Recognizing a profile only makes it active; it takes an unknown picture to open the stretch.
  EXPECT_FALSE(watch.unknownStretchOpen());
  watch.unknownFrame(at(1), 0.2f, true);
  EXPECT_TRUE(watch.unknownStretchOpen());
  // The stretch is timed from its first unknown picture, not from when the profile was last
  // recognized.
  EXPECT_EQ(watch.unknownAt(), at(1));
  watch.recognized(profileId('A'), at(2));
  // The offer ends the stretch, though its picture stays held until the offer is answered.
  EXPECT_FALSE(watch.unknownStretchOpen());
  EXPECT_EQ(watch.offeredProfile(), profileId('A'));
  watch.accept(at(3));
  // Accepted at 3, plus 60 s of cooldown, gives 63.
  EXPECT_EQ(watch.cooldownUntil().at(profileId('A')), at(63));
  // Clear comes back even though accept has already ended the offer, and the cooldown entry
  // outlives the reset.
  EXPECT_EQ(watch.reset(), (SnapshotSuggestionUpdate{Clear{}}));
  EXPECT_EQ(watch.cooldownUntil().size(), 1u);
}

// The suggestion step of a detection tick: which call each step makes.
TEST(SnapshotSuggestionWatch, ObservesTheStepsOfDetectionTicks) {
  using namespace DetectionSteps;
  const Uuid a = profileId('A');
  // Sets just the three fields these cases vary and leaves the rest of the tick at its defaults.
  const auto tick = [](DetectionStep step, std::optional<Uuid> current,
                       std::optional<Uuid> decision) {
    DetectionTick t;
    t.current = current;
    t.decision = decision;
    t.step = step;
    return t;
  };
  struct Case {
    const char* name;
    bool stretchOpen;  // recognized A at 0 and an unknown picture at 1 came before
    DetectionTick tick;
    // Empty means that observe made no call on the watch. Unchanged is different: a call was made
    // and altered nothing the caller must act on.
    std::optional<SnapshotSuggestionUpdate> update;
  };
  // A switch takes its profile from the decision and holding takes it from the current profile;
  // where that one is missing, no call is made even if the other is set. Ignored pictures count
  // only while a stretch is open.
  const std::vector<Case> cases = {
      {"agreeing calls nothing", true, tick(Agreeing{1}, a, std::nullopt), std::nullopt},
      {"a switch is recognized", true, tick(Switched{2}, std::nullopt, a), Offer{a}},
      {"a switch without a decision", true, tick(Switched{1}, a, std::nullopt), std::nullopt},
      {"holding recognizes the current profile", true, tick(Holding{}, a, std::nullopt),
       Offer{a}},
      {"holding without a current profile", true, tick(Holding{}, std::nullopt, std::nullopt),
       std::nullopt},
      {"unknown is an unknown picture", false, tick(Unknown{1}, a, std::nullopt), Unchanged{}},
      {"became unknown is an unknown picture", true,
       tick(BecameUnknown{}, std::nullopt, std::nullopt), Unchanged{}},
      {"ignored feeds an open stretch", true, tick(Ignored{}, std::nullopt, std::nullopt),
       Unchanged{}},
      {"ignored without an open stretch", false, tick(Ignored{}, a, std::nullopt), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SnapshotSuggestionWatch watch;
    // A is active in every case, so the cases without an open stretch differ only in the unknown
    // picture.
    watch.recognized(a, at(0));
    if (c.stretchOpen) {
      ASSERT_EQ(watch.unknownFrame(at(1), 0.2f, true), (SnapshotSuggestionUpdate{HoldFrame{}}));
    }
    // At 5 the stretch begun at 1 is 4 s old, well inside the window. The delta of 0.9 is too
    // large for holding, so the unknown steps give Unchanged and not HoldFrame.
    EXPECT_EQ(watch.observe(c.tick, at(5), 0.9f, true), c.update);
  }

  // A stretch opened before the detector declared unknown is timed through ignored pictures
  // and closes, dropping its picture, at the first one more than 30 s after it began.
  SnapshotSuggestionWatch watch;
  watch.recognized(a, at(0));
  const DetectionTick ignored = tick(Ignored{}, a, std::nullopt);
  // The tick still names A as current, yet its unknown step is enough to open the stretch and hold
  // the picture.
  EXPECT_EQ(watch.observe(tick(Unknown{1}, a, std::nullopt), at(1), 0.2f, true),
            (SnapshotSuggestionUpdate{HoldFrame{}}));
  // 31 - 1 is exactly 30 s, which still keeps the stretch open.
  EXPECT_EQ(watch.observe(ignored, at(31), 0.2f, true), (SnapshotSuggestionUpdate{Unchanged{}}));
  // Now 30.5 s have passed, so the stretch closes and its picture goes.
  EXPECT_EQ(watch.observe(ignored, at(31.5), 0.2f, true), (SnapshotSuggestionUpdate{DropFrame{}}));
  // With the stretch closed, an ignored picture no longer reaches the watch, so the result is
  // empty and a new stretch does not open, steady as the picture is.
  EXPECT_EQ(watch.observe(ignored, at(32), 0.2f, true), std::nullopt);
}

}  // namespace
}  // namespace quillory
