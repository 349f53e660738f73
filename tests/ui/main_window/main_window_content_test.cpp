// The application object puts the content into its main window and wires it to the shell.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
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

TEST(MainWindowContent, TheMainWindowHoldsTheContentWiredToItsWindowsAndHover) {
  uiApplication();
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
  app.windows().setContent(VentrellApp::bugReportID, [] { return new QLabel("report form"); });
  auto* content = qobject_cast<MainContentView*>(app.mainWindow().content());
  ASSERT_NE(content, nullptr);

  content->findChild<QPushButton*>("reportBug")->click();
  EXPECT_TRUE(app.windows().isShown(VentrellApp::bugReportID));
  EXPECT_EQ(state.bugReportGeneration(), 1);

  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(&app.mainWindow(), &enter);
  EXPECT_TRUE(content->miniHover());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&app.mainWindow(), &leave);
  EXPECT_FALSE(content->miniHover());
}

}  // namespace
}  // namespace quillory
