#pragma once

#include <QUrl>
#include <functional>

#include "session/build_info.h"

namespace quillory {

class MainWindow;
class SessionOperations;
class SessionState;
class WindowRegistry;

// The settings window, the setup guide and the sheets of the main window (custom words, About,
// tavros), wired to the application's windows.
namespace SecondaryWindows {

struct Services {
  SessionState& state;
  SessionOperations& operations;
  BuildInfo build;
  std::function<void(const QUrl&)> openURL;
};

// Gives the "settings" and "setup" windows their content, records the setup guide's going away,
// and presents each sheet on the main window while its flag is set.
void install(MainWindow& mainWindow, WindowRegistry& windows, const Services& services);

}  // namespace SecondaryWindows

}  // namespace quillory
