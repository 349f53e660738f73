#include "runtime/scheduler.h"
#include "session/session_model.h"

namespace quillory {

namespace {

constexpr double bugReportCloseDelay = 10.0;

}  // namespace

void SessionModel::cancelBugReportClose() {
  if (bugReportClose_) bugReportClose_->cancel();
  bugReportClose_ = nullptr;
}

void SessionModel::scheduleBugReportClose(std::function<void()> closeBugReportWindows) {
  cancelBugReportClose();
  // A window opened again meanwhile has a new generation and a fresh form: it stays open.
  const int generation = state_.bugReportGeneration();
  bugReportClose_ = services_.main.after(
      bugReportCloseDelay, [alive = std::weak_ptr<SessionModel*>(alive_), generation,
                            close = std::move(closeBugReportWindows)] {
        auto model = alive.lock();
        if (!model || (*model)->state_.bugReportGeneration() != generation) return;
        (*model)->bugReportClose_ = nullptr;
        if (close) close();
      });
}

void SessionModel::logDiagnostic(const std::string& line) { log(line); }

void SessionModel::logDiagnosticUnthrottled(const std::string& line) {
  diagnostics_.logUnthrottled(line);
}

}  // namespace quillory
