// The detection loop: its period, the frame grab and its capture, what a tick judges, and the
// guards that keep a tick from acting when the session moved on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "identification/detection_tick_line.h"
#include "tests/identification/identification_fixture.h"

namespace quillory {
namespace {

using ::testing::ElementsAre;

// Every test starts with Aurelia on screen, so a capture shows her unless the test changes the
// picture. The base SetUp runs first because it creates the profiles that characterLook(aurelia)
// is meant to match.
class DetectionLoop : public TwoProfilesTest {
 protected:
  void SetUp() override {
    TwoProfilesTest::SetUp();
    show(characterLook(aurelia));
  }
};

// Five captures but only four lines: the tick that starts at 2.0 would get its picture at 2.2,
// after the clock has stopped. Were the period counted from the end of a tick, the second request
// would come at 0.7 instead of 0.5.
TEST_F(DetectionLoop, TicksStartHalfASecondApartWhateverTheirWait) {
  // Each capture answers 0.2 s late: the tick waits for it, and the next starts 0.5 s after
  // the last one started.
  windows.delay = 0.2;
  startSession();
  until(2.0);
  EXPECT_EQ(windows.requestTimes, (std::vector<double>{0, 0.5, 1.0, 1.5, 2.0}));
  EXPECT_EQ(tickLines().size(), 4u);
  EXPECT_EQ(windows.requests.front(), std::optional<std::string>("org.tavro.app"));
  EXPECT_TRUE(host.logged("tavro profiles=2 snapshots=2 prints=2"));
}

// The capture needs 0.4 s, longer than a tick waits, so the first tick ends before 0.3 with the
// stream's picture. That picture shows Kestrel on purpose: had it been judged, a profile would be
// active at 0.3.
TEST_F(DetectionLoop, ASlowCaptureFallsBackToTheStreamAndServesTheNextTickAtOnce) {
  windows.delay = 0.4;
  host.stream = StreamFrame{characterLook(kestrel, 0, 32, 24), 0.8};
  startSession();
  until(0.3);
  EXPECT_THAT(tickLines(), ElementsAre("detect tick window=stream size=32x24 skipped"));
  EXPECT_FALSE(id->detector().active().has_value());

  // The late picture waits in the store: the next tick starts no capture and judges it.
  until(0.5);
  EXPECT_EQ(windows.requests.size(), 1u);
  ASSERT_EQ(tickLines().size(), 2u);
  const std::string judged = tickLines()[1];
  EXPECT_TRUE(judged.starts_with("detect tick window=4242 size=240x320 age=0.00 drift=none "
                                 "best=Aurelia d=0.000 second=Kestrel d=0."))
      << judged;
  EXPECT_TRUE(judged.ends_with(" current=none d=none decision=Aurelia switch=1")) << judged;
  EXPECT_EQ(id->detector().active(), ava.id);
  // Taking the late picture at 0.5 emptied the store, so the tick at 1.0 has to start a capture of
  // its own, the second in all.
  until(1.0);
  EXPECT_EQ(windows.requests.size(), 2u);
}

// Held captures do not answer until the test tells them to, and no stream is set here, so the tick
// has nothing to show at the end of its wait. It still writes a line, with size 0x0 and every
// field absent.
TEST_F(DetectionLoop, WithoutAPictureOrAStreamTheTickReportsPending) {
  windows.hold = true;
  startSession();
  until(0.3);
  EXPECT_THAT(tickLines(),
              ElementsAre("detect tick window=pending size=0x0 age=none drift=none best=none "
                          "d=none second=none d=none current=none d=none decision=none ignored"));
  // At most one capture at a time: the next ticks find it still under way.
  until(2.3);
  EXPECT_EQ(windows.requests.size(), 1u);
}

// Both sessions leave a capture under way, and answer() serves the oldest first. Kestrel's picture
// therefore reaches the first session's capture while the second session's first tick, begun at
// 1.0, is still waiting. Were it accepted, that tick would name Kestrel.
TEST_F(DetectionLoop, ACaptureFromAnEarlierSessionIsDropped) {
  windows.hold = true;
  startSession();
  until(0.1);
  stopSession();
  until(1.0);
  startSession();
  ASSERT_EQ(windows.held(), 2u);
  windows.answer(testing::windowFrame(characterLook(kestrel)));  // the first session's
  windows.answer(testing::windowFrame(characterLook(aurelia)));
  until(1.1);
  EXPECT_EQ(id->detector().active(), ava.id);
  EXPECT_FALSE(anyTickNames("Kestrel"));
}

// The deadline falls between 4.9 and 5.6. Until then the silent capture blocks new ones;
// afterwards a tick may ask again, which gives the second request.
TEST_F(DetectionLoop, ACaptureThatNeverAnswersIsGivenUpAtItsDeadline) {
  windows.hold = true;
  startSession();
  until(4.9);
  EXPECT_EQ(windows.requests.size(), 1u);
  until(5.6);
  EXPECT_TRUE(host.logged("detect capture timed out"));
  ASSERT_EQ(windows.requests.size(), 2u);
  // The lost capture's late answer is not taken for the new one's.
  windows.answer(testing::windowFrame(characterLook(kestrel)));
  until(5.7);
  // Nothing is active although an answer has arrived, because it belonged to the capture that was
  // given up. Only the next answer belongs to the capture now under way.
  EXPECT_FALSE(id->detector().active().has_value());
  windows.answer(testing::windowFrame(characterLook(aurelia)));
  until(5.8);
  EXPECT_EQ(id->detector().active(), ava.id);
  EXPECT_FALSE(anyTickNames("Kestrel"));
}

// The name becomes the end of the test's name, so it must be unique and made of letters, digits or
// underscores. The line is compared whole with the single line the tick logs.
struct NotJudged {
  const char* name;
  TavroWindowFrame frame;
  const char* line;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NotJudged. Without it a failing case would print the struct as raw bytes.
void PrintTo(const NotJudged& row, std::ostream* os) { *os << row.name; }

class PicturesThatAreNotJudged : public DetectionLoop,
                                 public ::testing::WithParamInterface<NotJudged> {};

// Comparing with a fresh TavroDetector covers all the state its equality sees, including streaks
// and candidates. The previous picture must stay empty too, or the next judged picture would have
// its drift measured against one that was skipped.
TEST_P(PicturesThatAreNotJudged, LeaveTheDetectorAndThePreviousPictureAlone) {
  windows.picture = GetParam().frame;
  startSession();
  until(0.3);
  EXPECT_THAT(tickLines(), ElementsAre(GetParam().line));
  EXPECT_EQ(id->detector(), TavroDetector());
  EXPECT_FALSE(id->snapshotPrints().previousFrame().has_value());
}

// Both pictures show Aurelia, who would match if judged, so an untouched detector proves that the
// skip came from the frame's source or its obscured flag and not from a poor match.
INSTANTIATE_TEST_SUITE_P(
    Tick, PicturesThatAreNotJudged,
    ::testing::Values(
        NotJudged{"stream", SnapshotFrameSource::streamFrame({characterLook(aurelia), 0.5}),
                  "detect tick window=stream size=240x320 skipped"},
        NotJudged{"obscured", testing::windowFrame(characterLook(aurelia), "77", true),
                  "detect tick window=77 size=240x320 skipped obscured"}),
    [](const auto& info) { return std::string(info.param.name); });

// What happens while a tick waits for its picture.
enum class Meanwhile { aProfilePicked, aStop, aStopAndTheNextStart };

const char* nameOf(Meanwhile meanwhile) {
  switch (meanwhile) {
    case Meanwhile::aProfilePicked: return "AProfilePickedInTheMenu";
    case Meanwhile::aStop: return "AStop";
    case Meanwhile::aStopAndTheNextStart: return "AStopAndTheNextStart";
  }
  // The switch has no default, so compilers can warn when an enumerator is added without a name.
  // This return only serves values outside the enumeration.
  return "";
}

void PrintTo(Meanwhile meanwhile, std::ostream* os) { *os << nameOf(meanwhile); }

class AWaitThatSpans : public DetectionLoop, public ::testing::WithParamInterface<Meanwhile> {};

// The first tick starts at 0 and its picture arrives at 0.1, so whatever happens at 0.05 falls
// inside its wait. The tick must notice the change when it wakes and end without judging Kestrel.
TEST_P(AWaitThatSpans, EndsItsTickUnjudged) {
  // The first capture's picture shows Kestrel; it answers after 0.1 s.
  windows.delay = 0.1;
  show(characterLook(kestrel));
  startSession();
  until(0.05);
  switch (GetParam()) {
    case Meanwhile::aProfilePicked:
      id->chooseTavro(ava.id.text());
      break;
    case Meanwhile::aStop:
      stopSession();
      break;
    case Meanwhile::aStopAndTheNextStart:
      stopSession();
      // The new look is set before the next start, because that session's first tick asks for its
      // capture right away and must find Aurelia.
      show(characterLook(aurelia));
      startSession();
      break;
  }
  // Stopping at 0.45 stays ahead of the next tick, due at 0.5 or, after the restart at 0.05, at
  // 0.55. Any line found now comes from a first tick.
  until(0.45);
  EXPECT_FALSE(anyTickNames("Kestrel"));
  EXPECT_NE(host.name, "Kestrel");
  switch (GetParam()) {
    case Meanwhile::aProfilePicked:
      EXPECT_TRUE(tickLines().empty());
      EXPECT_EQ(id->detector().active(), ava.id);
      break;
    case Meanwhile::aStop:
      EXPECT_TRUE(tickLines().empty());
      EXPECT_EQ(id->detector(), TavroDetector());
      break;
    case Meanwhile::aStopAndTheNextStart:
      // The next session's first tick judges its own picture, which the old wait left alone.
      EXPECT_EQ(tickLines().size(), 1u);
      EXPECT_EQ(id->detector().active(), ava.id);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Grab, AWaitThatSpans,
                         ::testing::Values(Meanwhile::aProfilePicked, Meanwhile::aStop,
                                           Meanwhile::aStopAndTheNextStart),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

// Walks one session through each condition that blocks a tick, changing one at a time, and counts
// captures, since a blocked tick must not even ask for a picture.
TEST_F(DetectionLoop, NoTickRunsWhileNotCapturingStoppingOrWithAProfileChosen) {
  host.capturing = true;
  host.stopping = true;
  startSession();
  until(1.0);
  EXPECT_TRUE(windows.requests.empty());
  EXPECT_TRUE(tickLines().empty());

  host.stopping = false;
  id->chooseTavro(kes.id.text());
  until(2.0);
  EXPECT_TRUE(windows.requests.empty());
  // Forced at the session start too.
  stopSession();
  startSession();
  EXPECT_EQ(id->detector().active(), kes.id);
  until(3.0);
  EXPECT_TRUE(windows.requests.empty());

  id->chooseTavro("auto");
  // The restart at 2.0 puts ticks on the half seconds. The one at 3.0 passed while Kestrel was
  // still chosen, so 3.5 is the only one that can grab before 3.6.
  until(3.6);
  EXPECT_EQ(windows.requests.size(), 1u);
  host.capturing = false;
  until(5.0);
  EXPECT_EQ(windows.requests.size(), 1u);
}

TEST_F(DetectionLoop, WithoutProfilesNothingIsGrabbed) {
  id->deleteProfile(ava.id);
  id->deleteProfile(kes.id);
  startSession();
  until(1.0);
  EXPECT_TRUE(windows.requests.empty());
  EXPECT_TRUE(host.logged("tavro profiles=0 snapshots=0 prints=0"));
}

// The comparison ignores case: "kestrel" names the profile Kestrel and is cleared, while "Wren"
// matches no profile and survives the start.
TEST_F(DetectionLoop, APreparedSessionForgetsATypedNameThatAProfileCarries) {
  host.manual = "kestrel";
  startSession();
  EXPECT_EQ(host.manual, "");
  host.manual = "Wren";
  stopSession();
  startSession();
  EXPECT_EQ(host.manual, "Wren");
}

// When the prints went missing, the tick reloads them once and scores the picture again; the
// second scoring still compares it with the picture before, so a moving picture reads as moving.
TEST_F(DetectionLoop, AReloadTickComparesThePictureWithThePreviousOne) {
  startSession();
  until(0.3);
  ASSERT_EQ(id->detector().active(), ava.id);
  id->removeSnapshot(ava.id, "snapshot.png");
  id->removeSnapshot(kes.id, "snapshot.png");
  show(characterLook(mirabel));
  // The tick at 0.5 finds no prints, reloads none and scores Mirabel's picture a second time. If
  // the first scoring had already stored that picture as the previous one, the second would
  // compare it with itself and report no drift.
  until(0.8);
  EXPECT_TRUE(host.logged("rebuilt tavro prints profiles=2 loaded=0"));
  const std::string line = tickLines().back();
  const auto drift = line.find("drift=");
  ASSERT_NE(drift, std::string::npos) << line;
  // The 6 skips the characters of "drift=". For "none" atof gives 0, so a missing drift fails this
  // check as well.
  EXPECT_GT(std::atof(line.c_str() + drift + 6), TavroDetector::stableFrameThreshold) << line;
  // One reload per run of empty results.
  until(1.3);
  EXPECT_EQ(std::count(host.logs.begin(), host.logs.end(),
                       "rebuilt tavro prints profiles=2 loaded=0"),
            1);
}

// Each text carries its own leading space because it is appended directly to the rest of the line.
TEST(DetectionTickLine, NamesEveryStep) {
  EXPECT_EQ(DetectionTickLine::stepText(DetectionSteps::Agreeing{2}), " agree=2");
  EXPECT_EQ(DetectionTickLine::stepText(DetectionSteps::Switched{1}), " switch=1");
  EXPECT_EQ(DetectionTickLine::stepText(DetectionSteps::Unknown{1}), " unknown=1");
  EXPECT_EQ(DetectionTickLine::stepText(DetectionSteps::Ignored{}), " ignored");
  EXPECT_EQ(DetectionTickLine::stepText(DetectionSteps::Holding{}), " hold");
  EXPECT_EQ(DetectionTickLine::stepText(DetectionSteps::BecameUnknown{}), " detect unknown");
}

// Three ways to have no number all print "none": an infinite drift, a second distance that is not
// a number, and a current distance that was left unset. The best distance 0.1234 is cut to three
// decimals, giving 0.123.
TEST(DetectionTickLine, WritesNoneForAbsentAndNonFiniteNumbers) {
  DetectionTick tick;
  tick.best = profileId('A');
  tick.bestDistance = 0.1234f;
  tick.second = profileId('B');
  tick.secondDistance = std::numeric_limits<float>::quiet_NaN();
  tick.current = profileId('C');
  tick.decision = profileId('A');
  tick.step = DetectionSteps::Switched{1};
  const auto name = [](const std::optional<Uuid>& id) -> std::string {
    if (!id) return "none";
    return *id == profileId('A') ? "Ava" : "unknown";
  };
  EXPECT_EQ(DetectionTickLine::text("512", 400, 300, 0.0, std::numeric_limits<float>::infinity(),
                                    tick, name),
            "detect tick window=512 size=400x300 age=0.00 drift=none best=Ava d=0.123 "
            "second=unknown d=none current=unknown d=none decision=Ava switch=1");
}

}  // namespace
}  // namespace quillory
