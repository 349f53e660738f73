#pragma once

#include "report/window/bug_report_window.h"

namespace quillory {

class WindowRegistry;

// The "bug-report" scene's content: a BugReportWindow on these services, made when the window
// first opens.
namespace BugReportScene {

void install(WindowRegistry& windows, BugReportWindow::Services services);

}  // namespace BugReportScene

}  // namespace quillory
