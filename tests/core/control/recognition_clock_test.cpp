/*
 * Tests the clock that decides when a speech recognition task is closed and a new one opened. The
 * clock performs nothing itself: each call returns a list of effects, with the close of the old
 * task before the open of the next, and the caller carries them out. Tasks are told apart by a
 * rising generation number, which lets late reports of replaced tasks be ignored. Time is passed
 * in as an argument, so the tests move it freely without waiting.
 */
#include "core/control/recognition_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillory {
namespace {

using Reason = RecognitionClock::Reason;
using Close = RecognitionClock::Close;
using Open = RecognitionClock::Open;
using Effects = RecognitionClock::Effects;

// A fixed instant keeps the results independent of the machine's clock. Expected and actual times
// go through the same at(), so they can be compared for equality.
const Date t0 = dateFromSeconds(1'800'000'000);
Date at(double seconds) {
  return addingSeconds(t0, seconds);
}

// A running clock whose open task is `generation`, opened at t0.
RecognitionClock runningAt(int64_t generation) {
  RecognitionClock clock;
  // The first start opens generation 1. Each end of the open task then opens the next, so
  // runningAt(3) takes two ends; the loop depends on passing the current generation, as any other
  // would be ignored and never advance it.
  clock.start(t0);
  while (clock.generation() < generation) clock.taskEnded(clock.generation(), t0);
  return clock;
}

TEST(RecognitionClock, StartAndStop) {
  RecognitionClock clock;
  EXPECT_FALSE(clock.running());
  EXPECT_EQ(clock.start(t0), (Effects{Open{1, Reason::sessionStart}}));
  EXPECT_TRUE(clock.running());
  EXPECT_EQ(clock.taskGeneration(), 1);
  EXPECT_EQ(clock.openedAt(), t0);

  EXPECT_EQ(clock.stop(), (Effects{Close{1}}));
  EXPECT_FALSE(clock.running());
  EXPECT_EQ(clock.taskGeneration(), std::nullopt);
  EXPECT_EQ(clock.openedAt(), std::nullopt);
  // A second stop has no open task to close, so it returns nothing.
  EXPECT_EQ(clock.stop(), Effects{});

  // Generations are never reused across a stop and a start.
  EXPECT_EQ(clock.start(at(5)), (Effects{Open{2, Reason::sessionStart}}));
  EXPECT_EQ(clock.openedAt(), at(5));
}

TEST(RecognitionClock, StartOnARunningClockReplacesTheOpenTask) {
  RecognitionClock clock = runningAt(3);
  // Starting again must close the running task first, or generation 3 would stay open with nobody
  // following it.
  EXPECT_EQ(clock.start(at(1)), (Effects{Close{3}, Open{4, Reason::sessionStart}}));
  EXPECT_EQ(clock.openedAt(), at(1));
}

TEST(RecognitionClock, ResultsOfOtherGenerationsAreStale) {
  struct Case {
    const char* name;
    bool running;
    int64_t generation;
    Effects finalResult;
    Effects taskEnded;
  };
  // Only the open generation of a running clock gets a reaction. Older ones, one not handed out
  // yet and any report after stop() return no effects and, as the comparison with the saved copy
  // shows, leave the whole state alone.
  const std::vector<Case> cases = {
      {"open task",
       true,
       3,
       {Close{3}, Open{4, Reason::finalResult}},
       {Close{3}, Open{4, Reason::taskEnded}}},
      {"closed earlier task", true, 2, {}, {}},
      {"not yet handed out", true, 4, {}, {}},
      {"stopped clock", false, 3, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecognitionClock clock = runningAt(3);
    if (!c.running) clock.stop();
    RecognitionClock before = clock;
    EXPECT_EQ(clock.finalResult(c.generation, at(2)), c.finalResult);
    if (c.finalResult.empty()) {
      EXPECT_EQ(clock, before);
    }

    // Goes back to the saved state, so that the second call meets generation 3 again rather than
    // the 4 that the first call may have opened.
    clock = before;
    EXPECT_EQ(clock.taskEnded(c.generation, at(2)), c.taskEnded);
    if (c.taskEnded.empty()) {
      EXPECT_EQ(clock, before);
    } else {
      EXPECT_EQ(clock.openedAt(), at(2));
      EXPECT_TRUE(clock.isCurrent(4));
      EXPECT_FALSE(clock.isCurrent(3));
    }
  }
}

TEST(RecognitionClock, TickRotatesBeforeTheOneMinuteLimit) {
  struct Case {
    const char* name;
    double age;
    double quietFor;
    bool hasPartial;
    Effects expected;
  };
  // Without words the task is replaced at 38 s. With words it waits for a pause: at 50 s a quiet
  // time of 1.4 s is too short and 1.5 s is enough. At 57.5 s it is replaced in any case; the row
  // without words also meets the quiet rule, yet gives the ceiling as its reason, so the ceiling
  // takes precedence.
  const std::vector<Case> cases = {
      {"young task", 20, 20, false, {}},
      {"no words, just before 38 s", 37.9, 37.9, false, {}},
      {"no words at 38 s", 38.0, 38.0, false, {Close{1}, Open{2, Reason::taskLimitQuiet}}},
      {"words, still talking", 50, 1.4, true, {}},
      {"words, at a pause", 50, 1.5, true, {Close{1}, Open{2, Reason::taskLimitQuiet}}},
      {"ceiling while talking", 57.5, 0.0, true, {Close{1}, Open{2, Reason::taskLimitCeiling}}},
      {"ceiling without words", 57.5, 57.5, false, {Close{1}, Open{2, Reason::taskLimitCeiling}}},
      {"words, just before the ceiling", 57.4, 0.2, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecognitionClock clock = runningAt(1);
    EXPECT_EQ(clock.tick(at(c.age), c.quietFor, c.hasPartial), c.expected);
    if (!c.expected.empty()) {
      EXPECT_EQ(clock.openedAt(), at(c.age));
    }
  }
}

TEST(RecognitionClock, TickRetriesAFailedOpenEveryTime) {
  RecognitionClock clock = runningAt(1);
  // The failed task stays current, so the next tick still returns a Close for it, but its opening
  // time is cleared. A task without opening time is what the tick retries.
  clock.markOpenFailed(1);
  EXPECT_EQ(clock.taskGeneration(), 1);
  EXPECT_EQ(clock.openedAt(), std::nullopt);
  EXPECT_TRUE(clock.isCurrent(1));
  EXPECT_EQ(clock.tick(at(0.5), 0.5, false), (Effects{Close{1}, Open{2, Reason::retry}}));

  clock.markOpenFailed(2);
  // The second retry follows half a second later, with no growing delay inside the clock. Once no
  // failure is reported, the tick at 1.5 s does nothing.
  EXPECT_EQ(clock.tick(at(1.0), 0.5, false), (Effects{Close{2}, Open{3, Reason::retry}}));
  EXPECT_EQ(clock.openedAt(), at(1.0));
  EXPECT_EQ(clock.tick(at(1.5), 0.5, false), Effects{});

  // A late failure report of an older open changes nothing.
  clock.markOpenFailed(2);
  EXPECT_EQ(clock.openedAt(), at(1.0));
}

TEST(RecognitionClock, ForgetLeavesNoTaskAndTheTickOpensOne) {
  RecognitionClock clock = runningAt(2);
  // Forgetting applies to the open generation only; the older number 1 has no effect.
  clock.forget(1);
  EXPECT_TRUE(clock.isCurrent(2));
  clock.forget(2);
  EXPECT_FALSE(clock.isCurrent(2));
  EXPECT_EQ(clock.taskGeneration(), std::nullopt);
  EXPECT_EQ(clock.openedAt(), std::nullopt);
  EXPECT_TRUE(clock.running());
  EXPECT_EQ(clock.taskEnded(2, at(1)), Effects{});
  // Unlike after a failed open, there is no Close here, because forget() left no task to close.
  // The number still moves on to 3.
  EXPECT_EQ(clock.tick(at(1), 0, false), (Effects{Open{3, Reason::retry}}));
}

TEST(RecognitionClock, StoppedClockNeverOpens) {
  RecognitionClock clock;
  EXPECT_EQ(clock.tick(at(100), 100, false), Effects{});
  // The first generation handed out is 1, so 0 must not be taken for an open task on a clock that
  // never started.
  EXPECT_EQ(clock.taskEnded(0, t0), Effects{});
  EXPECT_EQ(clock.finalResult(0, t0), Effects{});
  EXPECT_FALSE(clock.isCurrent(0));
  EXPECT_EQ(clock, RecognitionClock{});
}

TEST(RecognitionClock, DeafTest) {
  struct Case {
    int recentBuffers;
    double quietFor;
    float meanLevel;
    bool expected;
  };
  // All three conditions must hold, each with its limit included: 16 buffers, 20 s without results
  // and a mean level of 0.05. The failing rows each miss just one of them.
  const std::vector<Case> cases = {
      {15, 30, 0.2f, false},     {16, 20.0, 0.05f, true}, {16, 19.99, 0.2f, false},
      {16, 20.0, 0.049f, false}, {100, 60, 1.0f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.recentBuffers << " " << c.quietFor << " " << c.meanLevel);
    EXPECT_EQ(RecognitionClock::isDeaf(c.recentBuffers, c.quietFor, c.meanLevel), c.expected);
  }
}

TEST(RecognitionClock, ReasonTexts) {
  struct Case {
    Reason reason;
    const char* text;
    bool isTaskLimit;
  };
  const std::vector<Case> cases = {
      {Reason::sessionStart, "session start", false},
      {Reason::finalResult, "final result", false},
      {Reason::taskEnded, "task ended", false},
      {Reason::taskLimit, "one-minute limit", true},
      {Reason::taskLimitQuiet, "one-minute limit (quiet)", true},
      {Reason::taskLimitCeiling, "one-minute limit (hard ceiling)", true},
      {Reason::retry, "retry after a failed open", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(toText(c.reason), c.text);
    // The text must lead back to the same reason, so two reasons may not share a text. Parsing is
    // exact: other capitals or a trailing space give nullopt.
    EXPECT_EQ(recognitionReasonFromText(c.text), c.reason);
    EXPECT_EQ(isTaskLimit(c.reason), c.isTaskLimit);
  }
  EXPECT_EQ(recognitionReasonFromText("Task ended"), std::nullopt);
  EXPECT_EQ(recognitionReasonFromText("task ended "), std::nullopt);
  EXPECT_EQ(recognitionReasonFromText(""), std::nullopt);
}

}  // namespace
}  // namespace quillory
