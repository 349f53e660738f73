#pragma once

#include <QObject>
#include <QKeySequence>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

#include "session/build_info.h"

class QAction;
class QMainWindow;
class QMenu;

namespace quillory {

class AppTermination;
class Scheduler;
class SessionOperations;
class SessionState;
class UpdateCheckModel;
class Updater;
class WindowRegistry;

// The menu bar: File, Edit, Tavro, View and Help, following the session state. Every action is
// also on the main window itself, so its shortcut works while Mini hides the menu bar.
class TavroCommands : public QObject {
  Q_OBJECT

 public:
  struct Services {
    SessionState& state;
    SessionOperations& operations;
    AppTermination& termination;
    WindowRegistry& windows;
    Scheduler& main;
    BuildInfo build;
    // None when the application has no updater.
    Updater* updater = nullptr;
    std::function<void(const QUrl&)> openURL;
  };

  TavroCommands(QMainWindow& window, Services services);
  ~TavroCommands() override;

  // An action by its menu title ("Bigger Text", "Keep on Top"), for tests and other windows.
  QAction* action(const QString& title) const;
  QMenu* menu(const QString& title) const;

 private:
  void buildFile();
  void buildEdit();
  void buildTavro();
  void buildView();
  void buildHelp();
  void rebuildTavroMenu();
  void refresh();
  QAction* add(QMenu* menu, const QString& title, std::function<void()> triggered,
               const QKeySequence& shortcut = {});

  QMainWindow& window_;
  Services services_;
  std::unique_ptr<UpdateCheckModel> updateCheck_;
  QPointer<QMenu> tavroMenu_;
  QAction* autoScroll_ = nullptr;
  QAction* windowMode_ = nullptr;
  QAction* keepOnTop_ = nullptr;
  QAction* checkForUpdates_ = nullptr;
};

}  // namespace quillory
