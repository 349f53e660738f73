#include "session/bug_report_closer.h"

namespace quillory {

BugReportCloser::BugReportCloser(Scheduler& main, std::function<int()> currentGeneration)
    : main_(main), currentGeneration_(std::move(currentGeneration)) {}

// Work that has not started never runs once cancelled, so the pending close never sees a
// closer that is gone.
BugReportCloser::~BugReportCloser() { cancel(); }

void BugReportCloser::schedule(std::function<void()> closeWindows) {
  cancel();
  const int generation = currentGeneration_();
  pending_ = main_.after(delaySeconds, [this, generation, close = std::move(closeWindows)] {
    fire(generation, close);
  });
}

void BugReportCloser::cancel() {
  if (pending_) pending_->cancel();
  pending_ = nullptr;
}

void BugReportCloser::fire(int generation, const std::function<void()>& closeWindows) {
  pending_ = nullptr;
  if (currentGeneration_() != generation || !closeWindows) return;
  closeWindows();
}

}  // namespace quillory
