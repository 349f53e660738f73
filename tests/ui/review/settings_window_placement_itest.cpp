// Where the settings window lands under a real window manager (openbox), which honours the
// position the application asks for.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "core/support/key_value_store.h"
#include "runtime/manual_scheduler.h"
#include "session/session_state.h"
#include "tests/support/session/fake_session_operations.h"
#include "tests/ui/ui_test_support.h"
#include "ui/application/ventrell_app.h"
#include "ui/application/window_registry.h"

namespace quillory {
namespace {

TEST(SettingsWindowPlacement, TheWholeWindowIsOnTheScreen) {
  // This comes before the application object is created, because Qt connects to its display at
  // that point. Without a window manager the placement would prove nothing, so the test is
  // skipped.
  if (!useWindowManagerDisplay()) GTEST_SKIP() << "scripts/test starts the display with openbox";
  uiApplication();
  SessionState state;
  quillory::testing::FakeSessionOperations operations;
  // Set before the application is built and shown, so that it sees the guide as finished from the
  // start.
  operations.setupGuideFinished = true;
  MemoryKeyValueStore defaults;
  ManualScheduler scheduler;
  VentrellApp app(VentrellApp::Services{{state, operations, defaults, scheduler, scheduler},
                                        BuildInfo{}, nullptr, [] { return false; },
                                        [](const QUrl&) {}, [] {}});
  app.show();
  QWidget* window = app.windows().open(VentrellApp::settingsID);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(runUntil([&] { return window->isVisible(); }));
  // Being visible is not enough: the window manager can still add its frame and move the window
  // afterwards.
  settle(300);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // The frame includes the title bar and borders, so a title bar pushed off the screen fails too.
  // The available area leaves out space reserved for panels.
  const QRect frame = window->frameGeometry();
  EXPECT_TRUE(area.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " "
                                    << frame.width() << "x" << frame.height() << " on "
                                    << area.width() << "x" << area.height();
}

}  // namespace
}  // namespace quillory
