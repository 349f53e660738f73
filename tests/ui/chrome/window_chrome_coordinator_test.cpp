/*
 * Drives a WindowChromeCoordinator against a fake window, a hand-advanced scheduler and an
 * in-memory store, and checks the frames it sets, the text it stores and the exact diagnostic
 * lines it logs. A test seeds the store or the screens first, then calls launch(), which attaches,
 * updates and runs the scheduled apply. After that it changes the fake's frame, reports the event
 * and advances time. Storing happens at once but the log line waits for the burst to settle, so
 * the moment of each check matters. takeLines() empties the log, which keeps launch lines out of
 * later comparisons.
 */
#include "ui/chrome/window_chrome_coordinator.h"

#include <gtest/gtest.h>

#include "core/support/key_value_store.h"
#include "runtime/manual_scheduler.h"

namespace quillory {
namespace {

// Rectangles are x, y, width, height. The visible frame leaves out a strip 30 high at the top, so
// both rectangles end at 800. The second display starts at x 1280, directly to the right of the
// first.
const WindowRect screen{0, 0, 1280, 800};
const WindowRect screenVisible{0, 30, 1280, 770};
const WindowRect secondScreen{1280, 0, 1920, 1080};

// The window as a window system would move it: frames set by the chrome take effect at once,
// optionally shifted by a window manager once; events are delivered by the test.
class FakeWindow final : public ChromeWindow {
 public:
  WindowRect frame() const override { return frame_; }
  // Sends no event back to the coordinator, so a test that wants the window system's echo must
  // report it itself. The drift moves the top edge down and keeps the bottom: with driftOnce 22, a
  // frame at y 100 and height 680 becomes y 122 and height 658. It is cleared after one use, so a
  // second attempt sticks.
  void setFrame(const WindowRect& frame) override {
    frame_ = frame;
    frame_.y += driftOnce;
    frame_.height -= driftOnce;
    driftOnce = 0;
    ++framesSet;
  }
  bool isFullScreen() const override { return fullScreen; }
  // The flag is cleared before onLeave runs, because onLeave may call straight back into the
  // coordinator, which must then already see a window that is out of full screen.
  void leaveFullScreen() override {
    ++leaveRequests;
    fullScreen = false;
    if (onLeave) onLeave();
  }
  void applyStyle(const ChromeStyle& style) override { styles.push_back(style); }
  // Keeps the current origin and changes only the size, which is why a mode without a stored frame
  // opens where the other mode stood.
  WindowRect idealFrame(bool mini) const override {
    return mini ? WindowRect{frame_.x, frame_.y, 360, 220} : WindowRect{frame_.x, frame_.y, 760, 680};
  }
  std::vector<ScreenFrames> screens() const override { return screenList; }
  std::optional<WindowRect> mainScreenVisibleFrame() const override {
    if (screenList.empty()) return std::nullopt;
    return screenList.front().visible;
  }

  WindowRect frame_{200, 100, 760, 680};
  bool fullScreen = false;
  double driftOnce = 0;
  int framesSet = 0;
  int leaveRequests = 0;
  std::function<void()> onLeave;
  std::vector<ChromeStyle> styles;
  std::vector<ScreenFrames> screenList{{screenVisible, screen}};
};

class ChromeTest : public testing::Test {
 protected:
  // update() only schedules the apply, and runPending() carries it out. Until then the layout is
  // locked and moves are not stored.
  void launch(bool mini = false, bool floating = false) {
    chrome.attach(&window);
    chrome.update(mini, floating);
    scheduler.runPending();
  }
  // The user (or the window system) moves or resizes the window.
  void moveTo(const WindowRect& frame) {
    window.frame_ = frame;
    chrome.windowMoved();
  }
  void resizeTo(const WindowRect& frame) {
    window.frame_ = frame;
    chrome.windowResized();
  }
  std::optional<std::string> stored(bool mini) {
    return defaults.string(mini ? "miniWindowFrame" : "fullWindowFrame");
  }
  // Hands over the lines and leaves the list empty, so the next check sees only what was logged
  // since.
  std::vector<std::string> takeLines() { return std::exchange(lines, {}); }

