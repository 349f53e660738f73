#include "core/control/task_end_policy.h"

namespace quillory::TaskEndPolicy {
namespace {

TaskEndDecision reopen(bool finalizeUtterance) {
  return TaskEndDecision{.reopen = true, .finalizeUtterance = finalizeUtterance};
}

TaskEndDecision stopThisEngine() {
  return TaskEndDecision{.stopThisEngine = true};
}

}  // namespace

bool isSpeechLevel(float level, double taskAge) {
  return level >= speechLevel && taskAge >= speechAge;
}

TaskEndDecision decide(const Inputs& in) {
  if (in.noSpeech) {
    // Only the user's recognizer is ever stopped here; the tavro's always reopens.
    if (in.isSecondEngine && isSpeechLevel(in.level, in.taskAge)) return stopThisEngine();
    return reopen(false);
  }

  // Audio reached the recognizer and no word came out.
  const bool stuck = in.partials == 0 && in.appended > 0;
  const bool hadPartials = in.partials > 0;

  if (in.isSecondEngine && in.taskAge < 1.0) {
    if (stuck) return stopThisEngine();
    if (in.quiet) return reopen(hadPartials);
    return stopThisEngine();
  }

  const bool keep = stuck ? (in.quiet && in.taskAge >= speechAge) : (in.quiet || hadPartials);
  if (keep) return reopen(hadPartials);
  return TaskEndDecision{.reopen = true, .dropOnDevice = in.wasOnDevice};
}

}  // namespace quillory::TaskEndPolicy
