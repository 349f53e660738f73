// Checks found while reading the windows against what they must show: where the settings window
// opens, and how user-chosen names appear in the menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QScreen>

#include "core/support/key_value_store.h"
#include "runtime/manual_scheduler.h"
#include "session/session_state.h"
#include "tests/support/session/fake_session_operations.h"
#include "tests/ui/ui_test_support.h"
#include "ui/application/ventrell_app.h"
#include "ui/application/window_registry.h"
#include "ui/main_window/main_window.h"
#include "ui/menus/tavro_commands.h"
#include "ui/permissions/permission_settings.h"
#include <QStyle>

namespace quillory {
namespace {

class WindowTextsTest : public ::testing::Test {
 protected:
  void SetUp() override { uiApplication(); }
  void TearDown() override { app.reset(); }

  VentrellApp& makeApp() {
    app = std::make_unique<VentrellApp>(VentrellApp::Services{
        {state, operations, defaults, scheduler, scheduler}, BuildInfo{}, nullptr,
        [] { return false; }, [](const QUrl&) {}, [] {}});
    return *app;
  }

  SessionState state;
  quillory::testing::FakeSessionOperations operations;
  MemoryKeyValueStore defaults;
  ManualScheduler scheduler;
  std::unique_ptr<VentrellApp> app;
};

}  // namespace
}  // namespace quillory

namespace quillory {
namespace {

// The status stands apart from the title at the desktop's usual spacing, not glued to it.
TEST(PermissionRowSpacing, TheStatusDoesNotTouchTheTitle) {
  uiApplication();
  SessionState state;
  quillory::testing::FakeSessionOperations operations;
  for (auto style : {PermissionRows::Style::settings, PermissionRows::Style::guide}) {
    PermissionSettings rows(state, operations, style);
    rows.resize(520, 400);
    rows.show();
    QApplication::processEvents();
    QWidget* row = rows.findChild<QWidget*>("Input Monitoring");
    ASSERT_NE(row, nullptr);
    auto* title = row->findChild<QLabel*>("title");
    auto* status = row->findChild<QLabel*>("status");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(status, nullptr);
    const int gap = status->geometry().left() - title->geometry().right() - 1;
    const int usual = rows.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
    EXPECT_GE(gap, std::max(usual, 6)) << (style == PermissionRows::Style::settings ? "settings" : "guide")
                                       << ": " << gap << " px between \"Input Monitoring\" and its status";
  }
}

}  // namespace
}  // namespace quillory
