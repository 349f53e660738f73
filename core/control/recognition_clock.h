#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "core/support/date.h"

namespace quillory {

// The bookkeeping of one transcriber's recognition tasks. It performs nothing: every change
// returns the effects (close task g, open task g for a reason) that the owner carries out in
// list order. Tasks are named by generation, so results of a closed task are recognised as
// stale and dropped.
class RecognitionClock {
 public:
  enum class Reason {
    sessionStart,
    finalResult,
    taskEnded,
    taskLimit,
    taskLimitQuiet,
    taskLimitCeiling,
    retry,
  };

  struct Close {
    int64_t generation = 0;
    bool operator==(const Close&) const = default;
  };
  struct Open {
    int64_t generation = 0;
    Reason reason = Reason::sessionStart;
    bool operator==(const Open&) const = default;
  };
  using Effect = std::variant<Close, Open>;
  // At most one close and one open; a close always comes before the open that replaces it.
  using Effects = std::vector<Effect>;

  // A "deaf" task hears speech-level audio but gives no words: more than 15 buffers and at
  // least 20 s since its last partial (or its open), at a mean level of at least 0.05.
  static bool isDeaf(int recentBuffers, double quietFor, float meanLevel);

  Effects start(Date now);
  Effects stop();
  // Replace the open task when `generation` is it; stale generations change nothing.
  Effects finalResult(int64_t generation, Date now);
  Effects taskEnded(int64_t generation, Date now);
  // The watchdog's periodic decision: retry a failed open, or rotate before the one-minute
  // limit. quietFor: seconds since the task's last non-empty partial (or since it opened);
  // hasPartial: the task has had one.
  Effects tick(Date now, double quietFor, bool hasPartial);

  // The open task is gone without a close effect; the next tick opens one.
  void forget(int64_t generation);
  // Opening the task of `generation` failed: it stays the open generation but has no open
  // time, so the next tick closes it and retries.
  void markOpenFailed(int64_t generation);

  bool isCurrent(int64_t generation) const;
  bool running() const { return running_; }
  int64_t generation() const { return generation_; }
  std::optional<int64_t> taskGeneration() const { return taskGeneration_; }
  std::optional<Date> openedAt() const { return openedAt_; }

  bool operator==(const RecognitionClock&) const = default;

 private:
  Effects openNext(Date now, Reason reason);
  Effects replaceIfCurrent(int64_t generation, Date now, Reason reason);

  bool running_ = false;
  int64_t generation_ = 0;  // the last generation handed out; only grows
  std::optional<int64_t> taskGeneration_;
  std::optional<Date> openedAt_;
};

// The text the diagnostic log shows in "task <g> opening (<reason>)".
std::string_view toText(RecognitionClock::Reason reason);
std::optional<RecognitionClock::Reason> recognitionReasonFromText(std::string_view text);
// The one-minute-limit reasons: an open for one of them is a rotation.
bool isTaskLimit(RecognitionClock::Reason reason);

}  // namespace quillory
