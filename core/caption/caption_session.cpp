/*
 * Turns recognizer hypotheses into committed transcript lines for two speakers. Text passed to
 * ingest updates the speaker's clock and track and may commit older words, while tick commits what
 * has stood still. Both go through the private finalize, which takes the line from the track, and
 * then commit, which compares it with that speaker's last logged line and yields a new line, a
 * replacement or nothing. The public partials are copies of the tracks' partials, so
 * refreshPartials must follow a track change before tick tests them.
 */
#include "core/caption/caption_session.h"

#include "core/caption/fragment_merge.h"
#include "core/caption/hypothesis_commit.h"
#include "core/caption/line_join.h"
#include "core/caption/line_overlap.h"
#include "core/caption/spurious_leading_a.h"
#include "core/support/text.h"

namespace quillory {

namespace {

double secondsSince(const std::optional<Date>& earlier, Date now) {
  return earlier ? secondsBetween(*earlier, now) : 0.0;
}

void append(std::vector<LogEvent>& events, std::vector<LogEvent> more) {
  events.insert(events.end(), std::make_move_iterator(more.begin()),
                std::make_move_iterator(more.end()));
}

}  // namespace

std::vector<LogEvent> CaptionSession::ingest(Speaker speaker, std::string_view text, Date now,
                                             std::optional<int> task) {
  if (speaker == Speaker::meTyped) return {};
  std::string t = Text::trimmed(text);
  HypothesisClock& c = clock(speaker);

  if (speaker == Speaker::tavro) {
    const double elapsed = secondsSince(c.lastChange, now);
    // Fresh means a task number that differs from the stored one, or no hypothesis yet. Without a
    // task number, only an empty hypothesis counts.
    const bool fresh = (task && (!c.task || *c.task != *task)) || c.hypothesis.empty();
    const SpuriousLeadingA::Decision d =
        SpuriousLeadingA::decide(c.hypothesis, t, fresh, c.holdingLoneA, elapsed);
    c.holdingLoneA = d.holdingLoneA;
    if (d.note) diagnosticNote = d.note;
    if (d.ignore) {
      if (task) c.task = task;
      return {};
    }
    if (d.holdingLoneA) {
      // The held "a" may begin new speech: what was shown before it is committed now, unless
      // that was itself a held "a".
      std::vector<LogEvent> events;
      if (!c.hypothesis.empty() && !SpuriousLeadingA::isLoneA(c.hypothesis)) {
        events = finalize(Speaker::tavro, now, false);
      }
      c.holdingLoneA = true;
      c.hypothesis = t;
      c.lastChange = now;
      if (task) c.task = task;
      // The "a" stays out of the live line but is remembered in the clock, from which tick
      // restores it once settleDelay has passed.
      tavro.setLive("");
      refreshPartials();
      return events;
    }
    t = d.text;
  }

  const double gap = secondsSince(c.lastChange, now);
  std::vector<LogEvent> events;
  // A partial that does not continue the hypothesis means the recognizer moved on: commit the
  // old words before the new ones replace them.
  if (!t.empty() && !c.hypothesis.empty() && !HypothesisCommit::continues(c.hypothesis, t, gap)) {
    // This must run before c.hypothesis is overwritten, because finalize hands the clock's
    // hypothesis to the join rules.
    events = finalize(speaker, now, false);
  }
  // An identical repeat does not move `lastChange`, so a repeated hypothesis still settles.
  if (t != c.hypothesis) {
    c.hypothesis = t;
    c.lastChange = now;
  }
  if (task) c.task = task;
  CaptionTrack& tr = track(speaker);
  tr.setLive(t);
  refreshPartials();
  if (tr.partial.empty()) {
    // With nothing new to show there is no open stretch, so the age counted toward maxOpenStretch
    // starts again with the next visible words.
    c.segmentStarted.reset();
    return events;
  }
  if (!c.segmentStarted) c.segmentStarted = now;
  // A stretch opened at 0 s and still open at 25 s is cut after its last sentence that has words
  // behind it; if there is none, the whole text is committed.
  if (secondsBetween(*c.segmentStarted, now) >= maxOpenStretch) {
    append(events, finalize(speaker, now, true));
  }
  return events;
}

std::vector<LogEvent> CaptionSession::finalize(Speaker speaker, Date at, bool force,
                                               const std::optional<std::string>& hypothesis) {
  if (speaker == Speaker::meTyped) return {};
  CaptionTrack& tr = track(speaker);
  HypothesisClock& c = clock(speaker);
  const std::string p = tr.partial;
  // An empty partial logs nothing but still clears the clock's times, while its hypothesis and
  // task stay.
  if (p.empty()) {
    resetClock(speaker);
    return {};
  }
  const auto [head, tail] = force ? splitAtSentenceEnd(p) : std::pair{p, std::string()};
  const std::string h = c.hypothesis;
  // Taken before the clock is cleared below, since commit measures the gap from the previous line
  // to this start. A line logged at 10 s and a stretch begun at 12 s and committed at 15 s give 2
  // s, not 5.
  const Date start = c.segmentStarted.value_or(at);
  const std::optional<int> task = c.task;

  std::optional<TranscriptSegment> segment;
  if (!tail.empty()) {
    segment = tr.finishSplit(head, at);
    refreshPartials();
    // What follows the committed head stays visible as the live line.
    tr.setLive(h);
    refreshPartials();
    // The stretch goes on, and tick skips a speaker without lastChange, so the tail gets new start
    // times for settling and for maxOpenStretch.
    c.lastChange = at;
    c.segmentStarted = at;
  } else {
    segment = tr.finish(at);
    refreshPartials();
    c.lastChange.reset();
    c.segmentStarted.reset();
  }
  if (!segment) return {};
  segment->task = task;
  return commit(std::move(*segment), hypothesis.value_or(h), start);
}

std::pair<std::string, std::string> CaptionSession::splitAtSentenceEnd(std::string_view text) {
  size_t cut = std::string_view::npos;
  for (std::string_view mark : {". ", "? ", "! "}) {
    const size_t at = text.rfind(mark);
    // A mark counts only with a space after it, so "3.5" is not cut. In "Yes. No? Maybe" the
    // candidates are 5 and 9; the later one wins and gives "Yes. No?" and "Maybe".
    if (at != std::string_view::npos && (cut == std::string_view::npos || at + 2 > cut)) {
      cut = at + 2;
    }
  }
  if (cut != std::string_view::npos && cut < text.size()) {
    std::string head = Text::trimmed(text.substr(0, cut));
    std::string tail = Text::trimmed(text.substr(cut));
    if (!head.empty() && !tail.empty()) return {std::move(head), std::move(tail)};
  }
  return {std::string(text), std::string()};
}

// Decides how a finished segment enters the log: as a new line, as a replacement of the speaker's
// last line, or not at all. Joining needs the same speaker to have logged last, so a line in
// between, even a typed one, forces a new line.
std::vector<LogEvent> CaptionSession::commit(TranscriptSegment segment,
                                             const std::string& hypothesis, Date startedAt) {
  const Speaker s = segment.speaker;
  const bool sameSpeaker = lastLoggedSpeaker == s;
  const auto newLine = [this, &segment](std::string text) -> std::vector<LogEvent> {
    segment.text = std::move(text);
    segment.reason.reset();
    record(segment);
    return {LogEvents::Segment{segment}};
  };
  const auto replacement = [this, &segment, s](std::string text,
                                               std::string reason) -> std::vector<LogEvent> {
    segment.text = std::move(text);
    if (reason == "new") {
      segment.reason.reset();
      record(segment);
      return {LogEvents::Segment{segment}};
    }
    segment.reason = std::move(reason);
    record(segment);
    return {LogEvents::RetractLast{s}, LogEvents::Segment{segment}};
  };

  std::string x = segment.text;
  // A line from someone else already makes this one start afresh, so the seal is dropped here
  // instead of lasting until a later line.
  if (s == Speaker::tavro && !sameSpeaker) tavroLineSealed = false;
  if (s == Speaker::tavro && tavroLineSealed) {
    if (const auto logged = lastLogged.find(Speaker::tavro); logged != lastLogged.end()) {
      x = Text::trimmed(FragmentMerge::unshownRemainder(logged->second, x));
      // With no words left, nothing is logged and the seal stays set for the next line that brings
      // new ones.
      if (x.empty()) return {};
    }
    tavroLineSealed = false;
    return newLine(std::move(x));
  }
  const auto logged = lastLogged.find(s);
  if (!sameSpeaker || logged == lastLogged.end()) return newLine(std::move(x));
  const std::string previous = logged->second;

  x = LineOverlap::trim(previous, x);
  if (x.empty()) return {};
  // Tried before the time and task checks, so a completed word joins the previous line however
  // long the gap.
  if (auto completed = FragmentMerge::completesWord(previous, x)) {
    return replacement(std::move(*completed), "extend");
  }
  const auto loggedAt = lastLoggedAt.find(s);
  if (loggedAt == lastLoggedAt.end()) return newLine(std::move(x));
  const double gap = secondsBetween(loggedAt->second, startedAt);
  const auto loggedTask = lastLoggedTask.find(s);
  // A task number missing on either side counts as a match; only two known numbers that differ
  // give false.
  const bool sameTask =
      !segment.task || loggedTask == lastLoggedTask.end() || *segment.task == loggedTask->second;
  const LineJoin::Outcome outcome = LineJoin::decide(previous, x, hypothesis, gap, sameTask);
  if (const auto* replace = std::get_if<LineJoin::Replace>(&outcome)) {
    return replacement(replace->text, replace->reason);
  }
  // A dropped line is not recorded, so the next one is still compared with the same previous line
  // and time.
  if (std::holds_alternative<LineJoin::DropNew>(outcome)) return {};
  return newLine(std::move(x));
}

void CaptionSession::record(const TranscriptSegment& line) {
  lastLogged[line.speaker] = line.text;
  lastLoggedAt[line.speaker] = line.finalizedAt;
  lastLoggedSpeaker = line.speaker;
  // A line without a task leaves the speaker's older task number in place for later comparisons.
  if (line.task) lastLoggedTask[line.speaker] = *line.task;
}

std::vector<LogEvent> CaptionSession::tick(Date now) {
  if (tavroClock.holdingLoneA && tavroClock.lastChange &&
      secondsBetween(*tavroClock.lastChange, now) >= settleDelay) {
    tavroClock.holdingLoneA = false;
    tavro.setLive(tavroClock.hypothesis);
    // The next check reads the public copy, so it must be refreshed first. As lastChange has not
    // moved, an "a" that is now visible is committed in this same tick.
    refreshPartials();
  }
  std::vector<LogEvent> events;
  if (!tavroPartial.empty() && tavroClock.lastChange &&
      secondsBetween(*tavroClock.lastChange, now) >= settleDelay) {
    events = finalize(Speaker::tavro, now, false);
  }
  if (!mePartial.empty() && meClock.lastChange &&
      secondsBetween(*meClock.lastChange, now) >= settleDelay) {
    append(events, finalize(Speaker::me, now, false));
  }
  return events;
}

std::vector<LogEvent> CaptionSession::finalize(Speaker speaker, std::string_view text, Date at) {
  if (speaker == Speaker::meTyped) return {};
  setLive(speaker, text);
  // The final text, not the last partial, is the task's hypothesis from here: handing the
  // partial to the join would write the partial's words over a final that goes beyond them.
  // A final without words says nothing about the task, so the partial stands then.
  std::string final = Text::trimmed(text);
  if (final.empty()) return finalize(speaker, at, false);
  return finalize(speaker, at, false, std::move(final));
}

std::vector<LogEvent> CaptionSession::finalize(Speaker speaker, Date at) {
  // The explicit false selects the private overload; without it this method would call itself
  // without end.
  return finalize(speaker, at, false);
}

std::vector<LogEvent> CaptionSession::finalizeUnlessTyped(Speaker speaker, Date at) {
  return finalize(speaker, at, false);
}

std::vector<LogEvent> CaptionSession::stop(Date at) {
  std::vector<LogEvent> events = finalize(Speaker::tavro, at, false);
  append(events, finalize(Speaker::me, at, false));
  events.emplace_back(LogEvents::SessionStopped{at});
  return events;
}

std::vector<LogEvent> CaptionSession::sessionStarted(Date at) const {
  return {LogEvents::SessionStarted{at}};
}

std::vector<LogEvent> CaptionSession::captureRestarted(Date at, std::string_view reason) const {
  return {LogEvents::CaptureRestarted{at, std::string(reason)}};
}

std::vector<LogEvent> CaptionSession::typedLine(std::string_view text, Date at) {
  std::string t = Text::trimmed(text);
  if (t.empty()) return {};
  // Not a candidate for joining: it only makes the next recognized line start afresh.
  lastLoggedSpeaker = Speaker::meTyped;
  return {LogEvents::Segment{
      TranscriptSegment{Speaker::meTyped, std::move(t), at, std::nullopt, std::nullopt}}};
}

void CaptionSession::resetTrack(Speaker speaker) {
  if (speaker == Speaker::meTyped) return;
  track(speaker).reset();
  refreshPartials();
  resetClock(speaker);
}

void CaptionSession::freezeLive(Speaker speaker) {
  if (speaker == Speaker::meTyped) return;
  // The clock's times are left running, so tick can still commit the frozen words.
  track(speaker).freezeLive();
  refreshPartials();
}

void CaptionSession::setLive(Speaker speaker, std::string_view text) {
  if (speaker == Speaker::meTyped) return;
  track(speaker).setLive(text);
  refreshPartials();
}

std::optional<Date> CaptionSession::segmentStarted(Speaker speaker) const {
  if (speaker == Speaker::meTyped) return std::nullopt;
  return speaker == Speaker::tavro ? tavroClock.segmentStarted : meClock.segmentStarted;
}

std::optional<std::string> CaptionSession::takeDiagnosticNote() {
  std::optional<std::string> note = std::move(diagnosticNote);
  // A moved-from optional still holds a value, so this reset is what stops a note from being taken
  // twice.
  diagnosticNote.reset();
  return note;
}

void CaptionSession::resetClock(Speaker speaker) {
  HypothesisClock& c = clock(speaker);
  c.lastChange.reset();
  c.segmentStarted.reset();
}

void CaptionSession::refreshPartials() {
  tavroPartial = tavro.partial;
  mePartial = me.partial;
}

}  // namespace quillory
