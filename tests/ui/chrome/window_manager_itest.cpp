/*
 * Runs the real application window under a window manager and compares three views of it: Qt's
 * geometry, the X server's properties and the diagnostic lines the chrome logs. The fixture keeps
 * the session state, the fake operations and the store, and launch() builds an app on them and
 * waits until its layout is unlocked. The store outlives the app, so a test can close one window
 * and open another that restores from it. The window manager answers in its own time, so expected
 * changes are polled with runUntil(), while checks that something did not happen come after a
 * fixed settle().
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/qt/qt_scheduler.h"
#include "runtime/clock.h"
#include "tests/ui/ui_test_support.h"
#include "ui/application/ventrell_app.h"
#include "ui/application/window_registry.h"
#include "ui/main_window/main_window.h"

// What only a window manager does, on the display with openbox that scripts/test starts:
// decorations, keeping on top, where a window really is, and full screen.
namespace quillory {
namespace {

// The window manager's view of a window, read straight from the X server.
class XView {
 public:
  // Opens a connection of its own, separate from Qt's. A null name makes Xlib fall back to
  // DISPLAY, and a failed open leaves a null pointer, which ok() reports.
  XView() : display_(XOpenDisplay(std::getenv("QUILLORY_TEST_WM_DISPLAY"))) {}
  ~XView() {
    if (display_) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  // Returns an empty list when the property is absent or the request fails. Xlib hands over 32-bit
  // items as an array of long, even where long has 64 bits, hence the cast. The 64 is the most
  // 32-bit items read. The values are copied out before XFree() releases the buffer.
  std::vector<long> cardinals(WId window, const char* name) {
    std::vector<long> values;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, Window(window), XInternAtom(display_, name, False), 0, 64,
                           False, AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data) {
      auto* longs = reinterpret_cast<long*>(data);
      values.assign(longs, longs + count);
      XFree(data);
    }
    return values;
  }
  // The property holds a list of atoms rather than numbers, but both arrive as 32-bit items, so
  // cardinals() can read it.
  bool hasState(WId window, const char* state) {
    const long wanted = long(XInternAtom(display_, state, False));
    for (long atom : cardinals(window, "_NET_WM_STATE")) {
      if (atom == wanted) return true;
    }
    return false;
  }
  // Left, right, top and bottom decoration sizes; none before the manager has framed it.
  std::vector<long> frameExtents(WId window) { return cardinals(window, "_NET_FRAME_EXTENTS"); }
  // False both for a frame with four zero sizes and for a window that has no extents yet. A test
  // that expects no decoration right after launch must therefore first wait until four values are
  // present.
  bool decorated(WId window) {
    const auto extents = frameExtents(window);
    return extents.size() == 4 && (extents[0] || extents[1] || extents[2] || extents[3]);
  }

 private:
  Display* display_;
};

// The X window of a widget now: QWidget::winId() can name a window that changing the window
// flags has replaced.
WId wid(QWidget& widget) { return widget.windowHandle() ? widget.windowHandle()->winId() : 0; }

class WindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP() returns from SetUp() here, so a skipped test creates neither the application
    // nor the scheduler. TearDown() still runs and finds app null.
    if (!useWindowManagerDisplay()) GTEST_SKIP() << "scripts/test starts the display with openbox";
    uiApplication();
    scheduler = std::make_unique<QtScheduler>();
    operations.setupGuideFinished = true;
    // Plays the session's part: a request to store the mode is written back to the state, where
    // the app can see it. Diagnostic calls carry their line after a prefix of 25 characters,
    // counting the space.
    operations.onCall = [this](const std::string& call) {
      if (call == "setMiniWindowStored true") state.setMiniWindow(true);
      if (call == "setMiniWindowStored false") state.setMiniWindow(false);
      if (call.starts_with("logDiagnosticUnthrottled ")) lines.push_back(call.substr(25));
    };
  }
  void TearDown() override { app.reset(); }

  MainWindow& launch() {
    app = std::make_unique<VentrellApp>(VentrellApp::Services{
        {state, operations, defaults, *scheduler, clock}, BuildInfo{}, nullptr,
        [] { return false; }, nullptr, [] {}});
    app->mainWindow().setContent(makeSampleContent(state));
    app->show();
    MainWindow& window = app->mainWindow();
    // The first window on a fresh display can take seconds to map under a loaded machine.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    // Until the layout unlocks, moves are not stored, so a test that moved the window earlier
    // would wait for a save line that never comes. The settle afterwards lets late window manager
    // events pass before the test starts.
    EXPECT_TRUE(runUntil([&] { return !window.chrome().coordinator().layoutLocked(); }));
    settle(300);
    return window;
  }
  // Searches everything logged since the list was last cleared and removes nothing, so a line from
  // an earlier window would still match.
  bool logged(const std::string& piece) {
    for (const auto& line : lines) {
      if (line.find(piece) != std::string::npos) return true;
    }
    return false;
  }

  XView x;
  SystemClock clock;
  std::unique_ptr<QtScheduler> scheduler;
  SessionState state;
  quillory::testing::FakeSessionOperations operations;
  MemoryKeyValueStore defaults;
  std::vector<std::string> lines;
  std::unique_ptr<VentrellApp> app;
};

TEST_F(WindowManagerTest, MiniIsUndecoratedAndOnTopExactlyWithKeepOnTop) {
  ASSERT_TRUE(x.ok());
  state.setMiniWindow(true);
  MainWindow& window = launch();
  // wid() is called again in every poll because a change of window flags can replace the X window,
  // and an id kept from before would then name the old one.
  ASSERT_TRUE(runUntil([&] { return x.frameExtents(wid(window)).size() == 4; }));
  EXPECT_FALSE(x.decorated(wid(window)));
  EXPECT_FALSE(x.hasState(wid(window), "_NET_WM_STATE_ABOVE"));

  state.setKeepMiniOnTop(true);
  EXPECT_TRUE(runUntil([&] { return x.hasState(wid(window), "_NET_WM_STATE_ABOVE"); }));
  EXPECT_FALSE(x.decorated(wid(window)));

  window.setMiniWindow(false);  // Full keeps the flag but never floats
  EXPECT_TRUE(runUntil([&] { return x.decorated(wid(window)); }));
  EXPECT_TRUE(runUntil([&] { return !x.hasState(wid(window), "_NET_WM_STATE_ABOVE"); }));
  saveScreenshot(window, "main-window-full-openbox");

  // The flag is cleared while the window is in Full, so Mini must pick up the new value when it
  // returns. Absence cannot be polled for, so the test gives the manager 300 ms to raise the
  // window wrongly before it looks.
  state.setKeepMiniOnTop(false);
  window.setMiniWindow(true);
  EXPECT_TRUE(runUntil([&] { return !x.decorated(wid(window)); }));
  settle(300);
  EXPECT_FALSE(x.hasState(wid(window), "_NET_WM_STATE_ABOVE"));
}

TEST_F(WindowManagerTest, AMovedFrameIsStoredAndRestoredByANewWindow) {
  MainWindow& first = launch();
  // move() places the outer frame, while geometry() describes the area inside the decorations. The
  // stored origin is compared with geometry() and not with 300,150, since the two differ by the
  // border and title bar.
  first.move(300, 150);
  ASSERT_TRUE(runUntil([&] { return logged("window full save why=move"); }));
  const auto stored = defaults.string("fullWindowFrame");
  ASSERT_TRUE(stored);
  const auto frame = WindowRect::parse(*stored);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->x, first.geometry().x());
  EXPECT_EQ(frame->y, first.geometry().y());
  EXPECT_EQ(frame->width, 760);
  EXPECT_EQ(frame->height, 680);

  // The app goes first and the lines are cleared after it, so whatever it logs while closing
  // cannot satisfy the check for the second launch.
  app.reset();
  lines.clear();
  MainWindow& second = launch();
  EXPECT_TRUE(logged("window full restore why=launch"));
  EXPECT_TRUE(runUntil([&] {
    return std::abs(second.geometry().x() - frame->x) <= 1 &&
           std::abs(second.geometry().y() - frame->y) <= 1;
  })) << second.geometry().x() << "," << second.geometry().y();
  EXPECT_EQ(second.size(), QSize(int(frame->width), int(frame->height)));
}

TEST_F(WindowManagerTest, AFullScreenRequestIsUndoneWithItsTwoLines) {
  defaults.setValue("fullWindowFrame", std::string("200,100,760,600"));
  MainWindow& window = launch();
  const QRect before = window.geometry();
  // Read after launch because a restore rewrites the stored text in its normal form, so the seeded
  // "200,100,760,600" would not compare equal.
  const auto storedBefore = defaults.string("fullWindowFrame");
  window.setWindowState(Qt::WindowFullScreen);
  // The leaving line is the second of the two, so once it has arrived the entering line can be
  // checked without waiting.
  ASSERT_TRUE(runUntil([&] { return logged("skip why=suppressed leaving-full-screen"); }));
  EXPECT_TRUE(logged("window full skip why=suppressed entering-full-screen"));
  settle(500);
  EXPECT_FALSE(window.isFullScreen());
  EXPECT_FALSE(x.hasState(wid(window), "_NET_WM_STATE_FULLSCREEN"));
  EXPECT_TRUE(runUntil([&] { return window.geometry() == before; }))
      << window.geometry().width() << "x" << window.geometry().height();
  EXPECT_EQ(window.geometry(), QRect(200, 100, 760, 600));
  settle(500);
  EXPECT_EQ(defaults.string("fullWindowFrame"), storedBefore);  // nothing stored meanwhile
}

TEST_F(WindowManagerTest, AMaximizeIsTheZoomButton) {
  MainWindow& window = launch();
  const QRect before = window.geometry();
  window.setWindowState(Qt::WindowMaximized);
  ASSERT_TRUE(runUntil([&] { return logged("window full skip why=green-zoom"); }));
  settle(500);
  EXPECT_FALSE(window.isMaximized());
  EXPECT_FALSE(x.hasState(wid(window), "_NET_WM_STATE_MAXIMIZED_VERT"));
  EXPECT_TRUE(runUntil([&] { return window.geometry() == before; }));
}

// The settings window has no size of its own; openbox keeps the place it asks for, so the
// whole frame must be on the screen.
TEST_F(WindowManagerTest, TheSettingsWindowOpensWhollyOnTheScreen) {
  launch();
  QWidget* settings = app->windows().open(VentrellApp::settingsID);
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(settings, 30000));
  // frameGeometry() includes the decorations only once the manager has added them. Measured
  // earlier, it could fit on the screen while the title bar later did not.
  ASSERT_TRUE(runUntil([&] { return x.decorated(wid(*settings)); }));
  settle(300);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect frame = settings->frameGeometry();
  EXPECT_TRUE(area.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " "
                                    << frame.width() << "x" << frame.height() << " on "
                                    << area.width() << "x" << area.height();
}

}  // namespace
}  // namespace quillory
