/*
 * Wires the quit path, the updater, the windows, the menus and the signal handling together in the
 * constructor; show then displays the main window and starts the updater. The order of
 * construction matters, because the later parts are handed the earlier ones: termination and
 * registry must exist before the main window, and the updater before the commands. The signal hook
 * comes last, when all it can set off is in place.
 */
#include "ui/application/ventrell_app.h"

#include <QApplication>

#include "session/session_operations.h"
#include "session/session_state.h"
#include "ui/application/app_termination.h"
#include "ui/application/quit_signals.h"
#include "ui/application/window_registry.h"
#include "ui/main_window/main_content_view.h"
#include "ui/main_window/main_window.h"
#include "ui/menus/tavro_commands.h"
#include "ui/updates/update_presenter.h"
#include "ui/updates/update_signing_key.h"
#include "ui/updates/updater.h"
#include "ui/windows/secondary_windows.h"

namespace quillory {

VentrellApp::VentrellApp(Services services) : services_(std::move(services)) {
  // The log callback below keeps this reference, so the operations must outlive termination_.
  SessionOperations& operations = services_.session.operations;
  termination_ = std::make_unique<AppTermination>(
      services_.session.main, [&operations](const std::string& line) { operations.logDiagnostic(line); },
      services_.terminate);
  // Quitting is decided by the quit path alone, not by the last window closing.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    app->setQuitOnLastWindowClosed(false);
  }

  // When a condition fails, updater_ stays null: the commands receive a null pointer, and the
  // later steps test for it.
  if (UpdateSigningKey::isUsable(services_.build.updateSigningKey) &&
      !services_.build.updateFeed.empty() && services_.makeUpdater) {
    updater_ = services_.makeUpdater(services_.build);
  }

  windows_ = std::make_unique<WindowRegistry>();
  // The three windows start without content, so open returns nullptr for them until setContent has
  // supplied it.
  windows_->define(bugReportID, {"Report a Bug", QSize(560, 720), nullptr});
  windows_->define(setupID, {"Set up captions", QSize(640, 640), nullptr});
  // The invalid size makes the registry use the content's size hint.
  windows_->define(settingsID, {"Settings", QSize(), nullptr});
  // While this flag is set, shouldTerminate answers terminateNow at once, without stopping a
  // session first.
  connect(windows_.get(), &WindowRegistry::windowShown, this, [this](const QString& id) {
    if (id == setupID) termination_->setSetupGuideWindowOpen(true);
  });
  connect(windows_.get(), &WindowRegistry::windowHidden, this, [this](const QString& id) {
    if (id == setupID) termination_->setSetupGuideWindowOpen(false);
  });

  mainWindow_ = std::make_unique<MainWindow>(
      MainWindow::Services{services_.session, *termination_, *windows_, services_.compositorRunning});
  auto* content = new MainContentView(
      services_.session.state, services_.session.operations, services_.session.main,
      [this](const std::string& id) { windows_->open(QString::fromStdString(id)); });
  connect(mainWindow_.get(), &MainWindow::hoveringChanged, content, &MainContentView::setMiniHover);
  mainWindow_->setContent(content);
  commands_ = new TavroCommands(
      *mainWindow_, TavroCommands::Services{services_.session.state, services_.session.operations, *termination_,
                                            *windows_, services_.session.main, services_.build,
                                            updater_.get(), services_.openURL});
  SecondaryWindows::install(*mainWindow_, *windows_,
                            {services_.session.state, services_.session.operations,
                             services_.build, services_.openURL});

  if (updater_) {
    updater_->onResult = [this](const UpdateCheckResult& result) {
      UpdatePresenter::present(mainWindow_.get(), result, services_.build.version,
                               services_.openURL);
    };
  }

  signals_ = std::make_unique<QuitSignals>([this] { termination_->requestQuit(); });
}

VentrellApp::~VentrellApp() {
  // The signal callback uses termination_, so it goes first. The main window was given the
  // registry and the termination, so it goes before both; termination_ itself lasts until the
  // members are destroyed after this body.
  signals_.reset();
  mainWindow_.reset();
  windows_.reset();
  updater_.reset();
}

void VentrellApp::show() {
  mainWindow_->show();
  if (updater_) updater_->start();
}

}  // namespace quillory
