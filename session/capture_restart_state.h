#pragma once

#include <vector>

#include "core/support/date.h"
#include "runtime/scheduler.h"

namespace quillory {

// The session model's fields of capture restarts and the watch of the tavro app, main thread
// only. (reconnecting, needsRetry and waitingForApp are published in SessionState.)
struct CaptureRestartState {
  // Start times of the automatic restarts still inside the restart window.
  std::vector<Date> restartAttempts;
  // The last restart caused by a change of the output device; the distant past (the epoch:
  // the clock's own minimum would overflow differences) at launch.
  Date lastOutputRestart{};
  // The watch of the chosen app while the session waits for it to reopen.
  CancelHandle appWatch;
};

}  // namespace quillory
