/*
 * Replays timed speech hypotheses through a caption session and checks the log events, notes and
 * live lines that come out. A table of scripted steps covers whole conversations; the smaller
 * tests after it look at single calls and at the state they leave behind. Partials change a
 * speaker's live line, and a tick, a final, an end of utterance or a stop commits it. A commit
 * that continues the speaker's previous line shows up as a retraction followed by the longer line,
 * so the order of events matters. Times are seconds after one fixed moment, which makes each run
 * repeatable.
 */
#include "core/caption/caption_session.h"

#include <gtest/gtest.h>

#include "tests/core/caption/caption_events.h"
#include "tests/core/caption/log_event_printer.h"

#include "core/caption/line_join.h"

namespace quillory {
namespace {

using testing::at;
using testing::retract;
using testing::seg;

constexpr Speaker T = Speaker::tavro;
constexpr Speaker M = Speaker::me;

LogEvent started(double seconds) {
  return LogEvents::SessionStarted{at(seconds)};
}
LogEvent stopped(double seconds) {
  return LogEvents::SessionStopped{at(seconds)};
}
LogEvent restarted(double seconds, std::string reason) {
  return LogEvents::CaptureRestarted{at(seconds), std::move(reason)};
}

// One recorded input of the session model, as it arrives on the main thread.
struct Step {
  // A final carries its own text, while an end only closes whatever is open, so the two map to
  // different overloads of finalize.
  enum class Kind { partial, final, end, tick, typed, freeze, seal, stop, start, restart };
  Kind kind;
  Speaker speaker = Speaker::me;
  // Holds the spoken or typed words, or the reason when the step is a restart.
  std::string text;
  // Freeze and seal steps ignore the time, since the calls they stand for take none.
  double time = 0;
  // Set only by partials. A final has no task of its own, so its segment is logged under the task
  // of the partial before it.
  std::optional<int> task;
};

Step partial(Speaker s, std::string text, double t, int task) {
  return {Step::Kind::partial, s, std::move(text), t, task};
}
Step finalText(Speaker s, std::string text, double t) {
  return {Step::Kind::final, s, std::move(text), t, {}};
}
Step endOf(Speaker s, double t) {
  return {Step::Kind::end, s, "", t, {}};
}
Step tick(double t) {
  return {Step::Kind::tick, M, "", t, {}};
}
Step typed(std::string text, double t) {
  return {Step::Kind::typed, M, std::move(text), t, {}};
}
Step freeze(Speaker s) {
  return {Step::Kind::freeze, s, "", 0, {}};
}
// The speaker given here is only a filler: sealing concerns the tavro line alone.
Step seal() {
  return {Step::Kind::seal, T, "", 0, {}};
}
Step stopAt(double t) {
  return {Step::Kind::stop, M, "", t, {}};
}
Step startAt(double t) {
  return {Step::Kind::start, M, "", t, {}};
}
Step restartAt(double t, std::string reason) {
  return {Step::Kind::restart, M, std::move(reason), t, {}};
}

// Gathers what all steps returned, in order, so that a case compares one flat list and an event
// that comes a step too early or too late shows through its time.
struct Replay {
  std::vector<LogEvent> events;
  std::vector<std::string> notes;
};

// Drives the session the way the session model does: the note is taken after every partial.
Replay replay(CaptionSession& s, const std::vector<Step>& steps) {
  Replay out;
  for (const Step& step : steps) {
    std::vector<LogEvent> events;
    switch (step.kind) {
      case Step::Kind::partial:
        events = s.ingest(step.speaker, step.text, at(step.time), step.task);
        // Taking the note also clears it, so it has to be fetched after each partial to be
        // recorded once and next to the partial that caused it.
        if (auto note = s.takeDiagnosticNote()) out.notes.push_back(*note);
        break;
      case Step::Kind::final: events = s.finalize(step.speaker, step.text, at(step.time)); break;
      case Step::Kind::end: events = s.finalize(step.speaker, at(step.time)); break;
      case Step::Kind::tick: events = s.tick(at(step.time)); break;
      case Step::Kind::typed: events = s.typedLine(step.text, at(step.time)); break;
      case Step::Kind::freeze: s.freezeLive(step.speaker); break;
      // Sealing is a plain flag on the session; it yields no event and takes effect at the tavro's
      // next commit.
      case Step::Kind::seal: s.tavroLineSealed = true; break;
      case Step::Kind::stop: events = s.stop(at(step.time)); break;
      case Step::Kind::start: events = s.sessionStarted(at(step.time)); break;
      case Step::Kind::restart: events = s.captureRestarted(at(step.time), step.text); break;
    }
    // Steps that return nothing, such as freeze and seal, leave the local list empty and add
    // nothing here.
    out.events.insert(out.events.end(), events.begin(), events.end());
  }
  return out;
}

// Every field has a default so that a case names only what it needs. The defaults are checked too:
// a case that leaves out the notes or a live line asserts that there were none and that the line
// ended up empty.
struct ReplayCase {
  const char* name = "";
  std::vector<Step> steps = {};
  std::vector<LogEvent> expected = {};
  std::vector<std::string> notes = {};
  std::string tavroPartial = {};
  std::string mePartial = {};
};

// Expected events are worked out by hand from the caption rules, step by step.
TEST(CaptionSession, ReplaysRecordedHypotheses) {
  // The quiet period is 1.35 seconds from the last change of text: with a change at 0.5, the tick
  // at 1.84 does nothing and the one at 1.85 commits. A repeat of the same text is no change, so
  // "right" at 0 and again at 1.0 settles by 1.4. A stretch is cut once it has lasted 25 seconds;
  // at 20 the sentence end in "We left early. Then it" is still left alone. When one tick or stop
  // commits both speakers, the tavro's line comes first.
  const std::vector<ReplayCase> cases = {
      {.name = "user's line settles after the quiet period",
       .steps = {startAt(0), partial(M, "hello", 0, 1), partial(M, "hello there", 0.5, 1),
                 partial(M, "hello there friend", 1.0, 1), tick(2.3), tick(2.4)},
       .expected = {started(0), seg(M, "hello there friend", 2.4, 1)}},
      {.name = "settle and the lone a's release come at exactly the settle delay",
       .steps = {partial(T, "a", 0.5, 1), partial(M, "fine", 0.5, 1), tick(1.84), tick(1.85)},
       .expected = {seg(T, "a", 1.85, 1), seg(M, "fine", 1.85, 1)}},
      {.name = "identical repeats do not delay the settle",
       .steps = {partial(M, "right", 0, 1), partial(M, "right", 1.0, 1), tick(1.4)},
       .expected = {seg(M, "right", 1.4, 1)}},
      {.name = "interleaved speakers; the user's final joins the user's line",
       .steps = {partial(T, "good morning", 0, 1), partial(M, "hi", 0.3, 1),
                 partial(T, "good morning everyone", 0.6, 1), partial(M, "hi there", 0.8, 1),
                 tick(2.0), tick(2.2), partial(T, "how are you", 3.0, 2),
                 finalText(M, "I'm fine", 3.5), tick(4.5)},
       .expected = {seg(T, "good morning everyone", 2.0, 1), seg(M, "hi there", 2.2, 1), retract(M),
                    seg(M, "hi there I'm fine", 3.5, 1, "join"), seg(T, "how are you", 4.5, 2)}},
      {.name = "restatement replaces the live line without a commit",
       .steps = {partial(M, "I want to go", 0, 1), partial(M, "I wanna go", 1.0, 1), tick(2.5)},
       .expected = {seg(M, "I wanna go", 2.5, 1)}},
      {.name = "a partial that moves on commits the old hypothesis first",
       .steps = {partial(M, "see you tomorrow", 0, 1), partial(M, "what time is it", 1.0, 1),
                 tick(2.5)},
       .expected = {seg(M, "see you tomorrow", 1.0, 1), retract(M),
                    seg(M, "see you tomorrow what time is it", 2.5, 1, "join")}},
      {.name = "lone a is held, then shown and committed by the tick",
       .steps = {partial(T, "a", 0, 1), tick(1.3), tick(1.4)},
       .expected = {seg(T, "a", 1.4, 1)}},
      {.name = "held a was the first word",
       .steps = {partial(T, "a", 0, 1), partial(T, "a good idea", 0.5, 1), tick(2.0)},
       .expected = {seg(T, "good idea", 2.0, 1)},
       .notes = {"dropped leading A before \"good idea\""}},
      {.name = "lone a replacing the shown hypothesis is ignored",
       .steps = {partial(T, "I think so", 0, 1), partial(T, "a", 0.4, 1), tick(1.4)},
       .expected = {seg(T, "I think so", 1.4, 1)},
       .notes = {"dropped leading A that replaced \"I think so\""}},
      {.name = "lone a opening a new task commits the old line and is then stripped",
       .steps = {partial(T, "I think so", 0, 1), partial(T, "a", 0.5, 2),
                 partial(T, "a lovely day", 1.0, 2), tick(2.5)},
       .expected = {seg(T, "I think so", 0.5, 1), retract(T),
                    seg(T, "I think so lovely day", 2.5, 2, "join")},
       .notes = {"dropped leading A before \"lovely day\""}},
      {.name = "the user's lone a is not filtered",
       .steps = {partial(M, "a", 0, 1)},
       .mePartial = "a"},
      {.name = "25-second stretch is cut at its last sentence end",
       .steps = {partial(M, "We left", 0, 1), partial(M, "We left early.", 10, 1),
                 partial(M, "We left early. Then it", 20, 1),
                 partial(M, "We left early. Then it rained and", 25, 1)},
       .expected = {seg(M, "We left early.", 25, 1)},
       .mePartial = "Then it rained and"},
      {.name = "the cut's tail settles in the same task and extends the cut line",
       .steps = {partial(M, "We left", 0, 1), partial(M, "We left early. Then it", 20, 1),
                 partial(M, "We left early. Then it rained and", 25, 1), tick(26.3), tick(26.4)},
       .expected = {seg(M, "We left early.", 25, 1), retract(M),
                    seg(M, "We left early. Then it rained and", 26.4, 1, "extend")}},
      {.name = "25-second stretch without a sentence end is committed whole",
       .steps = {partial(M, "one two", 0, 1), partial(M, "one two three four", 25, 1)},
       .expected = {seg(M, "one two three four", 25, 1)}},
      {.name = "final before the settle",
       .steps = {partial(T, "good mor", 0, 1), finalText(T, "Good morning", 0.5), tick(2.0)},
       .expected = {seg(T, "Good morning", 0.5, 1)}},
      {.name = "final after the settle replaces the settled line",
       .steps = {partial(M, "see you", 0, 1), tick(1.5), finalText(M, "See you later", 2.0)},
       .expected = {seg(M, "see you", 1.5, 1), retract(M),
                    seg(M, "See you later", 2.0, 1, "extend")}},
      {.name = "final beyond the unsettled partial keeps every word",
       .steps = {partial(M, "I was", 0, 1), partial(M, "I was thinking", 0.5, 1), tick(2.0),
                 partial(M, "I was thinking about", 2.5, 1),
                 finalText(M, "I was thinking about it.", 3.0)},
       .expected = {seg(M, "I was thinking", 2.0, 1), retract(M),
                    seg(M, "I was thinking about it.", 3.0, 1, "extend")}},
      {.name = "end of utterance commits the open line",
       .steps = {partial(M, "okay", 0, 1), endOf(M, 0.5), tick(2.0), endOf(M, 3.0)},
       .expected = {seg(M, "okay", 0.5, 1)}},
      {.name = "task change mid-line keeps the frozen words",
       .steps = {partial(T, "so what I", 0, 1), freeze(T), partial(T, "was saying", 0.5, 2),
                 tick(2.0)},
       .expected = {seg(T, "so what I was saying", 2.0, 2)}},
      {.name = "task change mid-line, then the new task moves on",
       .steps = {partial(T, "so what I was", 0, 1), freeze(T), partial(T, "going to say", 0.5, 2),
                 finalText(T, "going to say something", 1.0)},
       .expected = {seg(T, "so what I was", 0.5, 1), retract(T),
                    seg(T, "so what I was going to say something", 1.0, 2, "join")}},
      {.name = "blank final after a task change commits the frozen words",
       .steps = {partial(T, "so what I", 0, 1), freeze(T), finalText(T, "  ", 0.5)},
       .expected = {seg(T, "so what I", 0.5, 1)}},
      {.name = "a typed note makes the tavro's next line start afresh",
       .steps = {partial(T, "we went to the park", 0, 1), tick(1.5), typed("   ", 1.8),
                 typed(" note to self ", 2.0),
                 partial(T, "we went to the park and then home", 2.5, 1), tick(4.0)},
       .expected = {seg(T, "we went to the park", 1.5, 1),
                    seg(Speaker::meTyped, "note to self", 2.0, {}),
                    seg(T, "and then home", 4.0, 1)}},
      {.name = "a sealed tavro line starts afresh with only new words",
       .steps = {partial(T, "we went to the park", 0, 1), tick(1.5), seal(),
                 partial(T, "we went to the park and then home", 2.0, 1), tick(3.5)},
       .expected = {seg(T, "we went to the park", 1.5, 1), seg(T, "and then home", 3.5, 1)}},
      {.name = "without the seal the same hypothesis extends the line",
       .steps = {partial(T, "we went to the park", 0, 1), tick(1.5),
                 partial(T, "we went to the park and then home", 2.0, 1), tick(3.5)},
       .expected = {seg(T, "we went to the park", 1.5, 1), retract(T),
                    seg(T, "we went to the park and then home", 3.5, 1, "extend")}},
      {.name = "stop with both speakers mid-sentence",
       .steps = {startAt(0), partial(T, "so anyway", 0.1, 1), partial(M, "wait", 0.2, 1),
                 restartAt(0.3, "output device changed"), stopAt(0.5)},
       .expected = {started(0), restarted(0.3, "output device changed"),
                    seg(T, "so anyway", 0.5, 1), seg(M, "wait", 0.5, 1), stopped(0.5)}},
  };
  // Each case gets a fresh session, because context, clocks and last logged lines would otherwise
  // carry over. With the tavro sealed, "we went to the park and then home" adds only "and then
  // home", since the context hides the words already written; unsealed, the old line is retracted
  // and the whole text written as "extend". A typed note has the same effect as the seal, and a
  // blank note logs nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CaptionSession s;
    const Replay r = replay(s, c.steps);
    EXPECT_EQ(r.events, c.expected);
    EXPECT_EQ(r.notes, c.notes);
    EXPECT_EQ(s.tavroPartial, c.tavroPartial);
    EXPECT_EQ(s.mePartial, c.mePartial);
    // The session keeps its own copy of each track's visible text. The copies have to be refreshed
    // after every change to a track, whichever call made it.
    EXPECT_EQ(s.tavroPartial, s.tavro.partial);
    EXPECT_EQ(s.mePartial, s.me.partial);
  }
}

// A final result that goes beyond a partial which had not settled yet: the commit rule must see
// the final text as the task's hypothesis, or the words past the partial never reach the
// transcript although the track counts them as written.
TEST(CaptionSession, FinalTextIsCommittedNotTheLastPartial) {
  // With the partial as the hypothesis the join keeps only the partial's words.
  EXPECT_EQ(LineJoin::decide("I was thinking", "about it.", "I was thinking about", 0.5, true),
            LineJoin::Outcome(LineJoin::Replace{"I was thinking about", "extend"}));

  CaptionSession s;
  replay(s, {partial(M, "I was thinking", 0, 1), tick(1.5),
             partial(M, "I was thinking about", 2.0, 1)});
  EXPECT_EQ(s.mePartial, "about");
  // The track hands over "about it.", the words past its context. Joined by way of the final text,
  // the old line is retracted and replaced by the full sentence under the same task.
  EXPECT_EQ(
      s.finalize(M, "I was thinking about it.", at(2.5)),
      (std::vector<LogEvent>{retract(M), seg(M, "I was thinking about it.", 2.5, 1, "extend")}));
  // The logged line and the track's context have to agree. If the context ran ahead of the line,
  // its extra words would be hidden from later hypotheses without ever having been written.
  EXPECT_EQ(s.lastLogged[M], "I was thinking about it.");
  EXPECT_EQ(s.me.context, "I was thinking about it.");
  // The clock keeps the last partial as its hypothesis.
  EXPECT_EQ(s.meClock.hypothesis, "I was thinking about");
}

TEST(CaptionSession, TypedSpeakerHasNoLiveState) {
  CaptionSession s;
  replay(s, {partial(T, "hello", 0, 1), partial(M, "hi", 0.1, 1)});
  // The copy is taken with both speakers mid-line, so the comparison below would show a call for
  // the typed speaker that touched either track or clock.
  const CaptionSession before = s;
  EXPECT_TRUE(s.ingest(Speaker::meTyped, "note", at(1), 1).empty());
  EXPECT_TRUE(s.finalize(Speaker::meTyped, at(1)).empty());
  EXPECT_TRUE(s.finalize(Speaker::meTyped, "note", at(1)).empty());
  EXPECT_TRUE(s.finalizeUnlessTyped(Speaker::meTyped, at(1)).empty());
  s.resetTrack(Speaker::meTyped);
  s.freezeLive(Speaker::meTyped);
  // Typed notes are logged at once by typedLine, so there is no track to put this text in and the
  // call has to be a no-op.
  s.setLive(Speaker::meTyped, "x");
  EXPECT_EQ(s.segmentStarted(Speaker::meTyped), std::nullopt);
  EXPECT_EQ(s, before);
  // Reading the start for a live speaker gives the time of its first partial, which here is 0.
  EXPECT_EQ(s.segmentStarted(T), at(0));
  // For the tavro this commits just as finalize does; only the typed speaker is turned away.
  EXPECT_EQ(s.finalizeUnlessTyped(T, at(1)), (std::vector<LogEvent>{seg(T, "hello", 1, 1)}));
}

TEST(CaptionSession, BlankPartialEmptiesTheLiveLine) {
  CaptionSession s;
  replay(s, {partial(M, "hello", 0, 1)});
  // White space alone counts as empty text: it clears the hypothesis, the live words and the start
  // of the stretch without committing "hello".
  EXPECT_TRUE(s.ingest(M, "  \n", at(0.5), 1).empty());
  EXPECT_EQ(s.meClock.hypothesis, "");
  EXPECT_EQ(s.me.live, "");
  EXPECT_EQ(s.mePartial, "");
  EXPECT_EQ(s.meClock.segmentStarted, std::nullopt);
  // By now 4.5 seconds have passed, well beyond the quiet period, yet with no stretch open there
  // is nothing to settle.
  EXPECT_TRUE(s.tick(at(5)).empty());
}

TEST(CaptionSession, ResetTrackKeepsContextAndHypothesis) {
  CaptionSession s;
  // The tick puts "we went to the park" into the context, and the second partial leaves "and then"
  // unsettled when the reset comes.
  replay(s, {partial(M, "we went to the park", 0, 1), tick(1.5),
             partial(M, "we went to the park and then", 2.0, 1)});
  EXPECT_EQ(s.mePartial, "and then");
  s.resetTrack(M);
  EXPECT_EQ(s.mePartial, "");
  EXPECT_TRUE(s.me.frozen.empty());
  // A reset drops the uncommitted words but keeps the context, so that words already in the
  // transcript are still recognised when the recogniser repeats them.
  EXPECT_EQ(s.me.context, "we went to the park");
  EXPECT_EQ(s.meClock.hypothesis, "we went to the park and then");
  // With no time of last change, a later tick has no quiet period to measure.
  EXPECT_EQ(s.meClock.lastChange, std::nullopt);
  // A new task repeats the end of the kept context, so nothing is visible and no event results.
  // Without the context "the park" would appear a second time.
  EXPECT_TRUE(s.ingest(M, "the park", at(3.0), 2).empty());
  EXPECT_EQ(s.mePartial, "");
}

TEST(CaptionSession, FreezeKeepsTheTavroLine) {
  CaptionSession s;
  replay(s, {partial(T, "so what I was", 0, 1)});
  // Freezing moves the live words to the frozen part, so the visible line stays the same while the
  // next task starts with an empty live text and no logged hypothesis.
  s.freezeLive(T);
  EXPECT_EQ(s.tavroPartial, "so what I was");
  EXPECT_EQ(s.tavro.live, "");
  EXPECT_EQ(s.tavro.loggedHypothesis, "");
}

TEST(CaptionSession, DiagnosticNoteIsTakenOnce) {
  CaptionSession s;
  replay(s, {partial(T, "I think so", 0, 1)});
  // A lone "a" that would replace the shown hypothesis in the same task is dropped with a note,
  // and the shown text stays.
  s.ingest(T, "a", at(0.4), 1);
  EXPECT_EQ(s.takeDiagnosticNote(), "dropped leading A that replaced \"I think so\"");
  // The first call emptied the note; a second one must not report it again.
  EXPECT_EQ(s.takeDiagnosticNote(), std::nullopt);
  EXPECT_EQ(s.tavroPartial, "I think so");
}

TEST(CaptionSession, SplitsAtTheLastSentenceEnd) {
  struct Case {
    std::string text;
    std::string head;
    std::string tail;
  };
  // A split needs a full stop, question mark or exclamation mark followed by white space, and the
  // last such place wins whichever mark it is. "Dr.Smith" has no space after the stop and stays
  // whole. Without a split the head is the entire text and the tail is empty. The space between
  // the parts belongs to neither.
  const std::vector<Case> cases = {
      {"We left early. Then it rained and", "We left early.", "Then it rained and"},
      {"Really? Yes! Fine. ok", "Really? Yes! Fine.", "ok"},
      {"Who? Me! no. again? x", "Who? Me! no. again?", "x"},
      {"no sentence end here", "no sentence end here", ""},
      {"Dr.Smith went", "Dr.Smith went", ""},
      {"\u00c7a va. Tr\u00e8s bien", "\u00c7a va.", "Tr\u00e8s bien"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The accented case shows that the cut falls on a character boundary although these letters
    // take two bytes each in UTF-8.
    EXPECT_EQ(CaptionSession::splitAtSentenceEnd(c.text), std::pair(c.head, c.tail));
  }
}

}  // namespace
}  // namespace quillory
