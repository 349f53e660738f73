/*
 * Tests the rules for sharing one recognizer between the speakers tavro and me. VoiceGate turns
 * two sound levels into an owner of the floor, and SharedRecognizerStep turns the old and new
 * owner into a release and a start action. ClashDetector judges recognizer tasks that end too
 * soon, and FailureBackoff spaces out the attempts after failures. The gate and the backoff carry
 * state between calls, so their steps are checked in order; the other two are plain functions of
 * their arguments.
 */
#include "core/control/clash_detector.h"
#include "core/control/failure_backoff.h"
#include "core/control/shared_recognizer_step.h"
#include "core/control/voice_gate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quillory {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(ClashDetector, CountsFastEnds) {
  struct Case {
    const char* name;
    int count;
    double elapsed;
    float level;
    ClashDetector::Outcome expected;
  };
  // An end counts as fast below 0.5 s; a slower one, or a NaN time, sets the count back to 0. A
  // fast end with a level above 0.001 is a clash at once, since there was audio to recognize. With
  // silence a second one in a row is needed: count 1, 0.2 s and level 0.0005 give {2, true}. A NaN
  // level counts as silence.
  const std::vector<Case> cases = {
      {"exactly the fast age is slow", 3, 0.5, 0.5f, {0, false}},
      {"slow end resets", 1, 4.0, 0.0f, {0, false}},
      {"elapsed not a number", 1, std::nan(""), 0.5f, {0, false}},
      {"first silent fast end", 0, 0.2, 0.0005f, {1, false}},
      {"second silent fast end", 1, 0.2, 0.0005f, {2, true}},
      {"fast end with audio", 0, 0.2, 0.002f, {1, true}},
      {"level exactly at the floor", 0, 0.2, 0.001f, {1, false}},
      {"level not a number", 0, 0.1, nan, {1, false}},
      {"instant end", 0, 0.0, 0.0f, {1, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClashDetector::step(c.count, c.elapsed, c.level), c.expected);
  }
}

TEST(FailureBackoff, GrowsToTwoSecondsAndLogsEachStepOnce) {
  FailureBackoff backoff;
  EXPECT_EQ(backoff, FailureBackoff{});
  // The delay doubles from 0.25 s and stays at 2 s. The flag is true only when a delay is reached
  // for the first time, so a lasting failure is logged four times and not on each attempt.
  const std::vector<FailureBackoff::Step> expected = {
      {true, 0.25}, {true, 0.5}, {true, 1.0}, {true, 2.0}, {false, 2.0}, {false, 2.0},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("attempt " + std::to_string(i + 1));
    EXPECT_EQ(backoff.next(), expected[i]);
  }
  EXPECT_EQ(backoff.attempts, 6);
  // Stays at index 3, the fourth and last delay, while attempts goes on counting.
  EXPECT_EQ(backoff.loggedIndex, 3);

  // Both counters must go back: with the old attempts the next delay would be 2 s, and with the
  // old logged index the new failure would go unlogged.
  backoff.reset();
  EXPECT_EQ(backoff, FailureBackoff{});
  EXPECT_EQ(backoff.next(), (FailureBackoff::Step{true, 0.25}));
}

struct GateStep {
  double at;
  float tavro;
  float me;
  VoiceGate::Handoff expected;
};

const Date t0 = dateFromSeconds(1'800'000'000);

// Takes the gate by value, so the caller's gate keeps its starting state; a test that needs the
// state afterwards has to call update() itself.
void walkGate(VoiceGate gate, const std::vector<GateStep>& steps) {
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message()
                 << "at " << step.at << " tavro " << step.tavro << " me " << step.me);
    EXPECT_EQ(gate.update(addingSeconds(t0, step.at), step.tavro, step.me), step.expected);
  }
}

// In the tables these names are owners, while the members of the same names in GateStep and Case
// are sound levels.
constexpr auto tavro = Speaker::tavro;
constexpr auto me = Speaker::me;
constexpr std::nullopt_t nobody = std::nullopt;

