/*
 * Runs the whole application object against a fake session, a manual clock and a fake updater, and
 * checks menus, windows, sheets, start-up and quitting. The fixture's onCall handler writes stored
 * flags back into the state, so a menu command travels from action to operation to state and back
 * to the menu. Work queued on the scheduler waits for runPending or advance, which lets a test
 * look at the moment before it happens. The last two tests cover the window registry and the quit
 * signals on their own.
 */
#include "ui/application/ventrell_app.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <csignal>

#include "runtime/manual_scheduler.h"
#include "tests/ui/ui_test_support.h"
#include "ui/application/app_termination.h"
#include "ui/application/quit_signals.h"
#include "ui/application/window_registry.h"
#include "ui/main_window/main_window.h"
#include "ui/menus/tavro_commands.h"

namespace quillory {
namespace {

const std::string usableKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uiApplication();
    // What the real model does with the stored flags the windows set.
    operations.onCall = [this](const std::string& call) {
      if (call == "setMiniWindowStored true") state.setMiniWindow(true);
      if (call == "setMiniWindowStored false") state.setMiniWindow(false);
      if (call == "setKeepMiniOnTopStored true") state.setKeepMiniOnTop(true);
      if (call == "setKeepMiniOnTopStored false") state.setKeepMiniOnTop(false);
      // Capturing ends as soon as stop is called, even in tests that hold back the completion of
      // that stop.
      if (call == "stop") state.setIsCapturing(false);
    };
  }
  void TearDown() override { app.reset(); }

  // Builds the app with outside effects replaced by records: addresses to open go into opened, and
  // a request to end the process raises terminations. The app owns the updater, and the raw
  // pointer kept here is good for as long as that app lives. A second call replaces the app.
  VentrellApp& makeApp(BuildInfo build = {}) {
    build.supportPageURL = "https://quillory.app/support";
    app = std::make_unique<VentrellApp>(VentrellApp::Services{
        {state, operations, defaults, scheduler, scheduler}, build,
        [this](const BuildInfo&) {
          auto made = std::make_unique<FakeUpdater>();
          updater = made.get();
          return made;
        },
        [] { return false; }, [this](const QUrl& url) { opened.push_back(url); },
        [this] { ++terminations; }});
    // The registry opens no window that lacks content, so simple labels stand in for the report
    // form and the setup guide.
    app->windows().setContent(VentrellApp::bugReportID, [] { return new QLabel("report form"); });
    app->windows().setContent(VentrellApp::setupID, [] { return new QLabel("setup guide"); });
    return *app;
  }

  QStringList menuTitles(const QString& menu) {
    QStringList titles;
    for (QAction* action : app->commands().menu(menu)->actions()) {
      titles << (action->isSeparator() ? "---" : action->text());
    }
    return titles;
  }

  // The assertion returns from this helper alone. After a missing title the calling test goes on
  // with its next line, with the failure recorded.
  void trigger(const QString& title) {
    QAction* action = app->commands().action(title);
    ASSERT_NE(action, nullptr) << title.toStdString();
    action->trigger();
  }

  SessionState state;
  quillory::testing::FakeSessionOperations operations;
  MemoryKeyValueStore defaults;
  ManualScheduler scheduler;
  FakeUpdater* updater = nullptr;
  std::vector<QUrl> opened;
  int terminations = 0;
  // Last, so that it goes before the state, operations and scheduler it refers to. TearDown resets
  // it earlier still.
  std::unique_ptr<VentrellApp> app;
};

