/*
 * Hands the scheduling and cancelling of the bug report windows' close to one closer object, and
 * passes diagnostic lines to the log.
 */
#include "session/session_model.h"

namespace quillory {

void SessionModel::cancelBugReportClose() { bugReportCloser_.cancel(); }

void SessionModel::scheduleBugReportClose(std::function<void()> closeBugReportWindows) {
  bugReportCloser_.schedule(std::move(closeBugReportWindows));
}

void SessionModel::logDiagnostic(const std::string& line) { log(line); }

void SessionModel::logDiagnosticUnthrottled(const std::string& line) {
  diagnostics_.logUnthrottled(line);
}

}  // namespace quillory
