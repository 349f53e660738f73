#pragma once

#include <functional>
#include <string_view>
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

  // One restart at a time: a cause that comes while one is under way writes its line and
  // joins it, so the allowance is spent once and the stream replaced once.
  bool restartUnderWay = false;
  // Its pending wait before the next attempt.
  CancelHandle restartWait;
  // Run once the restart under way has ended (the Retry buttons' completions).
  std::vector<std::function<void()>> whenRestartEnds;
};

namespace CaptureRestarts {

// At most this many automatic restarts begin within any window of this many seconds; an
// attempt exactly that old still counts.
inline constexpr size_t maxAttempts = 3;
inline constexpr double attemptWindow = 30.0;
// Each restart waits this long before it replaces the stream.
inline constexpr double restartDelay = 1.5;
// Output-device changes restart the capture at most once per this many seconds.
inline constexpr double outputRestartInterval = 1.5;
// While a session runs, the chosen app is looked for this often.
inline constexpr double appWatchInterval = 2.0;

// The attempts still inside the window that ends at `now`.
inline std::vector<Date> attemptsWithinWindow(const std::vector<Date>& attempts, Date now) {
  std::vector<Date> kept;
  for (Date at : attempts) {
    if (secondsBetween(at, now) <= attemptWindow) kept.push_back(at);
  }
  return kept;
}

}  // namespace CaptureRestarts

// The status line's texts of capture restarts.
namespace CaptureRestartStatus {

inline constexpr std::string_view reconnecting = "Reconnecting…";
inline constexpr std::string_view couldNotRestart = "Couldn't restart capture.";
inline constexpr std::string_view screenRecordingDenied =
    "Screen Recording was denied. It needs an X11 display with the Composite extension; reopen "
    "this app, then retry.";
// Follows the chosen app's name.
inline constexpr std::string_view quitWaiting = " quit. Waiting for it to reopen…";

}  // namespace CaptureRestartStatus

}  // namespace quillory
