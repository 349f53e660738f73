#pragma once

#include <functional>

#include "runtime/scheduler.h"

namespace quillory {

// The bug-report window's own close, 10 s after a sent report. The window's openers cancel it
// and raise the generation before they show the window; a close that comes due under a newer
// generation closes nothing, so a window the user opened again keeps its fresh form.
class BugReportCloser {
 public:
  static constexpr double delaySeconds = 10.0;

  // `currentGeneration` reads the session's bugReportGeneration.
  BugReportCloser(Scheduler& main, std::function<int()> currentGeneration);
  ~BugReportCloser();
  BugReportCloser(const BugReportCloser&) = delete;
  BugReportCloser& operator=(const BugReportCloser&) = delete;

  // Replaces any pending close: `closeWindows` runs after the delay unless cancelled or the
  // generation changed meanwhile.
  void schedule(std::function<void()> closeWindows);
  void cancel();
  bool isPending() const { return pending_ != nullptr; }

 private:
  void fire(int generation, const std::function<void()>& closeWindows);

  Scheduler& main_;
  std::function<int()> currentGeneration_;
  CancelHandle pending_;
};

}  // namespace quillory