TEST_F(AppTest, MenusInTheirOrder) {
  makeApp();
  QStringList menus;
  for (QAction* action : app->mainWindow().menuBar()->actions()) menus << action->text();
  EXPECT_EQ(menus, QStringList({"File", "Edit", "Tavro", "View", "Help"}));
  EXPECT_EQ(menuTitles("File"), QStringList({"Quit"}));
  EXPECT_EQ(menuTitles("Edit"),
            QStringList({"Undo", "Redo", "---", "Cut", "Copy", "Paste", "Select All", "---",
                         QString::fromUtf8("Custom Words\u2026"), QString::fromUtf8("Settings\u2026")}));
  EXPECT_EQ(menuTitles("View"),
            QStringList({"Bigger Text", "Smaller Text", "Actual Size", "---", "Auto-scroll",
                         "Reset colors", "---", "Mini Window", "Keep on Top"}));
  EXPECT_EQ(menuTitles("Help"),
            QStringList({QString::fromUtf8("Setup Guide\u2026"), QString::fromUtf8("Report a Bug\u2026"),
                         QString::fromUtf8("Contact Support\u2026"),
                         QString::fromUtf8("Check for Updates\u2026"), "---", "About Quillory"}));
  EXPECT_EQ(app->commands().action("Quit")->shortcut(), QKeySequence("Ctrl+Q"));
  EXPECT_EQ(app->commands().action(QString::fromUtf8("Custom Words\u2026"))->shortcut(),
            QKeySequence("Ctrl+Shift+K"));
  EXPECT_EQ(app->commands().action("Mini Window")->shortcut(), QKeySequence("Ctrl+Shift+M"));
}

TEST_F(AppTest, TavroMenuFollowsTheProfiles) {
  makeApp();
  EXPECT_EQ(menuTitles("Tavro"),
            QStringList({"Auto", "No tavros yet", "---", QString::fromUtf8("Edit Tavros\u2026")}));
  // With no profiles, a disabled line fills the place between Auto and the separator; the first
  // profiles replace it.
  EXPECT_FALSE(app->commands().menu("Tavro")->actions()[1]->isEnabled());

  const Uuid id = *Uuid::fromText("00000000-0000-0000-0000-00000000000A");
  state.setProfiles({TavroProfile{id, "Mira", "#FF0000", {}, TavroPronoun::she},
                     TavroProfile{Uuid::random(), "Bo", "#00FF00", {}, TavroPronoun::he}});
  EXPECT_EQ(menuTitles("Tavro"),
            QStringList({"Auto", "Mira", "Bo", "---", QString::fromUtf8("Edit Tavros\u2026")}));
  trigger("Mira");
  EXPECT_EQ(operations.last(), "chooseTavro 00000000-0000-0000-0000-00000000000A");
  trigger("Auto");
  EXPECT_EQ(operations.last(), "chooseTavro auto");
  // Choosing a profile calls an operation, while this item just sets the flag that presents the
  // sheet.
  trigger(QString::fromUtf8("Edit Tavros\u2026"));
  EXPECT_TRUE(state.tavrosPresented());
}

// Polishing and sizing come first because the menus are drawn without being opened; the picture
// should have the final style and size.
QImage rendered(QMenu& menu) {
  menu.ensurePolished();
  menu.adjustSize();
  return menu.grab().toImage();
}

// A profile's name is its item's title character for character: an "&" in it marks no
// keyboard mnemonic.
TEST_F(AppTest, AProfileNameWithAnAmpersandIsShownAsItIs) {
  makeApp();
  const Uuid id = *Uuid::fromText("00000000-0000-0000-0000-00000000000B");
  state.setProfiles({TavroProfile{id, "Rock&Roll", "#FF0000", {}, TavroPronoun::she}});
  QMenu* tavro = app->commands().menu("Tavro");
  ASSERT_NE(tavro, nullptr);

  // The same menu written out by hand, with the ampersand escaped as Qt wants it shown.
  QMenu expected;
  expected.addAction("Auto");
  expected.addAction("Rock&&Roll");
  expected.addSeparator();
  expected.addAction(QString::fromUtf8("Edit Tavros\u2026"));
  // The pictures must match pixel for pixel, so the handwritten menu needs the same items in the
  // same order. A single "&" left unescaped would be taken by Qt as a mnemonic mark and not drawn.
  const QImage shown = rendered(*tavro);
  const QImage wanted = rendered(expected);
  saveScreenshot(*tavro, "tavro-menu-ampersand");
  EXPECT_EQ(shown, wanted) << "the item is not drawn as \"Rock&Roll\"";
  // The action is still found under the plain name, so the escaping for display must not leak into
  // the title used for lookup.
  trigger("Rock&Roll");
  EXPECT_EQ(operations.last(), "chooseTavro 00000000-0000-0000-0000-00000000000B");
}

