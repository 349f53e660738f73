/*
 * Checks two decisions about a recognition task: whether a running one should be rotated, and what
 * happens once one has ended. Both are called as functions of their arguments alone, with no
 * clock, engine or audio set up, so each table row stands by itself. Rows sit on or just beside a
 * threshold, which makes a changed limit or a swapped comparison fail a named or traced row.
 */
#include "core/control/task_end_policy.h"
#include "core/control/task_rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quillory {
namespace {

TEST(TaskRotation, RotatesAtAPauseOrAtTheCeiling) {
  using TaskRotation::Kind;
  struct Case {
    bool hasPartial;
    double taskAge;
    double quietFor;
    // Empty means the task keeps running.
    std::optional<Kind> expected;
  };
  const std::vector<Case> cases = {
      {false, 37.9, 37.9, std::nullopt},
      {false, 38.0, 38.0, Kind::quiet},
      {false, 38.0, 0.0, Kind::quiet},  // no words yet: the gap does not matter
      {true, 38.0, 1.49, std::nullopt},
      {true, 38.0, 1.5, Kind::quiet},
      {true, 45, 1.49, std::nullopt},
      {true, 45, 1.5, Kind::quiet},
      {true, 57.4, 0.2, std::nullopt},
      {true, 57.5, 0.2, Kind::hardCeiling},
      {false, 57.5, 57.5, Kind::hardCeiling},
      {true, 20, 20, std::nullopt},
      {false, 0, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hasPartial << " " << c.taskAge << " " << c.quietFor);
    EXPECT_EQ(TaskRotation::decide(c.hasPartial, c.taskAge, c.quietFor), c.expected);
  }
}

TEST(TaskEndPolicy, SpeechLevelBoundsAreInclusive) {
  EXPECT_TRUE(TaskEndPolicy::isSpeechLevel(0.05f, 3.0));
  // The other argument is well inside its own bound in these rows, so a false result can come only
  // from the value under test.
  EXPECT_FALSE(TaskEndPolicy::isSpeechLevel(0.049f, 10));
  EXPECT_FALSE(TaskEndPolicy::isSpeechLevel(0.3f, 2.9));
  // Comparisons with NaN are false, so a check written as "reject when below 0.05" would let this
  // level through.
  EXPECT_FALSE(TaskEndPolicy::isSpeechLevel(std::nanf(""), 10));
}

TEST(TaskEndPolicy, EveryBranch) {
  // Fields left out keep their defaults, so each constant names just the flags a branch must set.
  const TaskEndDecision reopen{.reopen = true};
  const TaskEndDecision reopenAndFinalize{.reopen = true, .finalizeUtterance = true};
  const TaskEndDecision reopenDroppingOnDevice{.reopen = true, .dropOnDevice = true};
  const TaskEndDecision stop{.stopThisEngine = true};

  struct Case {
    const char* name;
    // Designated initializers have to follow the declaration order of Inputs, so a new row must
    // name its fields in the same order as these.
    TaskEndPolicy::Inputs inputs;
    TaskEndDecision expected;
  };
  // Partials at 0 with appended above 0 is the "stuck" state: audio went in and no words came out.
  // The failing-at-once rule covers the second engine below 1.0: age 0.9 while stuck stops it, age
  // 1.0 falls through to the general rule. There, a quiet stuck task aged 3.0 reopens unchanged,
  // but at 2.0 it also drops on-device recognition if it was using it.
  const std::vector<Case> cases = {
      // 1. The recognizer found no speech.
      {"no speech, tavro, speech-level audio",
       {.quiet = true,
        .appended = 40,
        .isSecondEngine = false,
        .noSpeech = true,
        .taskAge = 10,
        .level = 0.3f},
       reopen},
      {"no speech, me, speech-level at the bounds",
       {.quiet = true,
        .appended = 40,
        .isSecondEngine = true,
        .noSpeech = true,
        .taskAge = 3.0,
        .level = 0.05f},
       stop},
      {"no speech, me, level just below",
       {.quiet = true, .isSecondEngine = true, .noSpeech = true, .taskAge = 10, .level = 0.049f},
       reopen},
      {"no speech, me, task just too young",
       {.quiet = true, .isSecondEngine = true, .noSpeech = true, .taskAge = 2.9, .level = 0.3f},
       reopen},
      {"no speech never finalizes, even after partials",
       {.quiet = true, .partials = 3, .noSpeech = true, .taskAge = 5, .level = 0.0f},
       reopen},
      // 3. The user's recognizer failing at once.
      {"me at once, not quiet, nothing heard",
       {.quiet = false, .partials = 0, .appended = 0, .isSecondEngine = true, .taskAge = 0.4},
       stop},
      {"me at once, quiet, nothing heard",
       {.quiet = true, .partials = 0, .appended = 0, .isSecondEngine = true, .taskAge = 0.4},
       reopen},
      {"me at once, quiet, with partials",
       {.quiet = true, .partials = 5, .appended = 30, .isSecondEngine = true, .taskAge = 0.5},
       reopenAndFinalize},
      {"me at once, stuck even though quiet",
       {.quiet = true, .partials = 0, .appended = 10, .isSecondEngine = true, .taskAge = 0.9},
       stop},
      {"me at once, not quiet, with partials",
       {.quiet = false, .partials = 2, .appended = 10, .isSecondEngine = true, .taskAge = 0.2},
       stop},
      // 4. Everything else.
      {"me at one second goes on to the general rule",
       {.quiet = false, .partials = 2, .appended = 10, .isSecondEngine = true, .taskAge = 1.0},
       reopenAndFinalize},
      {"stuck, quiet, old enough",
       {.quiet = true, .partials = 0, .appended = 40, .wasOnDevice = true, .taskAge = 3.0},
       reopen},
      {"stuck, quiet, too young, on-device",
       {.quiet = true, .partials = 0, .appended = 40, .wasOnDevice = true, .taskAge = 2.0},
       reopenDroppingOnDevice},
      {"stuck, quiet, too young, server",
       {.quiet = true, .partials = 0, .appended = 40, .wasOnDevice = false, .taskAge = 2.0},
       reopen},
      {"stuck, not quiet, on-device",
       {.quiet = false, .partials = 0, .appended = 40, .wasOnDevice = true, .taskAge = 30},
       reopenDroppingOnDevice},
      {"stuck me past the first second",
       {.quiet = false,
        .partials = 0,
        .appended = 40,
        .wasOnDevice = true,
        .isSecondEngine = true,
        .taskAge = 30},
       reopenDroppingOnDevice},
      {"nothing heard, not quiet, on-device",
       {.quiet = false, .partials = 0, .appended = 0, .wasOnDevice = true, .taskAge = 5},
       reopenDroppingOnDevice},
      {"nothing heard, not quiet, server",
       {.quiet = false, .partials = 0, .appended = 0, .wasOnDevice = false, .taskAge = 5},
       reopen},
      {"nothing heard, quiet", {.quiet = true, .wasOnDevice = true, .taskAge = 5}, reopen},
      {"partials, not quiet",
       {.quiet = false, .partials = 2, .appended = 20, .wasOnDevice = true, .taskAge = 5},
       reopenAndFinalize},
      {"partials, quiet",
       {.quiet = true, .partials = 2, .appended = 20, .wasOnDevice = true, .taskAge = 0.1},
       reopenAndFinalize},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TaskEndDecision decision = TaskEndPolicy::decide(c.inputs);
    EXPECT_EQ(decision, c.expected);
    // Holds for every row whatever its expected value: an ended task is either reopened or its
    // engine is stopped, never both and never neither.
    EXPECT_NE(decision.reopen, decision.stopThisEngine);
  }
}

}  // namespace
}  // namespace quillory