  // The scheduler, store, window and lines are declared before the coordinator because it is built
  // with references to them or callbacks into them. Members are destroyed in reverse order, so
  // they also outlive it.
  ManualScheduler scheduler;
  MemoryKeyValueStore defaults;
  FakeWindow window;
  std::vector<std::string> lines;
  int fullWindowRequests = 0;
  int closings = 0;
  // The same scheduler is passed for both scheduler parameters, so one advance() moves everything
  // the coordinator has delayed. The callbacks are, in order, the log line, the request for the
  // full window and the closing of the window.
  WindowChromeCoordinator chrome{
      defaults, scheduler, scheduler,
      {[this](const std::string& line) { lines.push_back(line); },
       [this] { ++fullWindowRequests; }, [this] { ++closings; }}};
};

// Expected tail of the lines that describe the screens, for the default single display. Tests that
// replace screenList while such a line is logged need another text.
const std::string screensText =
    "screens visible=0.0,30.0,1280.0,770.0 full=0.0,0.0,1280.0,800.0";

TEST_F(ChromeTest, FirstLaunchSkipsThenStoresMovesAtOnceWithOneLinePerBurst) {
  launch();
  EXPECT_EQ(takeLines(), std::vector<std::string>{
                             "window full skip why=launch no-saved-value key=fullWindowFrame " +
                             screensText});
  EXPECT_EQ(window.framesSet, 0);
  // Across these tests the third flag is true in Full, and in Mini only while hovered. The fourth
  // is false for the first styling and for an update without a change, and true after a mode
  // switch or a hover change.
  EXPECT_EQ(window.styles.back(), (ChromeStyle{false, false, true, false}));
  EXPECT_FALSE(chrome.layoutLocked());

  // The store follows each move immediately, while the line waits for about 0.35 seconds of quiet.
  // The moves come 0.2 apart, so each one restarts the wait. After the last, 0.34 is still silent
  // and 0.36 has logged a single line with the final frame.
  moveTo({210, 100, 760, 680});
  EXPECT_EQ(stored(false), "210.0,100.0,760.0,680.0");
  scheduler.advance(0.2);
  moveTo({220, 110, 760, 680});
  scheduler.advance(0.2);
  moveTo({230, 120, 760, 680});
  EXPECT_EQ(stored(false), "230.0,120.0,760.0,680.0");
  scheduler.advance(0.34);
  EXPECT_TRUE(lines.empty());
  scheduler.advance(0.02);
  EXPECT_EQ(takeLines(), std::vector<std::string>{
                             "window full save why=move settled=230.0,120.0,760.0,680.0 "
                             "wrote=\"230.0,120.0,760.0,680.0\" key=fullWindowFrame"});
}

// One stored text and what launch must make of it. An empty applied means the window is left alone
// and the stored text stays exactly as it was.
struct RestoreCase {
  const char* name;
  std::string storedText;
  std::optional<WindowRect> applied;
  std::string line;
};

class ChromeRestore : public ChromeTest, public testing::WithParamInterface<RestoreCase> {};

TEST_P(ChromeRestore, AtLaunch) {
  const auto& c = GetParam();
  defaults.setValue("fullWindowFrame", c.storedText);
  launch();
  EXPECT_EQ(takeLines(), std::vector<std::string>{c.line});
  if (c.applied) {
    EXPECT_EQ(window.frame(), *c.applied);
    // A successful restore also writes the applied frame back in its normal form, so
    // "100,200,700,500" becomes "100.0,200.0,700.0,500.0" and a corrected frame replaces the
    // stored one.
    EXPECT_EQ(stored(false), c.applied->text());
  } else {
    EXPECT_EQ(window.framesSet, 0);
    EXPECT_EQ(stored(false), c.storedText);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChromeRestore,
    testing::Values(
        RestoreCase{"kept", "100,200,700,500", WindowRect{100, 200, 700, 500},
                    "window full restore why=launch read=\"100.0,200.0,700.0,500.0\" key=fullWindowFrame "
                    "applied=100.0,200.0,700.0,500.0 " + screensText},
        RestoreCase{"off_screen_display_unplugged", "1500,100,700,500",
                    WindowRect{290, 165, 700, 500},
                    "window full correction why=off-screen read=\"1500.0,100.0,700.0,500.0\" "
                    "key=fullWindowFrame applied=290.0,165.0,700.0,500.0 " + screensText},
        RestoreCase{"whole_screen", "0,0,1280,800", WindowRect{0, 30, 1280, 770},
                    "window full correction why=space-sized-frame read=\"0.0,0.0,1280.0,800.0\" "
                    "key=fullWindowFrame applied=0.0,30.0,1280.0,770.0 " + screensText},
        RestoreCase{"larger_than_the_screen_is_capped", "10,40,2000,1200",
                    WindowRect{0, 30, 1280, 770},
                    "window full restore why=launch read=\"10.0,40.0,2000.0,1200.0\" key=fullWindowFrame "
                    "applied=0.0,30.0,1280.0,770.0 " + screensText},
        RestoreCase{"unusable", "wide", std::nullopt,
                    "window full skip why=launch unusable-saved-value key=fullWindowFrame "
                    "read=\"wide\" " + screensText}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChromeTest, NoScreenKeepsTheWindowWhereTheSystemPutIt) {
  // With no screen there is nothing to check a frame against, so it is not applied. The line
  // reports the stored frame as settled, although the fake window still stands at 200,100.
  window.screenList.clear();
  defaults.setValue("fullWindowFrame", std::string("100,200,700,500"));
  launch();
  EXPECT_EQ(takeLines(), std::vector<std::string>{
                             "window full skip why=launch no-screen key=fullWindowFrame "
                             "settled=100.0,200.0,700.0,500.0 read=\"100.0,200.0,700.0,500.0\" screens none"});
  EXPECT_EQ(window.framesSet, 0);
}

TEST_F(ChromeTest, NothingIsStoredWhileTheLayoutIsLocked) {
  chrome.attach(&window);
  chrome.update(false, false);
  // The lock is already on between update() and the scheduled apply, so a frame the window system
  // chooses while opening the window cannot be taken for the user's.
  moveTo({300, 300, 760, 680});  // before the launch's apply
  scheduler.runPending();
  takeLines();
  EXPECT_FALSE(stored(false));

  // The scheduler is deliberately not run after this update. The window still has its Full frame
  // while the mode is already Mini, and storing now would put a Full-sized frame under Mini's key.
  chrome.update(true, false);  // a mode change locks at once
  moveTo({310, 310, 760, 680});
  EXPECT_FALSE(stored(false));
  EXPECT_TRUE(chrome.layoutLocked());
}

TEST_F(ChromeTest, EachModeKeepsItsOwnFrame) {
  defaults.setValue("fullWindowFrame", std::string("100,100,760,680"));
  launch();
  moveTo({120, 110, 760, 680});
  takeLines();

  // The switch comes before the move has settled, so the waiting move line is written out first,
  // then the save for the mode being left, and last the result for the new mode. Mini has no
  // stored frame yet and takes its ideal size at the current origin.
  chrome.update(true, true);  // to Mini, kept on top
  scheduler.runPending();
  EXPECT_EQ(takeLines(),
            (std::vector<std::string>{
                "window full save why=move settled=120.0,110.0,760.0,680.0 "
                "wrote=\"120.0,110.0,760.0,680.0\" key=fullWindowFrame",
                "window full save why=switch settled=120.0,110.0,760.0,680.0 "
                "wrote=\"120.0,110.0,760.0,680.0\" key=fullWindowFrame",
                "window mini skip why=switch no-saved-value key=miniWindowFrame " + screensText}));
  EXPECT_EQ(window.frame(), (WindowRect{120, 110, 360, 220}));  // Mini's own size
  EXPECT_EQ(window.styles.back(), (ChromeStyle{true, true, false, true}));

  moveTo({900, 500, 360, 220});
  // Letting the move settle here gives it its own line, so the switch back logs only the
  // why=switch save for Mini.
  scheduler.advance(0.35);
  EXPECT_EQ(stored(true), "900.0,500.0,360.0,220.0");
  takeLines();

  chrome.update(false, true);  // back to Full: floating only applies to Mini
  scheduler.runPending();
  EXPECT_EQ(window.frame(), (WindowRect{120, 110, 760, 680}));
  EXPECT_EQ(window.styles.back(), (ChromeStyle{false, false, true, true}));
  EXPECT_EQ(takeLines(),
            (std::vector<std::string>{
                "window mini save why=switch settled=900.0,500.0,360.0,220.0 "
                "wrote=\"900.0,500.0,360.0,220.0\" key=miniWindowFrame",
                "window full restore why=switch read=\"120.0,110.0,760.0,680.0\" "
                "key=fullWindowFrame applied=120.0,110.0,760.0,680.0 " + screensText}));

  chrome.update(true, false);
  scheduler.runPending();
  EXPECT_EQ(window.frame(), (WindowRect{900, 500, 360, 220}));
  EXPECT_EQ(window.styles.back(), (ChromeStyle{true, false, false, true}));
}

TEST_F(ChromeTest, MiniShowsItsChromeWhileHovered) {
  launch(true, false);
  EXPECT_EQ(window.styles.back(), (ChromeStyle{true, false, false, false}));
  chrome.hoverChanged(true);
  scheduler.runPending();
  EXPECT_EQ(window.styles.back(), (ChromeStyle{true, false, true, true}));
  // Hover is kept across an update, so the third flag stays true. Only the fourth falls back to
  // false, because nothing changed.
  chrome.update(true, false);  // an update without a change only restyles
  scheduler.runPending();
  EXPECT_EQ(window.styles.back(), (ChromeStyle{true, false, true, false}));
  chrome.hoverChanged(false);
  scheduler.runPending();
  EXPECT_EQ(window.styles.back(), (ChromeStyle{true, false, false, true}));
}

TEST_F(ChromeTest, FullScreenIsLeftAtOnceAndNothingStored) {
  launch();
  takeLines();
  // Leaving full screen reports its state change at once, as a Qt window does.
  window.onLeave = [this] { chrome.fullScreenExited(); };
  window.fullScreen = true;
  window.frame_ = screen;
  // The resize is reported before the full-screen event, as a window system may do. The window
  // already says it is full screen, so the screen-sized frame must not be stored even though
  // fullScreenEntered() has not been called yet.
  chrome.windowResized();
  chrome.fullScreenEntered();
  EXPECT_EQ(window.leaveRequests, 1);
  EXPECT_EQ(takeLines(),
            (std::vector<std::string>{
                "window full skip why=suppressed entering-full-screen key=fullWindowFrame "
                "settled=0.0,0.0,1280.0,800.0",
                "window full skip why=suppressed leaving-full-screen key=fullWindowFrame "
                "settled=0.0,0.0,1280.0,800.0"}));
  EXPECT_FALSE(stored(false));
  // Waits well past the settle delay to prove that the earlier resize left no delayed save line
  // behind.
  scheduler.advance(1);
  EXPECT_TRUE(takeLines().empty());
}

TEST_F(ChromeTest, AfterFullScreenTheFrameBeforeItComesBack) {
  defaults.setValue("fullWindowFrame", std::string("100,100,760,680"));
  launch();
  takeLines();
  window.onLeave = [this] { chrome.fullScreenExited(); };
  window.fullScreen = true;
  chrome.fullScreenEntered();
  // The window manager's frames of the round trip arrive late and leave it elsewhere.
  resizeTo({0, 0, 1280, 800});
  resizeTo({0, 20, 1280, 780});
  EXPECT_EQ(stored(false), "100.0,100.0,760.0,680.0");
  scheduler.advance(0.35);
  EXPECT_EQ(window.frame(), (WindowRect{100, 100, 760, 680}));
  EXPECT_EQ(stored(false), "100.0,100.0,760.0,680.0");
  EXPECT_EQ(takeLines().size(), 2u);  // the two suppressed lines only
  moveTo({150, 100, 760, 680});  // storing resumes
  EXPECT_EQ(stored(false), "150.0,100.0,760.0,680.0");
}

TEST_F(ChromeTest, AnApplyInFullScreenLeavesIt) {
  window.onLeave = [this] { chrome.fullScreenExited(); };
  // The window is full screen before the first apply and no fullScreenEntered() is sent. The apply
  // itself has to ask to leave, so there is a leaving line but no entering line ahead of the
  // launch line.
  window.fullScreen = true;
  launch();
  EXPECT_EQ(window.leaveRequests, 1);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("why=suppressed leaving-full-screen"), std::string::npos);
  EXPECT_NE(lines[1].find("why=launch no-saved-value"), std::string::npos);
}

TEST_F(ChromeTest, ZoomIsOnlyLoggedInFullAndAsksForFullInMini) {
  launch();
  takeLines();
  // In Full the press is only noted, with the current frame as settled. In Mini the same call goes
  // out through the full-window callback, and the coordinator does not switch modes by itself.
  chrome.zoomPressed();
  EXPECT_EQ(takeLines(), std::vector<std::string>{
                             "window full skip why=green-zoom key=fullWindowFrame "
                             "settled=200.0,100.0,760.0,680.0"});
  EXPECT_EQ(fullWindowRequests, 0);
  EXPECT_EQ(window.framesSet, 0);

  chrome.update(true, false);
  scheduler.runPending();
  chrome.zoomPressed();
  EXPECT_EQ(fullWindowRequests, 1);
}

TEST_F(ChromeTest, AZoomShapedChangePutsTheRememberedFrameBack) {
  defaults.setValue("fullWindowFrame", std::string("100,100,760,680"));
  launch();
  takeLines();
  // Each value is 4 away from the visible frame 0,30,1280,770, close enough to count as a zoom.
  // The remembered frame returns inside the same call, with no need to advance the scheduler.
  resizeTo({4, 34, 1276, 766});
  EXPECT_EQ(window.frame(), (WindowRect{100, 100, 760, 680}));
  EXPECT_EQ(stored(false), "100.0,100.0,760.0,680.0");
  EXPECT_EQ(takeLines(), std::vector<std::string>{
                             "window full skip why=green-zoom key=fullWindowFrame "
                             "settled=4.0,34.0,1276.0,766.0 read=\"100.0,100.0,760.0,680.0\""});
  scheduler.advance(1);
  EXPECT_TRUE(takeLines().empty());
}

TEST_F(ChromeTest, AZoomShapedChangeWithNothingRememberedStaysUnstored) {
  launch();
  takeLines();
  // Without a remembered frame there is nothing to return to, so the zoomed frame stays. It is
  // still kept out of the store, otherwise the next launch would restore it.
  resizeTo({0, 30, 1280, 770});
  EXPECT_EQ(window.frame(), (WindowRect{0, 30, 1280, 770}));
  EXPECT_FALSE(stored(false));
}

TEST_F(ChromeTest, ATilingWindowManagerThatInsistsKeepsItsFrameUnstored) {
  defaults.setValue("fullWindowFrame", std::string("100,100,760,680"));
  launch();
  takeLines();
  const WindowRect tiled{0, 30, 1280, 770};
  resizeTo(tiled);
  EXPECT_EQ(window.frame(), (WindowRect{100, 100, 760, 680}));  // reverted once
  // The same shape coming back 0.5 seconds after a revert is taken as the window manager
  // insisting, and a second revert would start an endless exchange. Further down, a gap of 1.5
  // seconds is long enough to count as a new request.
  scheduler.advance(0.5);
  resizeTo(tiled);  // the manager puts its frame straight back
  EXPECT_EQ(window.frame(), tiled);
  EXPECT_EQ(stored(false), "100.0,100.0,760.0,680.0");
  const auto logged = takeLines();
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[1],
            "window full skip why=green-zoom window-manager key=fullWindowFrame "
            "settled=0.0,30.0,1280.0,770.0 read=\"100.0,100.0,760.0,680.0\"");

  // Much later the same shape is a new request and is reverted again.
  moveTo({100, 100, 760, 680});
  scheduler.advance(2);
  resizeTo(tiled);
  EXPECT_EQ(window.frame(), (WindowRect{100, 100, 760, 680}));
  scheduler.advance(1.5);
  resizeTo(tiled);
  EXPECT_EQ(window.frame(), (WindowRect{100, 100, 760, 680}));
}

TEST_F(ChromeTest, MiniGrowingOntoAnotherDisplayKeepsItsSizeThere) {
  window.screenList = {{screenVisible, screen}, {secondScreen, secondScreen}};
  defaults.setValue("miniWindowFrame", std::string("100,100,360,220"));
  launch(true, false);
  takeLines();
  // The height grows from 220 to 440 as the window lands on the second display. The remembered
  // size is put back and the origin is pulled in until it fits: x is 1280 + 1920 - 360 = 2840 and
  // y is 1080 - 220 = 860. The result is then saved as a move, without waiting for the burst to
  // settle.
  resizeTo({3000, 900, 360, 440});
  const WindowRect reverted{2840, 860, 360, 220};
  EXPECT_EQ(window.frame(), reverted);
  EXPECT_EQ(stored(true), reverted.text());
  EXPECT_EQ(takeLines(),
            (std::vector<std::string>{
                "window mini skip why=display-cross-grow key=miniWindowFrame "
                "settled=3000.0,900.0,360.0,440.0 read=\"100.0,100.0,360.0,220.0\"",
                "window mini save why=move settled=2840.0,860.0,360.0,220.0 "
                "wrote=\"2840.0,860.0,360.0,220.0\" key=miniWindowFrame"}));
}

TEST_F(ChromeTest, AScreenSizedChangeIsSkippedAfterItSettles) {
  window.screenList = {{screen, screen}};
  launch();
  takeLines();
  // Within 1 point of the whole screen but more than 8 from its visible frame: no zoom.
  window.screenList = {{WindowRect{0, 30, 1280, 740}, screen}};
  // The top is 30 away from the visible frame and the height 60, so the zoom rule does not match.
  // The x of 0.5 is within 1 of the whole screen, so the frame is refused as screen-sized, and the
  // line comes only after the settle delay.
  resizeTo({0.5, 0, 1280, 800});
  EXPECT_FALSE(stored(false));
  scheduler.advance(0.35);
  EXPECT_EQ(takeLines(), std::vector<std::string>{
                             "window full skip why=space-sized-frame key=fullWindowFrame "
                             "settled=0.5,0.0,1280.0,800.0"});
}

TEST_F(ChromeTest, AResizeBurstGetsOneResizeLine) {
  launch();
  takeLines();
  // One resize is enough to label the whole burst, even with a move in between. The later move
  // alone must read why=move, which shows that the label does not carry over to the next burst.
  resizeTo({200, 100, 800, 700});
  moveTo({190, 90, 810, 710});  // a resize from the top-left corner also moves
  resizeTo({190, 90, 810, 710});
  scheduler.advance(0.35);
  EXPECT_EQ(takeLines(), std::vector<std::string>{
                             "window full save why=resize settled=190.0,90.0,810.0,710.0 "
                             "wrote=\"190.0,90.0,810.0,710.0\" key=fullWindowFrame"});
  moveTo({10, 90, 810, 710});
  scheduler.advance(0.35);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("why=move"), std::string::npos);
}

TEST_F(ChromeTest, TheWindowSystemsEchoOfARestoredFrameIsNoChange) {
  defaults.setValue("fullWindowFrame", std::string("100,100,760,680"));
  launch();
  takeLines();
  // The frame equals the one just applied, so these events are compared away rather than saved.
  // The real move afterwards shows that the check does not silence later changes.
  chrome.windowMoved();  // reported a turn late, after the unlock
  chrome.windowResized();
  scheduler.advance(1);
  EXPECT_TRUE(lines.empty());
  moveTo({150, 100, 760, 680});
  scheduler.advance(0.35);
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(ChromeTest, TitlebarDriftAfterARestoreIsPutBack) {
  defaults.setValue("fullWindowFrame", std::string("100,100,760,680"));
  // The first setFrame() of the restore lands at y 122 with height 658. The coordinator notices
  // the difference, logs it and sets the frame again, which holds because the drift happens only
  // once.
  window.driftOnce = 22;  // the manager shifts the window below its title bar
  launch();
  EXPECT_EQ(window.frame(), (WindowRect{100, 100, 760, 680}));
  const auto logged = takeLines();
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[1],
            "window full skip why=titlebar-drift key=fullWindowFrame "
            "settled=100.0,122.0,760.0,658.0 read=\"100.0,100.0,760.0,680.0\"");
}

TEST_F(ChromeTest, AnUnpluggedMonitorBringsTheWindowBack) {
  window.screenList = {{screenVisible, screen}, {secondScreen, secondScreen}};
  defaults.setValue("miniWindowFrame", std::string("2000,500,360,220"));
  launch(true, false);
  takeLines();
  window.screenList = {{screenVisible, screen}};
  // Handled within the call. The window is centred on the remaining display, x (1280 - 360) / 2 =
  // 460 and y 30 + (770 - 220) / 2 = 305, and the new place is stored, so a second call finds
  // nothing to correct.
  chrome.screensChanged();
  EXPECT_EQ(window.frame(), (WindowRect{460, 305, 360, 220}));
  EXPECT_EQ(stored(true), "460.0,305.0,360.0,220.0");
  EXPECT_EQ(takeLines(), std::vector<std::string>{
                             "window mini correction why=off-screen read=\"2000.0,500.0,360.0,220.0\" "
                             "key=miniWindowFrame applied=460.0,305.0,360.0,220.0 " + screensText});
  chrome.screensChanged();  // on screen now: nothing more
  EXPECT_TRUE(lines.empty());
}

TEST_F(ChromeTest, ClosingGoesToTheQuitPath) {
  launch();
  chrome.windowClosing();
  EXPECT_EQ(closings, 1);
}

TEST_F(ChromeTest, DelayedStepsOfAGoneCoordinatorDoNothing) {
  auto gone = std::make_unique<WindowChromeCoordinator>(
      defaults, scheduler, scheduler,
      WindowChromeCoordinator::Callbacks{[this](const std::string& l) { lines.push_back(l); },
                                         nullptr, nullptr});
  gone->attach(&window);
  gone->update(false, false);
  // The apply queued by update() outlives its coordinator in the scheduler, so it must notice that
  // its owner is gone. The empty styles also show that update() does not style the window before
  // the scheduled step.
  gone.reset();
  scheduler.advance(1);
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(window.styles.empty());
}

}  // namespace
}  // namespace quillory