TEST_F(AppTest, TextSizeCommands) {
  makeApp();
  struct Case {
    double current;
    const char* title;
    const char* call;
  };
  // Steps are one point, held between 11 and 28: 27 goes to 28, and 28 stays there though the
  // operation is still called. Actual Size gives 13 from wherever it starts. The fixture does not
  // write the size back, so each case sets its own start.
  const std::vector<Case> cases = {{27, "Bigger Text", "setTranscriptFontSize 28"},
                                   {28, "Bigger Text", "setTranscriptFontSize 28"},
                                   {12, "Smaller Text", "setTranscriptFontSize 11"},
                                   {11, "Smaller Text", "setTranscriptFontSize 11"},
                                   {20, "Actual Size", "setTranscriptFontSize 13"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " at " + std::to_string(c.current));
    state.setTranscriptFontSize(c.current);
    trigger(c.title);
    EXPECT_EQ(operations.last(), c.call);
  }
}

TEST_F(AppTest, ModeItemsFollowTheState) {
  makeApp();
  QAction* mode = app->commands().action("Mini Window");
  QAction* keepOnTop = app->commands().action("Keep on Top");
  EXPECT_FALSE(keepOnTop->isEnabled());
  // The operation is recorded, the fixture sets the flag in the state, and that change renames the
  // item and enables Keep on Top.
  trigger("Mini Window");
  EXPECT_EQ(operations.last(), "setMiniWindowStored true");
  EXPECT_EQ(mode->text(), "Full Window");
  EXPECT_TRUE(keepOnTop->isEnabled());
  keepOnTop->trigger();
  EXPECT_EQ(operations.last(), "setKeepMiniOnTopStored true");
  EXPECT_TRUE(keepOnTop->isChecked());

  state.setMiniWindow(false);  // the window's own control changed it
  EXPECT_EQ(mode->text(), "Mini Window");
  EXPECT_FALSE(keepOnTop->isEnabled());
  EXPECT_TRUE(keepOnTop->isChecked());  // keeps its stored value in Full

  QAction* autoScroll = app->commands().action("Auto-scroll");
  EXPECT_TRUE(autoScroll->isChecked());
  autoScroll->trigger();
  EXPECT_EQ(operations.last(), "setAutoScrollTranscriptStored false");
  EXPECT_NE(autoScroll->toolTip().indexOf("new captions scroll into view"), -1);
}

TEST_F(AppTest, HelpCommands) {
  makeApp();
  // Opening the guide from the menu must clear this flag, which records that the guide was closed
  // during this launch.
  state.setSetupClosedThisLaunch(true);
  trigger(QString::fromUtf8("Setup Guide\u2026"));
  EXPECT_FALSE(state.setupClosedThisLaunch());
  EXPECT_TRUE(state.setupGuidePresented());
  EXPECT_TRUE(app->windows().isShown(VentrellApp::setupID));
  EXPECT_TRUE(app->termination().setupGuideWindowOpen());

  trigger(QString::fromUtf8("Report a Bug\u2026"));
  QWidget* report = app->windows().window(VentrellApp::bugReportID);
  ASSERT_NE(report, nullptr);
  EXPECT_TRUE(report->isVisible());
  EXPECT_EQ(report->windowTitle(), "Report a Bug");
  trigger(QString::fromUtf8("Report a Bug\u2026"));
  EXPECT_EQ(app->windows().window(VentrellApp::bugReportID), report);  // created once
  // The second report reuses the window but still counts as a new generation and again cancels a
  // pending close.
  EXPECT_EQ(state.bugReportGeneration(), 2);
  EXPECT_EQ(operations.count("cancelBugReportClose"), 2);

  // The remaining commands run with a session capturing, to show that they stay available during
  // one.
  state.setIsCapturing(true);
  trigger(QString::fromUtf8("Contact Support\u2026"));
  EXPECT_EQ(opened, std::vector<QUrl>{QUrl("https://quillory.app/support")});
  trigger("About Quillory");
  EXPECT_TRUE(state.aboutPresented());
  trigger(QString::fromUtf8("Custom Words\u2026"));
  EXPECT_TRUE(state.customWordsPresented());
}

TEST_F(AppTest, WithoutAUsableKeyThereIsNoUpdaterAndTheItemStaysDisabled) {
  for (const std::string& key : {std::string("UNSET"), std::string(""), usableKey}) {
    SCOPED_TRACE(key);
    BuildInfo build;
    build.updateSigningKey = key;  // no feed: no updater even with a usable key
    // Cleared each time round, since it would otherwise keep the value from an earlier app.
    updater = nullptr;
    makeApp(build);
    EXPECT_EQ(app->updater(), nullptr);
    EXPECT_FALSE(app->commands().action(QString::fromUtf8("Check for Updates\u2026"))->isEnabled());
  }
}

