/*
 * Runs a whole VentrellApp on a fake session model and checks the setup guide, the settings window
 * and the main window's sheets. Tests act through buttons, keys, menu commands or state flags,
 * then read the session state, the recorded calls and the window registry. What a test needs at
 * launch, such as a finished guide or a running session, it sets before makeApp().show(), because
 * showing the app is what opens the guide.
 */
#include "ui/windows/secondary_windows.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdlib>

#include "core/support/key_value_store.h"
#include "runtime/manual_scheduler.h"
#include "session/session_state.h"
#include "tests/support/session/fake_session_operations.h"
#include "tests/ui/ui_test_support.h"
#include "tests/ui/windows/window_test_support.h"
#include "ui/about/about_sheet.h"
#include "ui/application/app_termination.h"
#include "ui/application/ventrell_app.h"
#include "ui/application/window_registry.h"
#include "ui/custom_words/custom_words_sheet.h"
#include "ui/main_window/main_window.h"
#include "ui/menus/tavro_commands.h"
#include "ui/settings/app_settings_view.h"
#include "ui/setup_guide/setup_guide_sheet.h"
#include "ui/tavros/tavros_sheet.h"

namespace quillory {
namespace {

// The application object with the windows and sheets of this change, on a fake session model.
class SecondaryWindowsTest : public ::testing::Test {
 protected:
  // The app's widgets need a QApplication, so it exists before makeApp() runs.
  void SetUp() override { uiApplication(); }
  // The app goes first, while the state, operations and scheduler it was built on still exist.
  void TearDown() override { app.reset(); }

  // Links the app opens are collected in `opened` instead of reaching a browser. Both scheduler
  // places get the same ManualScheduler, so work queued there waits until a test runs it. The link
  // callback captures the fixture, which therefore has to outlive the app.
  VentrellApp& makeApp() {
    BuildInfo build;
    build.version = "2.0";
    build.privacyPolicyURL = "https://quillory.app/privacy";
    app = std::make_unique<VentrellApp>(VentrellApp::Services{
        {state, operations, defaults, scheduler, scheduler}, build, nullptr, [] { return false; },
        [this](const QUrl& url) { opened.push_back(url); }, [] {}});
    return *app;
  }
  QWidget* guideWindow() { return app->windows().window(VentrellApp::setupID); }
  // Searched anew on each call, so it also finds the guide after the window was closed and opened
  // again. Null when there is no window or no guide in it.
  SetupGuideSheet* guide() {
    QWidget* window = guideWindow();
    return window ? window->findChild<SetupGuideSheet*>() : nullptr;
  }
  // The title must match exactly, including the single ellipsis character. A missing action fails
  // the test, but ASSERT_NE leaves only this helper, so the test body goes on.
  void trigger(const QString& title) {
    QAction* action = app->commands().action(title);
    ASSERT_NE(action, nullptr) << title.toStdString();
    action->trigger();
  }

