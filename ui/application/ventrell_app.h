#pragma once

#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>

#include "session/build_info.h"
#include "ui/application/window_services.h"

namespace quillory {

class AppTermination;
class MainWindow;
class QuitSignals;
class TavroCommands;
class Updater;
class WindowRegistry;

// The application object: the quit path, the one session model's windows (the main window with
// its menus, and the windows opened by id), and the updater when the build can check for
// updates. The QApplication and the session model come from app/.
class VentrellApp : public QObject {
  Q_OBJECT

 public:
  struct Services {
    WindowServices session;
    BuildInfo build;
    // Makes the updater for a usable key and a configured feed (platform/ has the real one).
    std::function<std::unique_ptr<Updater>(const BuildInfo&)> makeUpdater;
    std::function<bool()> compositorRunning;
    std::function<void(const QUrl&)> openURL;
    // Ends the application (QCoreApplication::exit in the app).
    std::function<void()> terminate;
  };

  // The windows opened by id.
  static constexpr const char* bugReportID = "bug-report";
  static constexpr const char* setupID = "setup";
  static constexpr const char* settingsID = "settings";

  explicit VentrellApp(Services services);
  ~VentrellApp() override;

  // Shows the main window; the rest follows from the session state.
  void show();

  MainWindow& mainWindow() { return *mainWindow_; }
  WindowRegistry& windows() { return *windows_; }
  AppTermination& termination() { return *termination_; }
  TavroCommands& commands() { return *commands_; }
  Updater* updater() { return updater_.get(); }

 private:
  Services services_;
  std::unique_ptr<AppTermination> termination_;
  std::unique_ptr<Updater> updater_;
  std::unique_ptr<WindowRegistry> windows_;
  std::unique_ptr<MainWindow> mainWindow_;
  TavroCommands* commands_ = nullptr;
  std::unique_ptr<QuitSignals> signals_;
};

}  // namespace quillory
