/*
 * Registers a factory that captures its own copy of the services, so it can build the window after
 * install() has returned.
 */
#include "report/window/bug_report_scene.h"

#include "ui/application/ventrell_app.h"
#include "ui/application/window_registry.h"

namespace quillory::BugReportScene {

void install(WindowRegistry& windows, BugReportWindow::Services services) {
  windows.setContent(VentrellApp::bugReportID,
                     [services] { return new BugReportWindow(services); });
}

}  // namespace quillory::BugReportScene
