/*
 * Runs a state machine that gives one window two modes, each with its own stored frame. Calls from
 * the session only note what is wanted and post apply() to a later turn; apply() compares mini_
 * with mode_, the mode last put on the window, and restyles, saves and restores accordingly. Move
 * and resize events run the other way through store(), which drops echoes and unwanted frames
 * before writing to the settings and to the remembered frames. A mode change holds layoutLocked_
 * until the window has settled, and a full-screen round trip holds suppressingFrameStore_ for the
 * same purpose.
 */
#include "ui/chrome/window_chrome_coordinator.h"

#include <cmath>
#include <utility>

#include "core/geometry/window_frame_log.h"
#include "core/geometry/window_frame_restore.h"
#include "core/support/key_value_store.h"
#include "runtime/clock.h"

namespace quillory {

namespace {

// The band of vertical shift that fixTitlebarDrift() treats as drift. A difference above 40 is
// left as it is, and one of 0.5 or less counts as rounding.
constexpr double titlebarDriftLimit = 40;
constexpr double titlebarDriftLeast = 0.5;
// Frames the window system reports back are rounded to whole pixels.
constexpr double sameFrameTolerance = 0.5;

// Each edge and size is compared by itself: x 100.4 matches 100, while x 101 does not.
bool sameFrame(const WindowRect& a, const WindowRect& b) {
  return std::abs(a.x - b.x) <= sameFrameTolerance && std::abs(a.y - b.y) <= sameFrameTolerance &&
         std::abs(a.width - b.width) <= sameFrameTolerance &&
         std::abs(a.height - b.height) <= sameFrameTolerance;
}

}  // namespace

WindowChromeCoordinator::WindowChromeCoordinator(KeyValueStore& defaults, Scheduler& main,
                                                 const Clock& clock, Callbacks callbacks)
    : defaults_(defaults), main_(main), clock_(clock), callbacks_(std::move(callbacks)) {}

WindowChromeCoordinator::~WindowChromeCoordinator() { cancelSettle(); }

// update() may come before this: apply() returns while there is no window and leaves mode_ empty,
// so the first apply() with a window still counts as the launch.
void WindowChromeCoordinator::attach(ChromeWindow* window) {
  window_ = window;
  later([this] { apply(); });
}

// prepareModeChange() has to run before the post, because window events can arrive between this
// call and apply() and must already find the layout locked.
void WindowChromeCoordinator::update(bool mini, bool floating) {
  prepareModeChange(mini);
  mini_ = mini;
  floating_ = floating;
  later([this] { apply(); });
}

// hovering_ changes inside the posted step, together with the style, so hovering() gives the old
// value until then.
void WindowChromeCoordinator::hoverChanged(bool hovering) {
  later([this, hovering] {
    hovering_ = hovering;
    apply();
  });
}

std::optional<WindowRect> WindowChromeCoordinator::rememberedFrame(bool mini) const {
  return mini ? rememberedMini_ : rememberedFull_;
}

void WindowChromeCoordinator::apply() {
  if (!window_) return;
  // Returning here leaves mode_ untouched, so a launch or mode change that falls into full screen
  // is not lost: fullScreenExited() calls apply() again and it is carried out then.
  if (window_->isFullScreen()) {
    notePreFullScreenFrame();
    suppressingFrameStore_ = true;
    // apply() can run several times before the window has left full screen; the flag makes the
    // request go out once.
    if (!leavingFullScreen_) {
      leavingFullScreen_ = true;
      window_->leaveFullScreen();
    }
    return;
  }
  std::string reason;
  if (!mode_) {
    layoutLocked_ = true;
    mode_ = mini_;
    reason = "launch";
  } else if (*mode_ == mini_) {
    // Same mode, so only hover or "Keep on Top" can have changed: the style is applied and the
    // frame is not touched. Full shows its chrome at all times, Mini only under the pointer.
    applyChrome(mini_ ? hovering_ : true);
    return;
  } else {
    layoutLocked_ = true;
    // Both steps belong to the mode being left and must come before mode_ is overwritten.
    flushPendingSave();
    saveLeavingFrame(*mode_);
    mode_ = mini_;
    reason = "switch";
  }
  // The style goes before the frame, so that the frame is set on a window that already has the new
  // mode's style.
  applyChrome(mini_ ? hovering_ : true);
  restore(mini_, reason);
  unlockAfterLayout();
}

void WindowChromeCoordinator::applyChrome(bool shown) {
  // The last field tells whether visibility changes with this call, so chromeShown_ may only be
  // updated afterwards.
  window_->applyStyle(ChromeStyle{mini_, mini_ && floating_, shown, shown != chromeShown_});
  chromeShown_ = shown;
}

// Does nothing before the launch, when the lock is still on from construction. Raising the
// generation makes unlock steps posted by an earlier change return without effect, so they cannot
// release this lock too soon.
void WindowChromeCoordinator::prepareModeChange(bool newMini) {
  if (!mode_ || *mode_ == newMini) return;
  seedRemembered(true);
  seedRemembered(false);
  layoutLocked_ = true;
  ++layoutGeneration_;
  flushPendingSave();
  sawResize_ = false;
  skippedSpace_ = false;
}

// Reads the settings only while nothing is remembered. Text that does not parse leaves the frame
// empty.
void WindowChromeCoordinator::seedRemembered(bool mini) {
  auto& frame = remembered(mini);
  if (frame) return;
  if (auto text = storedText(mini)) frame = WindowRect::parse(*text);
}

// Writes the remembered frame and not the window's current one, so a frame that store() turned
// down does not get in here.
void WindowChromeCoordinator::saveLeavingFrame(bool oldMini) {
  seedRemembered(oldMini);
  const auto& frame = remembered(oldMini);
  if (!frame) {
    log(WindowFrameLog::skip(oldMini, "switch no-saved-value"));
    return;
  }
  const std::string text = frame->text();
  defaults_.setValue(WindowFrameRestore::defaultsKey(oldMini), text);
  log(WindowFrameLog::save(oldMini, "switch", *frame, text));
}

// Picks the frame for the mode just entered: the remembered one first, then the stored text.
// decide() may keep it, correct it or give none. At launch a missing or unusable frame leaves the
// window as it is; on a switch the ideal frame is used.
void WindowChromeCoordinator::restore(bool mini, const std::string& reason) {
  seedRemembered(mini);
  const auto& known = remembered(mini);
  std::optional<std::string> text = known ? std::optional(known->text()) : storedText(mini);
  const auto screens = window_->screens();
  const auto visible = visibleFrames(screens);
  // A mode entered with nothing to restore takes its own size rather than the other mode's.
  auto keepIdeal = [&] {
    if (reason != "switch") return;
    setFrameOurselves(WindowFrameRestore::fittedToScreen(window_->idealFrame(mini), visible));
  };
  if (!text) {
    log(WindowFrameLog::skip(mini, reason + " no-saved-value", std::nullopt, std::nullopt,
                             screens));
    keepIdeal();
    return;
  }
  const auto parsed = WindowRect::parse(*text);
  if (!parsed) {
    log(WindowFrameLog::skip(mini, reason + " unusable-saved-value", std::nullopt, *text,
                             screens));
    keepIdeal();
    return;
  }
  const auto decision = WindowFrameRestore::decide(*parsed, visible,
                                                   window_->mainScreenVisibleFrame(),
                                                   fullFrames(screens));
  if (!decision.frame) {
    log(WindowFrameLog::skip(mini,
                             reason + " " + std::string(WindowFrameRestore::label(decision.outcome)),
                             *parsed, *text, screens));
    keepIdeal();
    return;
  }
  WindowRect frame = *decision.frame;
  // A frame kept from a larger monitor would open with edges beyond reach.
  if (decision.outcome == WindowFrameRestore::Outcome::kept) {
    frame = WindowFrameRestore::fittedToScreen(frame, visible);
  }
  setFrameOurselves(frame);
  // store() ignores the report of a frame set here, so a corrected or fitted frame has to be
  // written and remembered by hand.
  writeFrame(mini, frame);
  remembered(mini) = frame;
  // fixTitlebarDrift() measures against this a turn later; without a restored frame it has nothing
  // to do.
  protectedFrame_ = frame;
  if (decision.outcome == WindowFrameRestore::Outcome::kept) {
    log(WindowFrameLog::restore(mini, reason, *text, frame, screens));
  } else {
    log(WindowFrameLog::correction(mini, WindowFrameRestore::label(decision.outcome), *text,
                                   frame, screens));
  }
}

// Takes two turns: the first puts back a drifted frame, the second releases the lock. Both check
// the generation, since a further mode change may have begun in between.
void WindowChromeCoordinator::unlockAfterLayout() {
  const int generation = layoutGeneration_;
  later([this, generation] {
    if (layoutGeneration_ != generation) return;
    fixTitlebarDrift();
    later([this, generation] {
      if (layoutGeneration_ != generation) return;
      layoutLocked_ = false;
      protectedFrame_.reset();
    });
  });
}

// Example: wanted y 100 and height 600, found y 128 and height 572. Both differ by 28 with x and
// width unchanged, so the wanted frame is set again. A shift of 41, or a resize seen since, leaves
// the window alone.
void WindowChromeCoordinator::fixTitlebarDrift() {
  if (!window_ || !protectedFrame_ || sawResize_) return;
  const WindowRect current = window_->frame();
  const WindowRect& wanted = *protectedFrame_;
  const double dy = std::abs(current.y - wanted.y);
  const double dh = std::abs(current.height - wanted.height);
  const bool drifted = std::abs(current.x - wanted.x) < 1 &&
                       std::abs(current.width - wanted.width) < 1 && dy <= titlebarDriftLimit &&
                       dh <= titlebarDriftLimit &&
                       (dy > titlebarDriftLeast || dh > titlebarDriftLeast);
  if (!drifted) return;
  log(WindowFrameLog::skip(mini_, "titlebar-drift", current, storedText(mini_)));
  setFrameOurselves(wanted);
}

void WindowChromeCoordinator::windowMoved() { store(Kind::move); }

void WindowChromeCoordinator::windowResized() { store(Kind::resize); }

void WindowChromeCoordinator::store(Kind kind) {
  if (!window_) return;
  const WindowRect frame = window_->frame();
  if (echoExpected_) {
    // The expected frame is kept on a match, because one change can be reported as both a move and
    // a resize. The first differing frame clears it.
    if (sameFrame(frame, *echoExpected_)) return;
    echoExpected_.reset();
  }
  if (!WindowFrameCommit::shouldSave(layoutLocked_, applyingRestore_, suppressingFrameStore_,
                                     window_->isFullScreen())) {
    return;
  }
  if (rejectAutomaticChange(mini_, frame)) return;

  const bool mini = mini_;
  if (WindowFrameRestore::isSpaceSized(frame, fullFrames(window_->screens()))) {
    skippedSpace_ = true;
    cancelSettle();
    pendingSave_.reset();
    scheduleSettle([this, mini, frame] {
      skippedSpace_ = false;
      log(WindowFrameLog::skip(mini, "space-sized-frame", frame, storedText(mini)));
    });
    return;
  }
  skippedSpace_ = false;
  // The value is written on every accepted event; only the log line waits for the burst to end.
  writeFrame(mini, frame);
  remembered(mini) = frame;
  protectedFrame_.reset();

  std::string why;
  if (kind == Kind::resize) {
    sawResize_ = true;
    why = "resize";
  } else {
    // sawResize_ holds until the flush, so such a move neither renames the pending line nor
    // restarts its timer.
    if (sawResize_) return;  // the move of a resize from a top or left edge
    why = "move";
  }
  cancelSettle();
  pendingSave_ = PendingSave{mini, why, frame, frame.text()};
  scheduleSettle([this] { flushPendingSave(); });
}

// Returns true when the frame must not be stored, whether or not the window was moved back.
bool WindowChromeCoordinator::rejectAutomaticChange(bool mini, const WindowRect& proposed) {
  if (!window_) return false;
  seedRemembered(mini);
  const std::optional<WindowRect> known = remembered(mini);
  const auto visible = visibleFrames(window_->screens());
  const auto rejection = WindowFrameGuard::check(known, visible, mini, proposed);
  if (!rejection) return false;

  const std::string label(WindowFrameGuard::label(*rejection));
  const double now = clock_.monotonicSeconds();
  // A tiling window manager puts its frame straight back; fighting it would never end. Its
  // frame stays, unstored.
  if (lastRejected_ && sameFrame(lastRejected_->frame, proposed) &&
      now - lastRejected_->at < insistSeconds) {
    lastRejected_.reset();
    log(WindowFrameLog::skip(mini, label + " window-manager", proposed,
                             known ? std::optional(known->text()) : std::nullopt));
    return true;
  }
  log(WindowFrameLog::skip(mini, label, proposed,
                           known ? std::optional(known->text()) : std::nullopt));
  if (!known) return true;

  const WindowRect replacement =
      WindowFrameGuard::frameAfterRejection(*rejection, *known, proposed, visible);
  lastRejected_ = RejectedChange{proposed, now};
  setFrameOurselves(replacement);
  // This replacement can differ from the known frame, so it becomes the new stored one; after
  // other rejections the stored frame stands.
  if (*rejection == WindowFrameGuard::Rejection::displayCrossGrow) {
    writeFrame(mini, replacement);
    remembered(mini) = replacement;
    log(WindowFrameLog::save(mini, "move", replacement, replacement.text()));
  }
  return true;
}

void WindowChromeCoordinator::flushPendingSave() {
  cancelSettle();
  if (!pendingSave_) return;
  const PendingSave pending = std::move(*pendingSave_);
  pendingSave_.reset();
  sawResize_ = false;
  log(WindowFrameLog::save(pending.mini, pending.why, pending.settled, pending.wrote));
}

// The flag raised here is lowered only by the delayed step in fullScreenExited().
void WindowChromeCoordinator::suppressStore(const std::string& reason) {
  suppressingFrameStore_ = true;
  cancelSettle();
  log(WindowFrameLog::skip(mini_, "suppressed " + reason,
                           window_ ? std::optional(window_->frame()) : std::nullopt,
                           storedText(mini_)));
}

// The first frame noted wins until the round trip ends. The remembered frame is preferred, as the
// window may already have its full-screen size.
void WindowChromeCoordinator::notePreFullScreenFrame() {
  if (preFullScreenFrame_ || !window_) return;
  seedRemembered(mini_);
  if (const auto& known = remembered(mini_)) {
    preFullScreenFrame_ = known;
    return;
  }
  const WindowRect current = window_->frame();
  if (!WindowFrameRestore::isSpaceSized(current, fullFrames(window_->screens()))) {
    preFullScreenFrame_ = current;
  }
}

void WindowChromeCoordinator::fullScreenEntered() {
  notePreFullScreenFrame();
  suppressStore("entering-full-screen");
  suppressingFrameStore_ = true;
  if (!leavingFullScreen_ && window_) {
    leavingFullScreen_ = true;
    window_->leaveFullScreen();
  }
}

void WindowChromeCoordinator::fullScreenExited() {
  leavingFullScreen_ = true;
  suppressStore("leaving-full-screen");
  leavingFullScreen_ = false;
  suppressingFrameStore_ = true;
  apply();
  // Still suppressed while the window manager's frames of the round trip come in.
  std::weak_ptr<int> alive = alive_;
  main_.after(settleSeconds, [this, alive] {
    // Full screen may have been entered again during the pause; then storing stays suppressed and
    // the noted frame is kept for the next exit.
    if (!alive.lock() || leavingFullScreen_ || (window_ && window_->isFullScreen())) return;
    suppressingFrameStore_ = false;
    const auto wanted = std::exchange(preFullScreenFrame_, std::nullopt);
    if (window_ && wanted && !sameFrame(window_->frame(), *wanted)) setFrameOurselves(*wanted);
  });
}

void WindowChromeCoordinator::zoomPressed() {
  log(WindowFrameLog::skip(mini_, "green-zoom",
                           window_ ? std::optional(window_->frame()) : std::nullopt,
                           storedText(mini_)));
  if (mini_ && callbacks_.requestFullWindow) callbacks_.requestFullWindow();
}

void WindowChromeCoordinator::screensChanged() {
  // A monitor unplugged under a frameless Mini window would leave it where nobody can reach it.
  if (!window_ || layoutLocked_ || window_->isFullScreen()) return;
  const WindowRect current = window_->frame();
  const auto screens = window_->screens();
  const auto decision = WindowFrameRestore::decide(
      current, visibleFrames(screens), window_->mainScreenVisibleFrame(), fullFrames(screens));
  // Other outcomes do not move the window, so plugging in a monitor leaves a reachable window
  // where it is.
  if (decision.outcome != WindowFrameRestore::Outcome::correctedOffScreen) return;
  setFrameOurselves(*decision.frame);
  writeFrame(mini_, *decision.frame);
  remembered(mini_) = *decision.frame;
  log(WindowFrameLog::correction(mini_, WindowFrameRestore::label(decision.outcome),
                                 current.text(), *decision.frame, screens));
}

void WindowChromeCoordinator::windowClosing() {
  if (callbacks_.windowClosing) callbacks_.windowClosing();
}

// Covers both ways a report can come: applyingRestore_ for events raised inside setFrame(),
// echoExpected_ for those that arrive later.
void WindowChromeCoordinator::setFrameOurselves(const WindowRect& frame) {
  applyingRestore_ = true;
  window_->setFrame(frame);
  applyingRestore_ = false;
  echoExpected_ = frame;
}

// Callers use cancelSettle() first, so that one settle step waits at a time.
void WindowChromeCoordinator::scheduleSettle(std::function<void()> work) {
  std::weak_ptr<int> alive = alive_;
  settleWork_ = main_.after(settleSeconds, [alive, work = std::move(work)] {
    if (alive.lock()) work();
  });
}

void WindowChromeCoordinator::cancelSettle() {
  if (settleWork_) settleWork_->cancel();
  settleWork_.reset();
}

void WindowChromeCoordinator::later(std::function<void()> work) {
  std::weak_ptr<int> alive = alive_;
  main_.post([alive, work = std::move(work)] {
    if (alive.lock()) work();
  });
}

std::optional<std::string> WindowChromeCoordinator::storedText(bool mini) const {
  return defaults_.string(WindowFrameRestore::defaultsKey(mini));
}

void WindowChromeCoordinator::writeFrame(bool mini, const WindowRect& frame) {
  defaults_.setValue(WindowFrameRestore::defaultsKey(mini), frame.text());
}

std::optional<WindowRect>& WindowChromeCoordinator::remembered(bool mini) {
  return mini ? rememberedMini_ : rememberedFull_;
}

void WindowChromeCoordinator::log(const std::string& line) const {
  if (callbacks_.log) callbacks_.log(line);
}

}  // namespace quillory
