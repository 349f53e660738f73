#pragma once

#include <QMetaObject>
#include <QtGlobal>
#include <functional>
#include <memory>

#include "ui/chrome/chrome_window.h"
#include "ui/chrome/window_chrome_coordinator.h"

class QWidget;

namespace quillory {

// The main window's chrome on this desktop: the coordinator's window is this Qt window.
// Mini is a frameless window (kept on top exactly while Mini and "Keep on Top"), translucent
// only while a compositor runs; full screen cannot be forbidden under X11, so it is undone as
// soon as it happens, and a window manager's maximize counts as the zoom button.
class WindowChrome final : public ChromeWindow {
 public:
  struct Options {
    // Whether a compositing manager runs (the Mini window's rounded corners need one).
    std::function<bool()> compositorRunning;
    // The shell shows or hides what it owns (its hover buttons, the menu bar) for a style.
    std::function<void(const ChromeStyle&)> onStyle;
  };

  // Minimum and first sizes of the two modes.
  static constexpr int fullMinimumWidth = 680, fullMinimumHeight = 560;
  static constexpr int fullIdealWidth = 760, fullIdealHeight = 680;
  static constexpr int miniMinimumWidth = 280, miniMinimumHeight = 160;
  static constexpr int miniIdealWidth = 360, miniIdealHeight = 220;

  WindowChrome(QWidget& window, KeyValueStore& defaults, Scheduler& main, const Clock& clock,
               WindowChromeCoordinator::Callbacks callbacks, Options options);
  ~WindowChrome() override;

  WindowChromeCoordinator& coordinator() { return coordinator_; }
  const ChromeStyle& style() const { return style_; }

  // Events of the window, as it receives them.
  void moved();
  void resized();
  void stateChanged(Qt::WindowStates old);

  // ChromeWindow.
  WindowRect frame() const override;
  void setFrame(const WindowRect& frame) override;
  bool isFullScreen() const override;
  void leaveFullScreen() override;
  void applyStyle(const ChromeStyle& style) override;
  WindowRect idealFrame(bool mini) const override;
  std::vector<ScreenFrames> screens() const override;
  std::optional<WindowRect> mainScreenVisibleFrame() const override;

 private:
  void watchScreens();

  QWidget& window_;
  Options options_;
  WindowChromeCoordinator coordinator_;
  ChromeStyle style_;
  // Changing window flags hides and shows the window again: those events are no user's.
  bool restyling_ = false;
  std::vector<QMetaObject::Connection> screenConnections_;
};

}  // namespace quillory
