#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "ui/application/window_services.h"
#include "ui/chrome/window_chrome.h"

class QDialog;
class QVBoxLayout;

namespace quillory {

class AppTermination;
class QuitSession;
class SessionState;
class WindowRegistry;

// The main window: a shell that holds the content (set with setContent), carries the window
// chrome of the two modes, the start-up hooks, the sheets and the quit on close. Everything it
// shows comes from the session state; everything it does goes through the session operations.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  struct Services {
    WindowServices session;
    AppTermination& termination;
    WindowRegistry& windows;
    std::function<bool()> compositorRunning;
  };

  explicit MainWindow(Services services, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The content of both modes (it follows the state's miniWindow itself); the shell owns it.
  void setContent(QWidget* content);
  QWidget* content() const { return content_; }

  // The pointer is over the window (the Mini layout shows its window menu then).
  bool hovering() const { return hovering_; }

  // Sets the mode and stores it: the "Mini Window" button, Mini's "Full Window" item, and the
  // chrome's own request.
  void setMiniWindow(bool mini);

  // A sheet: shown as a window-modal dialog on this window while the flag is true. Every way
  // of closing the dialog clears the flag; clearing the flag closes it. The dialog is made
  // afresh at every presentation and deleted after.
  using Flag = const bool& (SessionState::*)() const;
  using SetFlag = void (SessionState::*)(const bool&);
  using FlagChanged = void (SessionState::*)();
  void attachSheet(Flag flag, SetFlag setFlag, FlagChanged changed,
                   std::function<QDialog*(QWidget* parent)> make);
  // The dialog now shown for a flag, if any.
  QDialog* sheet(FlagChanged changed) const;

  WindowChrome& chrome() { return *chrome_; }

 signals:
  void hoveringChanged(bool hovering);

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  struct Sheet {
    FlagChanged changed;
    QPointer<QDialog> dialog;
  };

  void firstShown();
  void setHovering(bool hovering);
  void styleChanged(const ChromeStyle& style);
  void updateChrome();

  Services services_;
  // The quit path holds the session weakly; this is the one strong reference.
  std::shared_ptr<QuitSession> quitSession_;
  std::unique_ptr<WindowChrome> chrome_;
  QWidget* container_ = nullptr;
  QVBoxLayout* contentLayout_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* miniButtons_ = nullptr;
  bool hovering_ = false;
  bool shownOnce_ = false;
  std::vector<Sheet> sheets_;
};

}  // namespace quillory
