/*
 * Checks the decision taken when a candidate line is committed: write it as a new line, replace
 * the previous line by a longer one, or drop it as a repeat. Each case describes the state before
 * the commit, which a helper writes straight into the session's fields instead of replaying
 * partials. A single finalize call then runs the rule. Both the returned events and the records
 * left for the next commit are checked, because the next decision is based on those records.
 */
#include "core/caption/caption_session.h"

#include <gtest/gtest.h>

#include "tests/core/caption/caption_events.h"
#include "tests/core/caption/log_event_printer.h"

namespace quillory {
namespace {

using testing::at;
using testing::retract;
using testing::seg;


// The commit rule runs when a speaker's stretch is finalized: the candidate is what the track
// hands over (here a fresh track, so the whole text), the hypothesis and start come from the
// clock.
struct Previous {
  Speaker speaker;
  std::string text;
  double at;
  std::optional<int> task;
};

// The defaults describe the usual case: the user speaks in task 1 from 0.5 to 1, and the previous
// line was logged at 0.
struct Case {
  const char* name = "";
  std::optional<Previous> previous = {};  // the last committed line, as the rule records it
  bool typedSince = false;                // a typed note came after the previous line
  bool sealed = false;
  Speaker speaker = Speaker::me;
  std::string candidate = {};
  std::optional<std::string> hypothesis = {};  // the candidate when not given
  double startedAt = 0.5;
  double finalizedAt = 1;
  std::optional<int> task = 1;
  std::vector<LogEvent> expected = {};
  // What is recorded for the candidate's speaker afterwards.
  std::optional<std::string> lastLogged = {};
  // Unlike the field above, an empty value here means that the task isn't checked.
  std::optional<int> lastLoggedTask = {};
  bool sealedAfter = false;
};

// Setting the state by hand keeps settling, cutting and the lone-a filter out of the picture, so a
// failure points to the commit decision.
CaptionSession prepared(const Case& c) {
  CaptionSession s;
  if (c.previous) {
    s.lastLogged[c.previous->speaker] = c.previous->text;
    s.lastLoggedAt[c.previous->speaker] = at(c.previous->at);
    // No entry is made for a line without a task, so an absent key means that the task is unknown.
    if (c.previous->task) s.lastLoggedTask[c.previous->speaker] = *c.previous->task;
    s.lastLoggedSpeaker = c.previous->speaker;
  }
  // The note must come after the previous line is recorded, as it is meant to stand between that
  // line and the candidate.
  if (c.typedSince) s.typedLine("a typed note", at(0));
  s.tavroLineSealed = c.sealed;
  HypothesisClock& clock = c.speaker == Speaker::tavro ? s.tavroClock : s.meClock;
  // The hypothesis can be longer than the candidate when part of it was already committed, which
  // is what the cases about extending through the hypothesis rely on.
  clock.hypothesis = c.hypothesis.value_or(c.candidate);
  clock.segmentStarted = at(c.startedAt);
  clock.lastChange = at(c.startedAt);
  clock.task = c.task;
  // The track's context is empty here, so the whole candidate is visible and is handed over when
  // the line is finalized.
  s.setLive(c.speaker, c.candidate);
  return s;
}

TEST(CommitRule, DecidesHowACandidateEntersTheTranscript) {
  constexpr Speaker T = Speaker::tavro;
  constexpr Speaker M = Speaker::me;
  const std::vector<Case> cases = {
      {.name = "first line of a session",
       .candidate = "hello there",
       .task = 4,
       .expected = {seg(M, "hello there", 1, 4)},
       .lastLogged = "hello there",
       .lastLoggedTask = 4},
      {.name = "user after a tavro line starts afresh",
       .previous = Previous{T, "hel", 0, 1},
       .candidate = "hello world",
       .expected = {seg(M, "hello world", 1, 1)},
       .lastLogged = "hello world"},
      {.name = "tavro after a typed note starts afresh and clears the seal",
       .previous = Previous{T, "we went to the park", 0, 1},
       .typedSince = true,
       .sealed = true,
       .speaker = T,
       .candidate = "we went to the park and then home",
       .expected = {seg(T, "we went to the park and then home", 1, 1)},
       .lastLogged = "we went to the park and then home"},
      {.name = "whole candidate repeats the end",
       .previous = Previous{M, "I went to the park", 0, 1},
       .candidate = "to the park",
       .expected = {},
       .lastLogged = "I went to the park"},
      {.name = "completes a cut word",
       .previous = Previous{M, "hel", 0, 1},
       .candidate = "hello world",
       .expected = {retract(M), seg(M, "hello world", 1, 1, "extend")},
       .lastLogged = "hello world"},
      {.name = "repeat of the previous line's start",
       .previous = Previous{M, "Hello there friend", 0, 1},
       .candidate = "hello there",
       .expected = {},
       .lastLogged = "Hello there friend"},
      {.name = "repeat in other case",
       .previous = Previous{M, "Hello there", 0, 1},
       .candidate = "hello THERE",
       .expected = {},
       .lastLogged = "Hello there"},
      {.name = "joined within the join gap",
       .previous = Previous{M, "going to the", 0, 1},
       .candidate = "the store",
       .startedAt = 1,
       .finalizedAt = 1.5,
       .expected = {retract(M), seg(M, "going to the store", 1.5, 1, "join")},
       .lastLogged = "going to the store"},
      {.name = "sealed tavro line carries only new words",
       .previous = Previous{T, "we went to the park", 0, 1},
       .sealed = true,
       .speaker = T,
       .candidate = "we went to the park and then home",
       .expected = {seg(T, "and then home", 1, 1)},
       .lastLogged = "and then home"},
      {.name = "sealed tavro line with nothing new",
       .previous = Previous{T, "we went to the park", 0, 1},
       .sealed = true,
       .speaker = T,
       .candidate = "we went to the park",
       .expected = {},
       .lastLogged = "we went to the park",
       .sealedAfter = true},
      {.name = "candidate without a task keeps the recorded task",
       .previous = Previous{M, "hello", 0, 3},
       .candidate = "hello there",
       .task = std::nullopt,
       .expected = {retract(M), seg(M, "hello there", 1, {}, "extend")},
       .lastLogged = "hello there",
       .lastLoggedTask = 3},
      {.name = "other task does not extend through the hypothesis",
       .previous = Previous{M, "I was", 0, 3},
       .candidate = "about it",
       .hypothesis = "I was thinking about it",
       .task = 4,
       .expected = {retract(M), seg(M, "I was about it", 1, 4, "join")},
       .lastLogged = "I was about it",
       .lastLoggedTask = 4},
      {.name = "same task extends through the hypothesis",
       .previous = Previous{M, "I was", 0, 3},
       .candidate = "about it",
       .hypothesis = "I was thinking about it",
       .task = 3,
       .expected = {retract(M), seg(M, "I was thinking about it", 1, 3, "extend")},
       .lastLogged = "I was thinking about it"},
      {.name = "stretch began before the previous line",
       .previous = Previous{M, "we were talking about", 1, 1},
       .candidate = "the weather",
       .finalizedAt = 2,
       .expected = {seg(M, "the weather", 2, 1)},
       .lastLogged = "the weather"},
      {.name = "long pause after a sentence",
       .previous = Previous{M, "We went to the park.", 0, 1},
       .candidate = "Then we ate lunch",
       .startedAt = 3,
       .finalizedAt = 4,
       .expected = {seg(M, "Then we ate lunch", 4, 1)},
       .lastLogged = "Then we ate lunch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CaptionSession s = prepared(c);
    // A copy is needed because finalize may change the dates in the session.
    const std::map<Speaker, Date> datesBefore = s.lastLoggedAt;
    EXPECT_EQ(s.finalize(c.speaker, at(c.finalizedAt)), c.expected);
    EXPECT_EQ(s.tavroLineSealed, c.sealedAfter);
    // The count has to come before the lookup below, since indexing a map adds an empty entry for
    // a missing key.
    ASSERT_EQ(s.lastLogged.count(c.speaker), c.lastLogged ? 1u : 0u);
    if (c.lastLogged) {
      EXPECT_EQ(s.lastLogged[c.speaker], *c.lastLogged);
    }
    if (c.lastLoggedTask) {
      EXPECT_EQ(s.lastLoggedTask[c.speaker], *c.lastLoggedTask);
    }
    if (c.expected.empty()) {
      // A dropped repeat must not renew the time of the previous line, or the gap to the next
      // candidate would be measured from words that were never written.
      EXPECT_EQ(s.lastLoggedAt, datesBefore);
    } else {
      // A written line is dated by its commit, not by the start of its stretch, and its speaker
      // becomes the last one, which decides whether the next line may join it.
      EXPECT_EQ(s.lastLoggedAt[c.speaker], at(c.finalizedAt));
      EXPECT_EQ(s.lastLoggedSpeaker, c.speaker);
    }
  }
}

}  // namespace
}  // namespace quillory
