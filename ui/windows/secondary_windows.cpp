/*
 * Connects the secondary windows and sheets to the session state. The registry gets a factory for
 * the content of each window, and the main window gets, for each sheet, a flag's getter, setter
 * and change signal along with a factory. The factories hold references to the state, the
 * operations and the registry, so these must outlive them.
 */
#include "ui/windows/secondary_windows.h"

#include "session/session_operations.h"
#include "session/session_state.h"
#include "ui/about/about_sheet.h"
#include "ui/application/ventrell_app.h"
#include "ui/application/window_registry.h"
#include "ui/custom_words/custom_words_sheet.h"
#include "ui/main_window/main_window.h"
#include "ui/settings/app_settings_view.h"
#include "ui/setup_guide/setup_guide.h"
#include "ui/setup_guide/setup_guide_sheet.h"
#include "ui/tavros/tavros_sheet.h"

namespace quillory {

void SecondaryWindows::install(MainWindow& mainWindow, WindowRegistry& windows,
                               const Services& services) {
  // Taken out as references to the objects themselves, so the lambdas below don't depend on the
  // `services` argument after install returns.
  SessionState& state = services.state;
  SessionOperations& operations = services.operations;
  const bool isTestBuild = services.build.isTestBuild;

  windows.setContent(VentrellApp::settingsID, [&state, &operations, isTestBuild] {
    return new AppSettingsView(state, operations, isTestBuild);
  });
  // The guide gets a callback that closes its window through the registry, so it needs no
  // knowledge of the window that holds it.
  windows.setContent(VentrellApp::setupID, [&state, &operations, &windows] {
    return new SetupGuideSheet(state, operations,
                               [&windows] { windows.close(VentrellApp::setupID); });
  });
  // With the main window as context object, the connection ends when that window is destroyed.
  QObject::connect(&windows, &WindowRegistry::windowHidden, &mainWindow,
                   [&state, &operations, &windows](const QString& id) {
                     if (id != VentrellApp::setupID) return;
                     // Minimizing hides a window too, but the guide is still there.
                     if (QWidget* window = windows.window(id); window && window->isVisible()) {
                       return;
                     }
                     // Reached when the registry has no window for the id or the window is no
                     // longer visible, as after the guide's own close callback.
                     SetupGuide::windowGone(state, operations);
                   });

  mainWindow.attachSheet(&SessionState::customWordsPresented,
                         &SessionState::setCustomWordsPresented,
                         &SessionState::customWordsPresentedChanged,
                         [&state, &operations](QWidget* parent) -> QDialog* {
                           return new CustomWordsSheet(state, operations, parent);
                         });
  // The build info and the function are copied into the factory, as the sheet may be made long
  // after `services` is gone.
  mainWindow.attachSheet(&SessionState::aboutPresented, &SessionState::setAboutPresented,
                         &SessionState::aboutPresentedChanged,
                         [build = services.build, openURL = services.openURL](
                             QWidget* parent) -> QDialog* {
                           return new AboutSheet(build, openURL, parent);
                         });
  mainWindow.attachSheet(&SessionState::tavrosPresented, &SessionState::setTavrosPresented,
                         &SessionState::tavrosPresentedChanged,
                         [&state, &operations](QWidget* parent) -> QDialog* {
                           return new TavrosSheet(state, operations, parent);
                         });
}

}  // namespace quillory
