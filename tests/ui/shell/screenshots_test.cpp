/*
 * Takes the main window through full size, Mini, and Mini under the pointer, saving a picture at
 * each stop and checking size, frame and hover state beside it. The pictures are not compared with
 * anything; shoot just requires a file that is not empty. The fake operations write the Mini flag
 * back into the state, which lets the window's own requests take effect.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QFileInfo>
#include <QTest>

#include "runtime/manual_scheduler.h"
#include "tests/ui/ui_test_support.h"
#include "ui/application/ventrell_app.h"
#include "ui/main_window/main_window.h"

namespace quillory {
namespace {

// Pictures of the main window in its modes, for a person to look at.
class Screenshots : public ::testing::Test {
 protected:
  void SetUp() override {
    uiApplication();
    // Marked finished before the app is shown, or the setup guide would open as well.
    operations.setupGuideFinished = true;
    operations.onCall = [this](const std::string& call) {
      if (call == "setMiniWindowStored true") state.setMiniWindow(true);
      if (call == "setMiniWindowStored false") state.setMiniWindow(false);
    };
    app = std::make_unique<VentrellApp>(VentrellApp::Services{
        {state, operations, defaults, scheduler, scheduler}, BuildInfo{}, nullptr,
        [] { return false; }, nullptr, [] {}});
    app->mainWindow().setContent(makeSampleContent(state));
  }
  void TearDown() override { app.reset(); }

  void shoot(const QString& name) {
    // Window changes may wait on the manual scheduler, which moves when told to. They have to run
    // before the real-time wait, so that the fade they start is over when the picture is taken.
    scheduler.runPending();
    settle(250);  // the 0.2 s fade of the Mini buttons
    const QString path = saveScreenshot(app->mainWindow(), name);
    EXPECT_GT(QFileInfo(path).size(), 0) << path.toStdString();
  }

  SessionState state;
  quillory::testing::FakeSessionOperations operations;
  MemoryKeyValueStore defaults;
  ManualScheduler scheduler;
  std::unique_ptr<VentrellApp> app;
};

TEST_F(Screenshots, FullAndMiniHoveredAndNot) {
  app->show();
  MainWindow& window = app->mainWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  shoot("main-window-full");
  EXPECT_EQ(window.size(), QSize(760, 680).boundedTo(window.screen()->availableGeometry().size()));

  window.setMiniWindow(true);
  scheduler.runPending();
  settle(100);
  QEvent leave(QEvent::Leave);  // the offscreen pointer rests inside the new window
  QApplication::sendEvent(&window, &leave);
  shoot("main-window-mini");
  EXPECT_FALSE(window.hovering());
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(window.size(), QSize(360, 220));
  QWidget* buttons = window.findChild<QWidget*>("miniWindowButtons");
  ASSERT_NE(buttons, nullptr);
  // While the pointer is away the buttons let mouse events through to what lies beneath; hovering
  // makes them clickable again, as the last check shows.
  EXPECT_TRUE(buttons->testAttribute(Qt::WA_TransparentForMouseEvents));

  QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), window.mapToGlobal(QPointF(20, 20)));
  QApplication::sendEvent(&window, &enter);
  shoot("main-window-mini-hovered");
  EXPECT_TRUE(window.hovering());
  EXPECT_FALSE(buttons->testAttribute(Qt::WA_TransparentForMouseEvents));
}

}  // namespace
}  // namespace quillory
