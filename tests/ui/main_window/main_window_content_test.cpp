// The application object puts the content into its main window and wires it to the shell.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>

#include "runtime/manual_scheduler.h"
#include "tests/ui/ui_test_support.h"
#include "ui/application/ventrell_app.h"
#include "ui/application/window_registry.h"
#include "ui/main_window/main_content_view.h"
#include "ui/main_window/main_window.h"

namespace quillory {
namespace {

// One application object is driven from a button click to a screenshot, and the steps build on
// each other's state.
TEST(MainWindowContent, TheMainWindowHoldsTheContentWiredToItsWindowsAndHover) {
  uiApplication();
  // Locals are destroyed in reverse order, so the application goes first and the objects passed to
  // it outlive it.
  SessionState state;
  testing::FakeSessionOperations operations;
  MemoryKeyValueStore defaults;
  ManualScheduler scheduler;
  VentrellApp app(VentrellApp::Services{{state, operations, defaults, scheduler, scheduler},
                                        BuildInfo{},
                                        nullptr,
                                        [] { return false; },
                                        [](const QUrl&) {},
                                        [] {}});
  // A plain label takes the place of the report form, so the click below has content to open.
  app.windows().setContent(VentrellApp::bugReportID, [] { return new QLabel("report form"); });
  auto* content = qobject_cast<MainContentView*>(app.mainWindow().content());
  ASSERT_NE(content, nullptr);

  // One click must do both: show the registered window and raise the generation in the shared
  // state to 1.
  content->findChild<QPushButton*>("reportBug")->click();
  EXPECT_TRUE(app.windows().isShown(VentrellApp::bugReportID));
  EXPECT_EQ(state.bugReportGeneration(), 1);

  // The events go to the main window, not to the content, so miniHover changes only if the window
  // passes the hover on.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(&app.mainWindow(), &enter);
  EXPECT_TRUE(content->miniHover());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&app.mainWindow(), &leave);
  EXPECT_FALSE(content->miniHover());

  // The whole window as a person sees it, menus and content.
  operations.setupGuideFinished = true;
  state.setInputMonitorGranted(true);
  state.setSelectedBundleID("org.example.tavro");
  state.setLines({});
  app.show();
  scheduler.runPending();
  // Laying out one widget can post requests for others, so a single pass may leave nested layouts
  // unfinished.
  for (int i = 0; i < 6; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QCoreApplication::processEvents();
  const QImage picture(saveScreenshot(app.mainWindow(), "main-window-with-content"));
  ASSERT_FALSE(picture.isNull());
  EXPECT_TRUE(content->isVisible());
  // window() gives the top-level ancestor, so this fails if the content floats in a window of its
  // own.
  EXPECT_EQ(content->window(), &app.mainWindow());
}

}  // namespace
}  // namespace quillory