  SessionState state;
  quillory::testing::FakeSessionOperations operations;
  MemoryKeyValueStore defaults;
  ManualScheduler scheduler;
  std::vector<QUrl> opened;
  std::unique_ptr<VentrellApp> app;
};

TEST_F(SecondaryWindowsTest, TheFirstLaunchShowsTheGuideAndDoneFinishesIt) {
  makeApp().show();
  ASSERT_TRUE(app->windows().isShown(VentrellApp::setupID));
  ASSERT_NE(guide(), nullptr);
  EXPECT_EQ(guideWindow()->windowTitle(), "Set up captions");
  EXPECT_TRUE(app->termination().setupGuideWindowOpen());

  // Drops the calls made while launching, so the list compared below holds only what Done caused.
  operations.calls.clear();
  QPushButton* done = quillory::testing::button(*guide(), "Done");
  ASSERT_NE(done, nullptr);
  done->click();
  // The recording stops first, wherever it was started; then the guide counts as finished.
  EXPECT_EQ(operations.calls,
            (std::vector<std::string>{"stopKeyRecording", "markSetupGuideFinished"}));
  EXPECT_TRUE(operations.didFinishSetupGuide());
  EXPECT_FALSE(state.setupGuidePresented());
  EXPECT_TRUE(state.setupClosedThisLaunch());
  EXPECT_FALSE(app->windows().isShown(VentrellApp::setupID));
  EXPECT_FALSE(app->termination().setupGuideWindowOpen());

  // The Help menu opens it again; Done leaves it finished.
  trigger(QString::fromUtf8("Setup Guide\u2026"));
  EXPECT_TRUE(app->windows().isShown(VentrellApp::setupID));
  quillory::testing::button(*guide(), "Done")->click();
  EXPECT_TRUE(operations.didFinishSetupGuide());
  // One call from each Done, as the list was cleared before the first click.
  EXPECT_EQ(operations.count("markSetupGuideFinished"), 2);
}

// Closing the window ends the presentation and notes it for this launch, but it must not record
// the guide as finished; only that record separates it from Done in the checks here.
TEST_F(SecondaryWindowsTest, TheCloseButtonLeavesTheGuideUnfinishedForThisRunOnly) {
  makeApp().show();
  ASSERT_TRUE(app->windows().isShown(VentrellApp::setupID));
  guideWindow()->close();
  EXPECT_FALSE(state.setupGuidePresented());
  EXPECT_TRUE(state.setupClosedThisLaunch());
  EXPECT_FALSE(operations.didFinishSetupGuide());
  EXPECT_EQ(operations.count("markSetupGuideFinished"), 0);
  EXPECT_FALSE(app->termination().setupGuideWindowOpen());
}

TEST_F(SecondaryWindowsTest, MinimizingTheGuideIsNotClosingIt) {
  makeApp().show();
  ASSERT_TRUE(app->windows().isShown(VentrellApp::setupID));
  QHideEvent hidden;  // what a window manager's minimize delivers
  // The event is sent without hiding the widget, so the window's handlers see a hide that is no
  // close. Treating it as one would clear setupGuidePresented.
  QCoreApplication::sendEvent(guideWindow(), &hidden);
  EXPECT_TRUE(state.setupGuidePresented());
  EXPECT_FALSE(state.setupClosedThisLaunch());
}

TEST_F(SecondaryWindowsTest, ReturnInTheGuidePressesDone) {
  makeApp().show();
  ASSERT_NE(guide(), nullptr);
  auto* name = guide()->findChild<QLineEdit*>("userName");
  ASSERT_NE(name, nullptr);
  QTest::keyClicks(name, "Ada");
  // The key goes to the text field, not to the button, so it has to travel on from there to Done.
  // The name typed just before must have reached the state by then.
  QTest::keyClick(name, Qt::Key_Return);
  EXPECT_EQ(state.userName(), "Ada");
  EXPECT_TRUE(operations.didFinishSetupGuide());
  EXPECT_FALSE(app->windows().isShown(VentrellApp::setupID));
}

TEST_F(SecondaryWindowsTest, WhileASessionRunsOnlyTheGuidesAppPickerIsDisabled) {
  // Set before the launch, so the guide is built with the session already running.
  state.setApps({{"org.alpha", "Alpha"}});
  state.setIsCapturing(true);
  makeApp().show();
  ASSERT_NE(guide(), nullptr);
  auto* picker = guide()->findChild<QComboBox*>("tavroAppPicker");
  ASSERT_NE(picker, nullptr);
  EXPECT_FALSE(picker->isEnabled());
  // One app was set, so the picker holds one entry besides it.
  EXPECT_EQ(picker->count(), 2);
  auto* tavro = guide()->findChild<QLineEdit*>("tavroName");
  ASSERT_NE(tavro, nullptr);
  EXPECT_TRUE(tavro->isEnabled());
  EXPECT_EQ(tavro->placeholderText(), "Tavro name");
  QTest::keyClicks(tavro, "Mira");
  EXPECT_EQ(state.tavroName(), "Mira");
  // Cleared so that last() cannot return a call made before the click.
  operations.calls.clear();
  guide()->findChild<QWidget*>("Microphone")->findChild<QPushButton*>("request")->click();
  EXPECT_EQ(operations.last(), "requestMicrophone");
  // The guide stays open here: the picker it already has must follow the change of state.
  state.setIsCapturing(false);
  EXPECT_TRUE(picker->isEnabled());
}

TEST_F(SecondaryWindowsTest, TheSettingsCommandOpensTheSettingsWindowOnce) {
  // With the guide already finished, this does not count as a first launch.
  operations.setupGuideFinished = true;
  makeApp().show();
  trigger(QString::fromUtf8("Settings\u2026"));
  QWidget* window = app->windows().window(VentrellApp::settingsID);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  auto* content = window->findChild<AppSettingsView*>();
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->sections().size(), 5u);
  // The window must be at least as large as its content, or part of the form would be cut off.
  EXPECT_GE(window->width(), content->width());
  EXPECT_GE(window->height(), content->height());
  window->close();
  trigger(QString::fromUtf8("Settings\u2026"));
  // The same pointer after closing shows that the command brings back the first window instead of
  // building another.
  EXPECT_EQ(app->windows().window(VentrellApp::settingsID), window);
}

// The settings scene has no size of its own: the window takes its content's size and still
// opens on the screen, centred up to the frame, which is placed before its size is known.
TEST_F(SecondaryWindowsTest, TheSettingsWindowOpensCentredInsideTheScreen) {
  operations.setupGuideFinished = true;
  makeApp().show();
  QWidget* window = app->windows().open(VentrellApp::settingsID);
  ASSERT_NE(window, nullptr);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect frame = window->frameGeometry();
  EXPECT_TRUE(area.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " "
                                    << frame.width() << "x" << frame.height() << " on "
                                    << area.width() << "x" << area.height();
  // The allowance is the whole width or height that the frame adds. With a title bar of 30 pixels
  // and a bottom border of 2, centring the content puts the frame's centre 14 pixels too high,
  // within the 32 allowed. Without a frame the centres must match exactly.
  EXPECT_LE(std::abs(frame.center().x() - area.center().x()), frame.width() - window->width());
  EXPECT_LE(std::abs(frame.center().y() - area.center().y()), frame.height() - window->height());
}

// Follows each flag in both directions: setting it brings up the sheet, and leaving the sheet
// clears it. sheet() is asked by the flag's change signal, and the cast gives null for no sheet as
// well as for one of another type.
TEST_F(SecondaryWindowsTest, EachSheetIsShownOnTheMainWindowWhileItsFlagIsSet) {
  operations.setupGuideFinished = true;
  makeApp().show();
  MainWindow& window = app->mainWindow();

  trigger(QString::fromUtf8("Custom Words\u2026"));
  auto* words = qobject_cast<CustomWordsSheet*>(window.sheet(&SessionState::customWordsPresentedChanged));
  ASSERT_NE(words, nullptr);
  // Window-modal blocks the window the sheet belongs to, not the whole application.
  EXPECT_EQ(words->windowModality(), Qt::WindowModal);
  quillory::testing::button(*words, "Done")->click();
  EXPECT_FALSE(state.customWordsPresented());

  trigger("About Quillory");
  auto* about = qobject_cast<AboutSheet*>(window.sheet(&SessionState::aboutPresentedChanged));
  ASSERT_NE(about, nullptr);
  quillory::testing::button(*about, "Privacy policy")->click();
  // The address comes from the BuildInfo in makeApp() and arrives through its link callback.
  EXPECT_EQ(opened, std::vector<QUrl>{QUrl("https://quillory.app/privacy")});
  quillory::testing::button(*about, "Done")->click();
  EXPECT_FALSE(state.aboutPresented());

  // No command is used this time: the flag alone has to bring up the sheet.
  state.setTavrosPresented(true);
  auto* tavros = qobject_cast<TavrosSheet*>(window.sheet(&SessionState::tavrosPresentedChanged));
  ASSERT_NE(tavros, nullptr);
  tavros->reject();  // Escape or the close button
  // Leaving without Done must clear the flag too, or the state would still call the sheet
  // presented after it has gone.
  EXPECT_FALSE(state.tavrosPresented());
}

}  // namespace
}  // namespace quillory
