#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/geometry/window_frame_guard.h"
#include "core/geometry/window_rect.h"
#include "runtime/scheduler.h"
#include "ui/chrome/chrome_window.h"

namespace quillory {

class Clock;
class KeyValueStore;

// Keeps the main window's two modes: styles the window for Full or Mini, remembers one frame
// per mode in the settings and restores it (corrected by the frame rules) at launch and on
// every mode change, keeps frame changes the window system makes on its own from being stored,
// undoes full screen, and turns a zoom into a logged request. Main thread only; the Qt window
// feeds it its events, and every delayed step goes through the Scheduler.
class WindowChromeCoordinator {
 public:
  struct Callbacks {
    // One diagnostic line, written unthrottled.
    std::function<void(const std::string&)> log;
    // Switch the main window to Full (sets and stores the mode).
    std::function<void()> requestFullWindow;
    // The main window is closing: the quit path decides what follows.
    std::function<void()> windowClosing;
  };

  // The pause after the last move or resize of a burst before its one save line.
  static constexpr double settleSeconds = 0.35;
  // A rejected frame that the window manager puts back this soon is its own and is kept.
  static constexpr double insistSeconds = 1.0;

  WindowChromeCoordinator(KeyValueStore& defaults, Scheduler& main, const Clock& clock,
                          Callbacks callbacks);
  ~WindowChromeCoordinator();
  WindowChromeCoordinator(const WindowChromeCoordinator&) = delete;
  WindowChromeCoordinator& operator=(const WindowChromeCoordinator&) = delete;

  // The window now hosts the content; the first apply on the next turn is the launch.
  void attach(ChromeWindow* window);
  // The mode and "Keep on Top" as the session model has them, after any change of either.
  void update(bool mini, bool floating);
  // The pointer entered or left the window.
  void hoverChanged(bool hovering);

  // Window events.
  void windowMoved();
  void windowResized();
  void fullScreenEntered();
  void fullScreenExited();
  void zoomPressed();  // the zoom button, and a window manager's maximize
  void screensChanged();
  void windowClosing();

  bool hovering() const { return hovering_; }
  bool layoutLocked() const { return layoutLocked_; }
  std::optional<WindowRect> rememberedFrame(bool mini) const;

 private:
  enum class Kind { move, resize };
  struct PendingSave {
    bool mini = false;
    std::string why;
    WindowRect settled;
    std::string wrote;
  };
  struct RejectedChange {
    WindowRect frame;
    double at = 0;
  };

  void apply();
  void applyChrome(bool shown);
  void prepareModeChange(bool newMini);
  void restore(bool mini, const std::string& reason);
  void saveLeavingFrame(bool oldMini);
  void seedRemembered(bool mini);
  void store(Kind kind);
  bool rejectAutomaticChange(bool mini, const WindowRect& proposed);
  void flushPendingSave();
  void unlockAfterLayout();
  void fixTitlebarDrift();
  void suppressStore(const std::string& reason);
  void notePreFullScreenFrame();
  void setFrameOurselves(const WindowRect& frame);
  void scheduleSettle(std::function<void()> work);
  void cancelSettle();
  void later(std::function<void()> work);

  std::optional<std::string> storedText(bool mini) const;
  void writeFrame(bool mini, const WindowRect& frame);
  std::optional<WindowRect>& remembered(bool mini);
  void log(const std::string& line) const;

  KeyValueStore& defaults_;
  Scheduler& main_;
  const Clock& clock_;
  Callbacks callbacks_;
  // Delayed steps hold this weakly, so none runs once the coordinator is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  ChromeWindow* window_ = nullptr;
  bool mini_ = false;
  bool floating_ = false;
  bool hovering_ = false;
  std::optional<bool> mode_;
  bool chromeShown_ = true;
  bool leavingFullScreen_ = false;
  bool suppressingFrameStore_ = false;
  bool applyingRestore_ = false;
  bool revertedAutomatic_ = false;
  bool sawResize_ = false;
  bool skippedSpace_ = false;
  bool layoutLocked_ = true;
  int layoutGeneration_ = 0;
  std::optional<WindowRect> rememberedMini_;
  std::optional<WindowRect> rememberedFull_;
  std::optional<WindowRect> protectedFrame_;
  std::optional<PendingSave> pendingSave_;
  CancelHandle settleWork_;
  // The window system reports a frame we set a turn later; that report is no change.
  std::optional<WindowRect> echoExpected_;
  std::optional<RejectedChange> lastRejected_;
  // The frame before full screen. A window manager hands the frames of a full-screen round
  // trip over after the state change, and may leave the window elsewhere: once they have
  // settled, this frame is put back.
  std::optional<WindowRect> preFullScreenFrame_;
};

}  // namespace quillory