TEST_F(AppTest, CheckForUpdatesFollowsTheUpdater) {
  BuildInfo build;
  // Spaces before the key and a line break after it must not make it unusable. Together with the
  // feed address this gives the app an updater.
  build.updateSigningKey = "  " + usableKey + "\n";
  build.updateFeed = "https://quillory.app/feed.json";
  makeApp(build);
  ASSERT_NE(updater, nullptr);
  app->show();
  EXPECT_EQ(updater->starts, 1);
  QAction* check = app->commands().action(QString::fromUtf8("Check for Updates\u2026"));
  EXPECT_TRUE(check->isEnabled());
  updater->report(false);
  // The updater's report reaches the menu through the scheduler, so the item changes after this
  // call and not inside report.
  scheduler.runPending();
  EXPECT_FALSE(check->isEnabled());
  // Qt ignores trigger on a disabled action, so the count of checks stays at 0.
  check->trigger();
  EXPECT_EQ(updater->checks, 0);
  updater->report(true);
  scheduler.runPending();
  EXPECT_TRUE(check->isEnabled());
  check->trigger();
  EXPECT_EQ(updater->checks, 1);
}

TEST_F(AppTest, FirstShowRunsTheStartUpHooksAndOpensTheSetupGuide) {
  makeApp();
  app->show();
  // Guards the iterator range below. The first three calls are compared alone, since the order at
  // start-up matters and later calls may follow.
  ASSERT_GE(operations.calls.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(operations.calls.begin(), operations.calls.begin() + 3),
            (std::vector<std::string>{"refreshApps", "refreshPermissions",
                                      "requestInputMonitoringOnFirstLaunch"}));
  EXPECT_TRUE(state.setupGuidePresented());
  EXPECT_TRUE(app->windows().isShown(VentrellApp::setupID));
  EXPECT_TRUE(app->termination().setupGuideWindowOpen());
  app->windows().close(VentrellApp::setupID);
  EXPECT_FALSE(app->termination().setupGuideWindowOpen());

  // Changing the selection is enough to have it saved; no separate command is needed.
  state.setSelectedBundleID(std::string("org.example.tavro"));
  EXPECT_EQ(operations.last(), "saveAppSelection");
}

TEST_F(AppTest, AFinishedGuideDoesNotOpenAgain) {
  operations.setupGuideFinished = true;
  makeApp();
  app->show();
  EXPECT_FALSE(state.setupGuidePresented());
  EXPECT_FALSE(app->windows().isShown(VentrellApp::setupID));
}

TEST_F(AppTest, ClosingTheMainWindowStopsTheSessionThenQuits) {
  operations.setupGuideFinished = true;
  // Keeps the stop unfinished until completeHeld, which makes the wait between the request to quit
  // and the end of the process visible.
  operations.holdCompletions = true;
  makeApp();
  app->show();
  state.setIsCapturing(true);
  app->mainWindow().close();
  scheduler.runPending();
  EXPECT_EQ(operations.count("stop"), 1);
  EXPECT_EQ(terminations, 0);
  EXPECT_FALSE(app->mainWindow().isVisible());
  // Capturing is already off by now, so the quit cannot rely on that flag; it has to remember that
  // a stop is still running. One completion then ends the app once, not twice.
  trigger("Quit");  // a second request waits for the same stop
  scheduler.runPending();
  EXPECT_EQ(operations.count("stop"), 1);
  operations.completeHeld();
  EXPECT_EQ(terminations, 1);
  EXPECT_EQ(operations.count("finishOpenTranscript"), 1);
}

