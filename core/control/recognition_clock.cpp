/*
 * Decides when one recognition task gives way to the next. Start, final results, task ends and
 * ticks lead to openNext, which closes the current generation, if there is one, and opens the next
 * number. A current generation without an open time marks a failed open, which tick retries. Start
 * must come first, because until then ticks and results return no effects.
 */
#include "core/control/recognition_clock.h"

#include "core/control/task_rotation.h"

namespace quillory {

using Reason = RecognitionClock::Reason;

std::string_view toText(Reason reason) {
  switch (reason) {
    case Reason::sessionStart: return "session start";
    case Reason::finalResult: return "final result";
    case Reason::taskEnded: return "task ended";
    case Reason::taskLimit: return "one-minute limit";
    case Reason::taskLimitQuiet: return "one-minute limit (quiet)";
    case Reason::taskLimitCeiling: return "one-minute limit (hard ceiling)";
    case Reason::retry: return "retry after a failed open";
  }
  return "session start";
}

std::optional<Reason> recognitionReasonFromText(std::string_view text) {
  for (Reason reason :
       {Reason::sessionStart, Reason::finalResult, Reason::taskEnded, Reason::taskLimit,
        Reason::taskLimitQuiet, Reason::taskLimitCeiling, Reason::retry}) {
    if (toText(reason) == text) return reason;
  }
  return std::nullopt;
}

bool isTaskLimit(Reason reason) {
  return reason == Reason::taskLimit || reason == Reason::taskLimitQuiet ||
         reason == Reason::taskLimitCeiling;
}

bool RecognitionClock::isDeaf(int recentBuffers, double quietFor, float meanLevel) {
  return recentBuffers > 15 && quietFor >= 20.0 && meanLevel >= 0.05f;
}

// Calling this while a task is open closes that task before opening the new one.
RecognitionClock::Effects RecognitionClock::start(Date now) {
  running_ = true;
  return openNext(now, Reason::sessionStart);
}

RecognitionClock::Effects RecognitionClock::stop() {
  // Cleared even when no task is open, so later ticks do not retry. The generation counter is
  // kept, so a restart reuses no number.
  running_ = false;
  if (!taskGeneration_) return {};
  const int64_t closed = *taskGeneration_;
  taskGeneration_.reset();
  openedAt_.reset();
  return {Close{closed}};
}

RecognitionClock::Effects RecognitionClock::finalResult(int64_t generation, Date now) {
  return replaceIfCurrent(generation, now, Reason::finalResult);
}

RecognitionClock::Effects RecognitionClock::taskEnded(int64_t generation, Date now) {
  return replaceIfCurrent(generation, now, Reason::taskEnded);
}

RecognitionClock::Effects RecognitionClock::tick(Date now, double quietFor, bool hasPartial) {
  if (!running_) return {};
  // After forget there is no generation left, so this yields only an Open; after markOpenFailed
  // the generation remains, so a Close precedes it.
  if (!openedAt_ || !taskGeneration_) return openNext(now, Reason::retry);
  const double age = secondsBetween(*openedAt_, now);
  const std::optional<TaskRotation::Kind> rotation =
      TaskRotation::decide(hasPartial, age, quietFor);
  if (!rotation) return {};
  return openNext(now, *rotation == TaskRotation::Kind::hardCeiling ? Reason::taskLimitCeiling
                                                                    : Reason::taskLimitQuiet);
}

void RecognitionClock::forget(int64_t generation) {
  if (!isCurrent(generation)) return;
  taskGeneration_.reset();
  openedAt_.reset();
}

void RecognitionClock::markOpenFailed(int64_t generation) {
  if (isCurrent(generation)) openedAt_.reset();
}

bool RecognitionClock::isCurrent(int64_t generation) const {
  // An empty optional equals no number, so nothing is current between tasks.
  return taskGeneration_ == generation;
}

RecognitionClock::Effects RecognitionClock::openNext(Date now, Reason reason) {
  Effects effects;
  if (taskGeneration_) effects.push_back(Close{*taskGeneration_});
  generation_ += 1;
  taskGeneration_ = generation_;
  openedAt_ = now;
  effects.push_back(Open{generation_, reason});
  return effects;
}

RecognitionClock::Effects RecognitionClock::replaceIfCurrent(int64_t generation, Date now,
                                                             Reason reason) {
  // With generation 3 open, a final result for 3 gives Close 3 and Open 4; a taskEnded for 3
  // arriving afterwards is stale and gives nothing.
  if (!running_ || !isCurrent(generation)) return {};
  return openNext(now, reason);
}

}  // namespace quillory
