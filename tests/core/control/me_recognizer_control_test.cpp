/*
 * Pins the boundary values of small decision functions used around microphone input: whether a Me
 * recording is kept or dropped and with what message, how long to wait before a microphone retry,
 * and which key is the push-to-talk default. The functions take their input as arguments, so each
 * table row stands alone and can be added or reordered freely. Rows sit on and just beside a
 * limit, so a changed comparison or constant shows up.
 */
#include "core/control/me_tap_gate.h"
#include "core/control/mic_retry.h"
#include "core/control/push_to_talk_key.h"
#include "core/control/push_to_talk_timing.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace quillory {
namespace {

using MeTapGate::Decision;

TEST(MeTapGate, DecidesAtTheBounds) {
  // Comparisons with NaN are false, so a check of the form "held < minimum" keeps the recording,
  // while its negated opposite would drop it. The NaN rows fix the first behaviour: an unknown
  // value is no reason to drop.
  constexpr double nanHeld = std::numeric_limits<double>::quiet_NaN();
  constexpr float nanPeak = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    double held;
    float peak;
    Decision expected;
  };
  const std::vector<Case> cases = {
      {"exactly the minimum hold at exactly the silence level", 0.35, 0.01f, Decision::keep},
      {"long and loud", 2.0, 0.3f, Decision::keep},
      {"short tap with speech", 0.2, 0.5f, Decision::shortTap},
      {"just under the minimum hold", 0.3499, 0.5f, Decision::shortTap},
      {"long and silent", 1.0, 0.005f, Decision::silent},
      {"peak just under the silence level", 1.0, 0.0099f, Decision::silent},
      {"short and silent", 0.1, 0.0f, Decision::shortTapAndSilent},
      {"no press time recorded", 0.0, 0.2f, Decision::shortTap},
      {"held not a number counts as long", nanHeld, 0.5f, Decision::keep},
      {"peak not a number counts as loud", 1.0, nanPeak, Decision::keep},
      {"both not a number", nanHeld, nanPeak, Decision::keep},
      {"short with a peak not a number", 0.1, nanPeak, Decision::shortTap},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MeTapGate::decide(c.held, c.peak), c.expected);
  }
}

// The raw values combine like bits: short tap 1 and silent 2 give 3 for both. Keep has no message
// at all, which differs from an empty one.
TEST(MeTapGate, MessagesAndRawValues) {
  struct Case {
    Decision decision;
    int raw;
    std::optional<std::string_view> message;
  };
  const std::vector<Case> cases = {
      {Decision::keep, 0, std::nullopt},
      {Decision::shortTap, 1, "Me result dropped: short tap"},
      {Decision::silent, 2, "Me result dropped: silent"},
      {Decision::shortTapAndSilent, 3, "Me result dropped: short tap / silent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(static_cast<int>(c.decision), c.raw);
    EXPECT_EQ(MeTapGate::message(c.decision), c.message);
  }
}

// Attempts count from 1, and nullopt means that no further retry is due. The extreme integers
// matter because computing attempt - 1 as an index would overflow for the smallest int.
TEST(MicRetry, DelaysForTheFirstThreeAttempts) {
  struct Case {
    int attempt;
    std::optional<double> expected;
  };
  const std::vector<Case> cases = {
      {1, 2.0},
      {2, 5.0},
      {3, 10.0},
      {0, std::nullopt},
      {4, std::nullopt},
      {-1, std::nullopt},
      {std::numeric_limits<int>::max(), std::nullopt},
      {std::numeric_limits<int>::min(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attempt);
    EXPECT_EQ(MicRetry::delay(c.attempt), c.expected);
  }
}

// The key code is given in two headers, once inside the default key and once as a timing constant.
// This fails when only one of them is changed.
TEST(PushToTalkTiming, DefaultKeyCodeIsTheDefaultKey) {
  EXPECT_EQ(PushToTalkKey::defaultKey().keyCode, PushToTalkTiming::defaultKeyCode);
  EXPECT_EQ(PushToTalkKey::defaultKey().kind, PushToTalkKey::Kind::modifier);
}

}  // namespace
}  // namespace quillory