TEST_F(AppTest, ASignalQuitsThroughTheSamePath) {
  operations.setupGuideFinished = true;
  operations.holdCompletions = true;
  makeApp();
  app->show();
  state.setIsCapturing(true);
  std::raise(SIGTERM);
  // The signal arrives by way of the event loop, so the loop has to turn until the request is
  // seen. Only then is there scheduler work to run.
  ASSERT_TRUE(runUntil([&] { return app->termination().quitRequested(); }));
  scheduler.runPending();
  EXPECT_EQ(operations.count("stop"), 1);
  EXPECT_EQ(terminations, 0);
  // Moves the manual clock to the limit without any real waiting. A stop that hangs may delay the
  // quit by this long but not block it, and the open transcript is still finished.
  scheduler.advance(AppTermination::stopTimeoutSeconds);  // the stop never finishes
  EXPECT_EQ(terminations, 1);
  EXPECT_EQ(operations.count("finishOpenTranscript"), 1);
}

TEST_F(AppTest, ShortcutsWorkWhileMiniHidesTheMenuBar) {
  operations.setupGuideFinished = true;
  // Set before the app is built, so the window starts in Mini with its menu bar hidden.
  state.setMiniWindow(true);
  makeApp();
  app->show();
  scheduler.runPending();
  MainWindow& window = app->mainWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_FALSE(window.menuBar()->isVisible());
  window.activateWindow();
  // Qt delivers shortcuts to the active window, so the key press has to wait for activation.
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(operations.count("setMiniWindowStored false"), 1);
  scheduler.runPending();
  EXPECT_TRUE(window.menuBar()->isVisible());
}

TEST_F(AppTest, SheetsAreShownWhileTheirFlagIsSet) {
  operations.setupGuideFinished = true;
  makeApp();
  MainWindow& window = app->mainWindow();
  int made = 0;
  // Ties a flag in the state to a dialog: the getter and setter reach the flag, the factory builds
  // the dialog, and the signal also serves as the key for looking up the sheet.
  window.attachSheet(&SessionState::aboutPresented, &SessionState::setAboutPresented,
                     &SessionState::aboutPresentedChanged, [&](QWidget* parent) {
                       ++made;
                       return new QDialog(parent);
                     });
  app->show();
  state.setAboutPresented(true);
  QDialog* sheet = window.sheet(&SessionState::aboutPresentedChanged);
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  EXPECT_EQ(sheet->parentWidget(), &window);
  sheet->reject();  // Escape, Cancel or the close button
  EXPECT_FALSE(state.aboutPresented());

  state.setAboutPresented(true);
  EXPECT_EQ(made, 2);  // a fresh sheet each time
  sheet = window.sheet(&SessionState::aboutPresentedChanged);
  ASSERT_NE(sheet, nullptr);
  QPointer<QDialog> watched = sheet;
  state.setAboutPresented(false);
  EXPECT_EQ(window.sheet(&SessionState::aboutPresentedChanged), nullptr);
  // The sheet is dropped from the window at once but deleted later. No event loop runs here, so
  // the deferred delete has to be delivered by hand before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watched.isNull());
}

TEST(WindowRegistry, OpensOnceRaisesAndFitsTheScreen) {
  uiApplication();
  WindowRegistry windows;
  int made = 0;
  windows.define("tall", {"Tall", QSize(560, 5000), [&] {
                            ++made;
                            return new QLabel("content");
                          }});
  windows.define("empty", {"Empty", QSize(100, 100), nullptr});
  EXPECT_EQ(windows.open("unknown"), nullptr);
  // A window defined without a factory is treated like an unknown one: null and no window.
  EXPECT_EQ(windows.open("empty"), nullptr);
  QWidget* first = windows.open("tall");
  ASSERT_NE(first, nullptr);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(first->height(), area.height());
  EXPECT_EQ(first->width(), 560);
  // Closing hides the window and keeps it. The next open returns the same widget, and the factory
  // has run once.
  first->close();
  EXPECT_FALSE(windows.isShown("tall"));
  EXPECT_EQ(windows.open("tall"), first);
  EXPECT_TRUE(windows.isShown("tall"));
  EXPECT_EQ(made, 1);
}

TEST(QuitSignals, EachSignalReachesTheMainThread) {
  uiApplication();
  for (int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(number);
    int calls = 0;
    // The watcher has to exist before the signal is raised, as the default action of these signals
    // ends the process. It is renewed for each signal, and calls is declared first so that it
    // outlives it.
    QuitSignals watch([&] { ++calls; });
    std::raise(number);
    EXPECT_TRUE(runUntil([&] { return calls == 1; }));
  }
}

}  // namespace
}  // namespace quillory