TEST(VoiceGate, NoOwnerTakesTheFirstSpeaker) {
  struct Case {
    const char* name;
    float tavro;
    float me;
    VoiceGate::Handoff expected;
  };
  // A level of 0.02 already counts as speech. When both speak, tavro wins even if me is louder.
  // The last field of the handoff is true only when an existing owner loses the floor, so a first
  // owner gives false although the owner changes.
  const std::vector<Case> cases = {
      {"both speak, tavro first", 0.03f, 0.5f, {nobody, tavro, false}},
      {"only me", 0.0f, 0.02f, {nobody, me, false}},
      {"tavro at the threshold", 0.02f, 0.0f, {nobody, tavro, false}},
      {"both just below", 0.0199f, 0.0199f, {nobody, nobody, false}},
      {"not a number is silent", nan, nan, {nobody, nobody, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VoiceGate gate;
    EXPECT_EQ(gate.update(t0, c.tavro, c.me), c.expected);
    EXPECT_EQ(gate.owner, c.expected.current);
    // There was no owner whose silence could be timed, so nothing is noted here, even if both are
    // quiet.
    EXPECT_EQ(gate.silenceBegan, std::nullopt);
  }
}

// Tavro need not wait for me to fall silent, typed or spoken. This holds in one direction only: me
// gets the floor from tavro after a silence.
TEST(VoiceGate, TavroTakesOverAtOnceWhenBothSpeak) {
  walkGate(VoiceGate{me, std::nullopt}, {
                                            {0.0, 0.05f, 0.05f, {me, tavro, true}},
                                            {0.1, 0.05f, 0.05f, {tavro, tavro, false}},
                                        });
  walkGate(VoiceGate{Speaker::meTyped, std::nullopt},
           {{0.0, 0.05f, 0.05f, {Speaker::meTyped, tavro, true}}});
}

// The silence begins with the first quiet update at 0.0. Me is speaking from then on, but gets the
// floor only at 0.5, when the half second is complete.
TEST(VoiceGate, SilentOwnerHandsOverAfterHalfASecond) {
  walkGate(VoiceGate{tavro, std::nullopt}, {
                                               {0.0, 0.01f, 0.1f, {tavro, tavro, false}},
                                               {0.3, 0.01f, 0.1f, {tavro, tavro, false}},
                                               {0.5, 0.01f, 0.1f, {tavro, me, true}},
                                               // Me keeps the floor while speaking.
                                               {0.6, 0.0f, 0.1f, {me, me, false}},
                                           });
}

// Speech at 0.45 cancels the silence begun at 0.0, or the step at 0.5 would already hand over. The
// new silence runs from 0.5, is 0.4 s long at 0.9 and complete at 1.0.
TEST(VoiceGate, SilenceIsMeasuredAfreshAfterTheOwnerSpeaksAgain) {
  walkGate(VoiceGate{tavro, std::nullopt}, {
                                               {0.0, 0.0f, 0.1f, {tavro, tavro, false}},
                                               {0.4, 0.0f, 0.1f, {tavro, tavro, false}},
                                               {0.45, 0.3f, 0.0f, {tavro, tavro, false}},
                                               {0.5, 0.0f, 0.1f, {tavro, tavro, false}},
                                               {0.9, 0.0f, 0.1f, {tavro, tavro, false}},
                                               {1.0, 0.0f, 0.1f, {tavro, me, true}},
                                           });
}

// With nobody to take over, the same half second ends in no owner. That counts as a loss and gives
// true, while tavro taking the free floor afterwards gives false.
TEST(VoiceGate, BothSilentGoesIdleThenTheThresholdSpeaks) {
  VoiceGate gate{me, std::nullopt};
  walkGate(gate, {
                     {0.0, 0.0f, 0.0f, {me, me, false}},
                     {0.49, 0.0f, nan, {me, me, false}},
                     {0.5, 0.0f, 0.0f, {me, nobody, true}},
                     {0.6, 0.02f, 0.0f, {nobody, tavro, false}},
                 });
}

TEST(VoiceGate, UpdateKeepsItsStateAndResetClearsIt) {
  VoiceGate gate{tavro, std::nullopt};
  gate.update(t0, 0.0f, 0.0f);
  EXPECT_EQ(gate.silenceBegan, t0);
  gate.update(addingSeconds(t0, 0.2), 0.0f, 0.0f);
  EXPECT_EQ(gate.silenceBegan, t0);  // the first silent update sets it, later ones keep it
  gate.update(addingSeconds(t0, 0.3), 0.5f, 0.0f);
  EXPECT_EQ(gate.silenceBegan, std::nullopt);
  // Starts a new silence, so that reset() has both an owner and a start time to clear.
  gate.update(addingSeconds(t0, 0.4), 0.0f, 0.0f);
  gate.reset();
  EXPECT_EQ(gate, VoiceGate{});
}

TEST(SharedRecognizerStep, ActionsPerOwner) {
  using Action = SharedRecognizerAction;
  struct Case {
    std::optional<Speaker> owner;
    Action release;
    Action start;
  };
  // Typed and spoken me lead to the same actions, so they share one recognizer setup. Without an
  // owner there is nothing to release, but the start side still gives idle, an action distinct
  // from none.
  const std::vector<Case> cases = {
      {Speaker::tavro, Action::releaseTavro, Action::startTavro},
      {Speaker::me, Action::releaseMe, Action::startMe},
      {Speaker::meTyped, Action::releaseMe, Action::startMe},
      {std::nullopt, Action::none, Action::idle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.owner ? std::string(toText(*c.owner)) : "nobody");
    EXPECT_EQ(SharedRecognizerStep::release(c.owner), c.release);
    EXPECT_EQ(SharedRecognizerStep::start(c.owner), c.start);
  }
}

}  // namespace
}  // namespace quillory
