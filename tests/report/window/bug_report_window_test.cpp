/*
 * Drives the bug report form through its real widgets, opened from the app's menu action, and
 * checks what it shows, sends and saves. The fixture ties the app to a fake session whose calls
 * change a shared SessionState, and to a manual scheduler that carries the delayed close. Each
 * test installs an uploader before it opens the window: HeldUploader, which a test completes by
 * hand, or the HTTPS uploader against a loopback server. A successful send leads to a close ten
 * virtual seconds later, which reopening cancels; a failed one leads to a saved zip.
 */
#include "report/window/bug_report_window.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/support/key_value_store.h"
#include "report/https_report_uploader.h"
#include "report/input_device_source.h"
#include "report/report_archive.h"
#include "report/window/bug_report_scene.h"
#include "runtime/manual_scheduler.h"
#include "session/bug_report_closer.h"
#include "session/session_state.h"
#include "tests/report/image_fixtures.h"
#include "tests/report/loopback_server.h"
#include "tests/report/qt_test_app.h"
#include "tests/report/scripted_save_dialog.h"
#include "tests/support/session/fake_session_operations.h"
#include "tests/support/temp_dir.h"
#include "ui/application/ventrell_app.h"
#include "ui/application/window_registry.h"
#include "ui/menus/tavro_commands.h"
#include "ui/updates/updater.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

constexpr const char* support = "help@example.org";
// This is 38 bytes with the newline. The size label and the diagnostics.log entry in the zip are
// both checked against this one string.
const std::string logText = "[2025-06-15 10:00:00] capture started\n";

// Stands in for the system's default input. The name is a plain field so that a test can change it
// before the window opens, which is when the window gathers the machine details.
class NamedInputDevice final : public InputDeviceSource {
 public:
  std::optional<std::string> defaultInputDeviceName() override { return name; }
  std::string name = "Test Microphone";
};

// Keeps every upload until the test ends it, as a slow network would.
class HeldUploader final : public ReportUploader {
 public:
  // Records the request and returns without calling done, so the window stays in its sending
  // state. Both vectors grow together: completions[i] ends the upload described by requests[i],
  // with whatever outcome the test passes.
  void send(UploadRequest request, Completion done) override {
    requests.push_back(std::move(request));
    completions.push_back(std::move(done));
  }
  std::vector<UploadRequest> requests;
  std::vector<Completion> completions;
};

// Built on first use and then shared for the rest of the process, so the loopback server and the
// uploader's options are given the same certificate.
const testing::TestCertificate& trustedCertificate() {
  static const testing::TestCertificate certificate = testing::makeLoopbackCertificate();
  return certificate;
}

// A fatal GoogleTest assertion returns from the function it stands in. An image that can't be
// written therefore marks the test as failed, but the calling test runs on.
void saveScreenshot(QWidget& widget, const QString& name) {
  const QString folder = QStringLiteral(QUILLORY_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  // Laid out as it would be on screen: what was just attached has its place.
  QCoreApplication::processEvents();
  // The second pass picks up events that handling the first batch may have posted, such as another
  // layout request.
  QCoreApplication::processEvents();
  ASSERT_TRUE(widget.grab().save(folder + "/" + name + ".png"));
}

// The window as the app opens it: through the menu's "Report a Bug…", on a fake session model
// whose close of the window runs on virtual time.
class BugReportWindowTest : public ::testing::Test {
 protected:
  // The order matters: the Qt application must exist before any widget, and the log file, its path
  // in the state and the onCall hook must be ready before a test opens the window, because opening
  // reads the log's size and refreshes the permissions.
  void SetUp() override {
    testing::ensureQtApplication();
    fs::create_directories(home / "Desktop");
    writeFile(logFile, logText);
    state.setDiagnosticLogPath(logFile.string());
    // Gives three session calls an effect. refreshPermissions copies micGranted into the state, so
    // a test that changes micGranted sees it in the window only after the next refresh.
    operations.onCall = [this](const std::string& call) {
      if (call == "refreshPermissions") {
        state.setMicGranted(micGranted);
        state.setSpeechGranted(true);
      }
      // The fixture's closer runs on the manual scheduler, so a close that was scheduled happens
      // only when a test moves the clock far enough.
      if (call == "scheduleBugReportClose") closer.schedule(operations.bugReportCloser);
      if (call == "cancelBugReportClose") closer.cancel();
    };
    build.version = "1.4";
    build.buildNumber = "212";
    build.supportAddress = support;
    // The same manual scheduler is passed twice, so both uses share one virtual clock. The updater
    // factory returns a null pointer and the last two callbacks do nothing.
    app = std::make_unique<VentrellApp>(VentrellApp::Services{
        {state, operations, defaults, scheduler, scheduler}, build,
        [](const BuildInfo&) { return std::unique_ptr<Updater>(); }, [] { return false; },
        [](const QUrl&) {}, [] {}});
  }

  // Destroys the app while the state, operations and scheduler it was built from still exist; the
  // fixture's members go only after TearDown.
  void TearDown() override { app.reset(); }

  // The callbacks read desktop and picks each time they are called, so a test may change either
  // one after installing. The two machine files do not exist, which makes the computer show as
  // Unknown whatever hardware runs the test.
  void install(ReportUploader& uploader) {
    BugReportScene::install(
        app->windows(),
        BugReportWindow::Services{
            state, operations, build, uploader, inputDevice, scheduler,
            [this] { return desktop; },
            [this](const fs::path& file) { revealed.push_back(file); }, &dialog,
            [this](QWidget*) { return picks; },
            MachineFiles{home / "no-dmi", home / "no-device-tree"}});
  }

  // The menu item: cancels a pending close, raises the generation, opens the window.
  BugReportWindow& openReport() {
    app->commands().action(QString::fromUtf8("Report a Bug\u2026"))->trigger();
    QWidget* shown = app->windows().window(VentrellApp::bugReportID);
    EXPECT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    // The registry holds the top-level window and the form is found beneath it. That is why tests
    // reach the title, the size and close() through window.window().
    return *shown->findChild<BugReportWindow*>();
  }

  bool windowShown() { return app->windows().isShown(VentrellApp::bugReportID); }

  // Finds a descendant by type and Qt object name. The names are a contract with the window:
  // renaming a widget there breaks the lookup here, and the failure message prints the name that
  // was sought.
  template <typename T>
  T& child(BugReportWindow& window, const char* name) {
    T* found = window.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  QPushButton& sendButton(BugReportWindow& window) { return child<QPushButton>(window, "send"); }
  // Gives an empty string when the label is hidden. isVisibleTo asks whether the label would show
  // if the window did, so the answer does not depend on the window being on screen.
  QString beside(BugReportWindow& window) {
    QLabel& label = child<QLabel>(window, "beside");
    return label.isVisibleTo(&window) ? label.text() : QString();
  }

  // The spaces around the summary are expected back unchanged, both in the report and in the
  // field. Index 1 is Push-to-talk, not the default Captions, so a reset of the form can be
  // noticed.
  void fill(BugReportWindow& window) {
    child<QLineEdit>(window, "summary").setText("  Captions froze ");
    child<QPlainTextEdit>(window, "whatHappened").setPlainText("The tavro's lines stopped.");
    child<QPlainTextEdit>(window, "steps").setPlainText("Start, then wait a minute.");
    child<QComboBox>(window, "category").setCurrentIndex(1);
    child<QLineEdit>(window, "contact").setText("me@example.org");
  }

  BugReportWindow& openFilled(ReportUploader& uploader) {
    install(uploader);
    BugReportWindow& window = openReport();
    fill(window);
    return window;
  }

  // Writes real PNG data, because the window judges a picture by its contents and not by its name.
  fs::path picture(const std::string& name, int width = 320, int height = 200) {
    writeFile(home / name, testing::pngBytes(testing::gradientImage(width, height)));
    return home / name;
  }

  // What the window must have sent or saved for the report it shows now.
  std::string expectedArchive(BugReportWindow& window, bool withLog) {
    // These values repeat what fill typed; the empty fourth one is a field that fill leaves alone.
    // Machine details come from the live window, so call this after Send has refreshed them, or
    // the text may differ from what was sent.
    BugReport report{"  Captions froze ",
                     "The tavro's lines stopped.",
                     "Start, then wait a minute.",
                     "",
                     BugReportCategory::pushToTalk,
                     "me@example.org",
                     window.machine(),
                     true};
    // Entry order is part of the comparison: report text, log, then shots as the window holds
    // them. withLog decides only whether the log entry is added; the report text is the same
    // either way.
    std::vector<ArchiveEntry> entries{{"report.txt", report.reportText()}};
    if (withLog) entries.push_back({"diagnostics.log", logText});
    for (const ReportShot& shot : window.shots()) entries.push_back({shot.filename, shot.data});
    return ReportArchive::zip(entries);
  }

  // Declared first because the paths below are built from it, and so destroyed last, after the
  // members that use its files.
  testing::TempDir home;
  fs::path logFile = home / "diagnostics.log";
  std::optional<fs::path> desktop = home / "Desktop";
  std::vector<fs::path> revealed;
  std::vector<fs::path> picks;
  bool micGranted = false;
  testing::ScriptedSaveDialog dialog;
  NamedInputDevice inputDevice;
  BuildInfo build;
  SessionState state;
  quillory::testing::FakeSessionOperations operations;
  MemoryKeyValueStore defaults;
  // Serves as timer and wall clock. Tests advance it to reach the delayed close, and its starting
  // time supplies the 1750000000 in a saved zip's name.
  ManualScheduler scheduler;
  // The lambda reads the generation at the time of the call. Opening from the menu raises that
  // number, so a close meant for an earlier showing can be told from one for the current form.
  BugReportCloser closer{scheduler, [this] { return state.bugReportGeneration(); }};
  std::unique_ptr<VentrellApp> app;
};

TEST_F(BugReportWindowTest, AFreshFormShowsTheMachineAndAsksForTheRequiredTexts) {
  HeldUploader uploader;
  install(uploader);
  BugReportWindow& window = openReport();
  EXPECT_EQ(window.window()->windowTitle(), "Report a Bug");
  EXPECT_EQ(window.window()->size(), QSize(560, 720));

  EXPECT_TRUE(child<QLineEdit>(window, "summary").text().isEmpty());
  EXPECT_EQ(child<QLineEdit>(window, "summary").placeholderText(), "Summary (required)");
  EXPECT_TRUE(child<QPlainTextEdit>(window, "whatHappened").toPlainText().isEmpty());
  EXPECT_EQ(child<QComboBox>(window, "category").currentText(), "Captions");
  EXPECT_EQ(child<QComboBox>(window, "category").count(), 6);
  EXPECT_TRUE(child<QCheckBox>(window, "includeLog").isChecked());
  EXPECT_FALSE(sendButton(window).isEnabled());
  EXPECT_EQ(sendButton(window).text(), "Send");
  // Both required texts are empty, so the message names both. With one of them filled it names
  // just the other, as in "Summary is required."
  EXPECT_EQ(beside(window), "Summary and What happened are required.");
  EXPECT_TRUE(child<QPushButton>(window, "attach").isEnabled());
  EXPECT_EQ(child<QLabel>(window, "dropZone").text(), "Or drop screenshots here");
  EXPECT_EQ(child<QLabel>(window, "logSize").text(),
            QString::number(logText.size()) + " bytes");

  // The machine box reads the permissions the session model has just refreshed.
  EXPECT_GE(operations.count("refreshPermissions"), 1);
  EXPECT_EQ(child<QLabel>(window, "machineApp").text(), "1.4 (212)");
  EXPECT_EQ(child<QLabel>(window, "machineComputer").text(), "Unknown");
  EXPECT_EQ(child<QLabel>(window, "machineInput").text(), "Test Microphone");
  // micGranted starts as false while speech is set to true on each refresh, so the two rows differ
  // and swapping them would be noticed.
  EXPECT_EQ(child<QLabel>(window, "machineMicrophone").text(), "Not granted");
  EXPECT_EQ(child<QLabel>(window, "machineSpeechRecognition").text(), "Granted");

  child<QPushButton>(window, "showLog").click();
  EXPECT_EQ(operations.last(), "showDiagnosticLog");
  saveScreenshot(child<QWidget>(window, "content"), "bug-report-empty");
}

// Any sound-server client can name a device: a name that looks like markup is shown, and read
// out, as it is.
TEST_F(BugReportWindowTest, AnInputNameThatLooksLikeMarkupIsShownAsTyped) {
  inputDevice.name = "<b>Studio</b> <i>Mic</i>";
  HeldUploader uploader;
  install(uploader);
  BugReportWindow& window = openReport();
  QLabel& input = child<QLabel>(window, "machineInput");
  // The accessible name is what a screen reader speaks, so the tags must still be in it letter for
  // letter.
  QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&input);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->text(QAccessible::Name).toStdString(), "<b>Studio</b> <i>Mic</i>");
}

TEST_F(BugReportWindowTest, ASummaryOfSpacesKeepsSendDisabled) {
  HeldUploader uploader;
  install(uploader);
  BugReportWindow& window = openReport();
  // Four spaces count as no summary, yet the padded summary from fill is accepted and kept with
  // its spaces. Trimming decides only whether there is any text.
  child<QLineEdit>(window, "summary").setText("    ");
  child<QPlainTextEdit>(window, "whatHappened").setPlainText("It froze.");
  EXPECT_EQ(beside(window), "Summary is required.");
  EXPECT_FALSE(sendButton(window).isEnabled());

  // A click on a disabled button does nothing in Qt, so it can't show whether the window itself
  // refuses. Calling send() goes past the button and tests that second guard.
  sendButton(window).click();
  window.send();  // nothing happens while a validation message stands
  EXPECT_TRUE(uploader.requests.empty());

  child<QLineEdit>(window, "summary").setText("Frozen");
  EXPECT_TRUE(sendButton(window).isEnabled());
  EXPECT_EQ(beside(window), "");
}

TEST_F(BugReportWindowTest, ThreeShotsStopAttachingAndRemovingOneAllowsAnother) {
  HeldUploader uploader;
  install(uploader);
  BugReportWindow& window = openReport();
  picks = {picture("a.png"), picture("b.png"), picture("c.png")};
  child<QPushButton>(window, "attach").click();
  ASSERT_EQ(window.shots().size(), 3u);
  EXPECT_FALSE(child<QPushButton>(window, "attach").isEnabled());
  EXPECT_EQ(window.findChildren<QPushButton*>("remove").size(), 3);

  // Goes around the disabled button to show that addScreenshot keeps the limit as well.
  window.addScreenshot(picture("d.png"));
  EXPECT_EQ(window.shotError(), "You can attach up to 3 screenshots.");
  EXPECT_EQ(child<QLabel>(window, "shotError").text(), "You can attach up to 3 screenshots.");

  // Removing the middle one of three leaves screenshot-1 and screenshot-3: a shot keeps the name
  // it got when attached, and the others are not renumbered.
  window.findChildren<QPushButton*>("remove")[1]->click();
  ASSERT_EQ(window.shots().size(), 2u);
  EXPECT_EQ(window.shots()[0].filename, "screenshot-1.png");
  EXPECT_EQ(window.shots()[1].filename, "screenshot-3.png");
  EXPECT_TRUE(child<QPushButton>(window, "attach").isEnabled());
  // A button that was merely waiting for deleteLater would still be found as a child, so a count
  // of 2 means the removed one has already left the widget tree.
  EXPECT_EQ(window.findChildren<QPushButton*>("remove").size(), 2);
}

TEST_F(BugReportWindowTest, ADroppedTextFileIsRefusedAndAPictureIsAttached) {
  HeldUploader uploader;
  install(uploader);
  BugReportWindow& window = openReport();
  auto& zone = child<QLabel>(window, "dropZone");
  // A picture's name on plain text: the refusal has to come from the bytes, not from the
  // extension.
  writeFile(home / "notes.png", "just some text, whatever the name says\n");

  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString((home / "notes.png").string())),
                QUrl("https://example.org/picture.png")});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers to the label at once, so acceptance and the changed text can be read on the
  // next lines. The event keeps only a pointer to mime, which must outlive it.
  QApplication::sendEvent(&zone, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(zone.text(), "Drop the screenshot");

  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&zone, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(zone.text(), "Or drop screenshots here");
  // The dropped file is judged later, through the event loop, so the test has to run events
  // instead of reading the error straight after the drop.
  ASSERT_TRUE(testing::runEventsUntil([&] { return !window.shotError().empty(); }));
  EXPECT_EQ(window.shotError(), "Only PNG, JPEG, HEIC, and GIF screenshots can be attached.");
  EXPECT_EQ(child<QLabel>(window, "shotError").text(),
            "Only PNG, JPEG, HEIC, and GIF screenshots can be attached.");
  EXPECT_TRUE(window.shots().empty());

  QMimeData picked;
  picked.setUrls({QUrl::fromLocalFile(QString::fromStdString(picture("shot.png").string()))});
  QDragEnterEvent secondEnter(QPoint(5, 5), Qt::CopyAction, &picked, Qt::LeftButton,
                              Qt::NoModifier);
  QApplication::sendEvent(&zone, &secondEnter);
  QDropEvent second(QPointF(5, 5), Qt::CopyAction, &picked, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&zone, &second);
  ASSERT_TRUE(testing::runEventsUntil([&] { return window.shots().size() == 1; }, 2))
      << window.shotError();
  // A successful attach also clears the earlier refusal, both the text and the label that showed
  // it.
  EXPECT_EQ(window.shotError(), "");
  EXPECT_FALSE(child<QLabel>(window, "shotError").isVisibleTo(&window));
}

// Two clocks are at work: the upload needs real time and the Qt event loop, while the close that
// follows waits for the manual scheduler.
TEST_F(BugReportWindowTest, SentToTheServiceThenClosedTenSecondsLater) {
  testing::LoopbackServer server(trustedCertificate());
  server.answer(200, R"({"ok": true, "id": "R-1"})");
  HttpsReportUploader uploader(server.baseURL(),
                               HttpsUploadOptions{20.0, {trustedCertificate().certificate}});
  BugReportWindow& window = openFilled(uploader);
  picks = {picture("first.png", 640, 400), picture("second.png", 400, 640)};
  child<QPushButton>(window, "attach").click();
  ASSERT_EQ(window.shots().size(), 2u);
  saveScreenshot(child<QWidget>(window, "content"), "bug-report-filled");

  micGranted = true;  // granted since the window opened: Send collects the details again
  sendButton(window).click();
  EXPECT_TRUE(window.sending());
  EXPECT_EQ(beside(window), QString::fromUtf8("Sending\u2026"));
  EXPECT_FALSE(sendButton(window).isEnabled());
  EXPECT_EQ(child<QLabel>(window, "machineMicrophone").text(), "Granted");
  // Built after the click, because Send gathers the machine details again. Built earlier, the text
  // would still say that the microphone is not granted.
  const std::string archive = expectedArchive(window, true);
  EXPECT_EQ(operations.count("logDiagnostic bug report send started bytes=" +
                             std::to_string(archive.size())),
            1);

  ASSERT_TRUE(testing::runEventsUntil([&] { return window.sent(); }, 30.0));
  EXPECT_FALSE(window.sending());
  EXPECT_EQ(sendButton(window).text(), "Report sent! Close");
  EXPECT_TRUE(sendButton(window).isEnabled());
  EXPECT_EQ(beside(window), "Sent");
  EXPECT_FALSE(child<QPushButton>(window, "attach").isEnabled());
  EXPECT_FALSE(window.findChildren<QPushButton*>("remove")[0]->isEnabled());
  EXPECT_EQ(operations.count("logDiagnostic bug report send ok id=R-1"), 1);
  EXPECT_EQ(operations.count("scheduleBugReportClose"), 1);
  ASSERT_EQ(server.requests().size(), 1u);
  // The zip must appear unbroken in the request body, so encoding it or packing it differently on
  // the way out would fail here.
  EXPECT_NE(server.requests()[0].body.find(archive), std::string::npos);
  EXPECT_NE(server.requests()[0].body.find("Microphone: granted"), std::string::npos);
  saveScreenshot(child<QWidget>(window, "content"), "bug-report-sent");

  // After 9.9 seconds the window is still up, and the next 0.1 completes the ten. This pins the
  // delay from both sides.
  scheduler.advance(9.9);
  EXPECT_TRUE(windowShown());
  scheduler.advance(0.1);
  EXPECT_FALSE(windowShown());
  // The zip on the Desktop is for failures; a successful send must leave the folder empty.
  EXPECT_TRUE(fs::is_empty(home / "Desktop"));
}

TEST_F(BugReportWindowTest, OpeningAgainBeforeTheCloseKeepsTheNewFormOpenAndEmpty) {
  HeldUploader uploader;
  BugReportWindow& window = openFilled(uploader);
  window.addScreenshot(picture("shot.png"));
  sendButton(window).click();
  ASSERT_EQ(uploader.completions.size(), 1u);
  // The completion runs inside this call, so the sent state can be checked right away without
  // running events.
  uploader.completions[0](UploadOutcome{"R-2", UploadFailure::none});
  ASSERT_TRUE(window.sent());

  // Six of the ten seconds have passed, so the close is still pending when the menu item cancels
  // it. The advance of 30 further down goes well past the old deadline.
  scheduler.advance(6);
  BugReportWindow& again = openReport();
  // The same object comes back, so the empty fields below result from a reset of the form and not
  // from a newly built one.
  EXPECT_EQ(&again, &window);
  EXPECT_FALSE(again.sent());
  EXPECT_TRUE(child<QLineEdit>(again, "summary").text().isEmpty());
  EXPECT_TRUE(child<QPlainTextEdit>(again, "steps").toPlainText().isEmpty());
  EXPECT_TRUE(again.shots().empty());
  EXPECT_EQ(sendButton(again).text(), "Send");
  EXPECT_EQ(beside(again), "Summary and What happened are required.");

  scheduler.advance(30);
  EXPECT_TRUE(windowShown());
}

TEST_F(BugReportWindowTest, TheSentButtonClosesTheWindowAndReopeningStartsAfresh) {
  HeldUploader uploader;
  BugReportWindow& window = openFilled(uploader);
  sendButton(window).click();
  uploader.completions[0](UploadOutcome{"R-3", UploadFailure::none});
  // After a success the same button closes the window. The request count stays at 1, which shows
  // that this second click did not send again.
  sendButton(window).click();
  EXPECT_FALSE(windowShown());
  EXPECT_EQ(uploader.requests.size(), 1u);

  BugReportWindow& again = openReport();
  EXPECT_FALSE(again.sent());
  EXPECT_TRUE(child<QLineEdit>(again, "contact").text().isEmpty());
  // The success had already scheduled a close before the button closed the window; that close must
  // not reach the reopened form.
  scheduler.advance(30);
  EXPECT_TRUE(windowShown());
}

// However it comes back after the user closed it, a shown window is a fresh form; only the
// first showing of a form keeps it.
TEST_F(BugReportWindowTest, ClosedByTheUserAndShownAgainStartsAfresh) {
  HeldUploader uploader;
  BugReportWindow& window = openFilled(uploader);
  window.addScreenshot(picture("shot.png"));
  // Counted after the first opening, so the +1 below covers just the refresh made by showing the
  // window again.
  const int refreshes = operations.count("refreshPermissions");
  window.window()->close();
  EXPECT_FALSE(windowShown());

  micGranted = true;
  // Opens through the registry and not the menu, so the fresh form can't depend on steps that
  // belong to the menu action.
  app->windows().open(VentrellApp::bugReportID);
  EXPECT_TRUE(child<QLineEdit>(window, "summary").text().isEmpty());
  EXPECT_TRUE(window.shots().empty());
  EXPECT_EQ(child<QComboBox>(window, "category").currentText(), "Captions");
  EXPECT_EQ(child<QLabel>(window, "machineMicrophone").text(), "Granted");
  EXPECT_EQ(operations.count("refreshPermissions"), refreshes + 1);

  // Raised while already shown: the form stays as typed.
  fill(window);
  app->windows().open(VentrellApp::bugReportID);
  EXPECT_EQ(child<QLineEdit>(window, "contact").text(), "me@example.org");
}

TEST_F(BugReportWindowTest, AFailingServiceSavesEachSendOnTheDesktop) {
  testing::LoopbackServer server(trustedCertificate());
  server.answer(500, R"({"ok": false, "reason": "down"})");
  HttpsReportUploader uploader(server.baseURL(),
                               HttpsUploadOptions{20.0, {trustedCertificate().certificate}});
  BugReportWindow& window = openFilled(uploader);
  const std::string saved =
      "Couldn't send the report. It was saved on your Desktop. Email that zip to "
      "help@example.org.";

  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    sendButton(window).click();
    ASSERT_TRUE(window.sending());
    ASSERT_TRUE(testing::runEventsUntil([&] { return !window.sending(); }, 30.0));
    EXPECT_EQ(window.status(), saved);
    EXPECT_EQ(beside(window), QString::fromStdString(saved));
    EXPECT_FALSE(window.sent());
    EXPECT_EQ(sendButton(window).text(), "Send");
    EXPECT_TRUE(sendButton(window).isEnabled());
    // What the user typed stays for the next try.
    EXPECT_EQ(child<QLineEdit>(window, "summary").text(), "  Captions froze ");
    EXPECT_EQ(child<QPlainTextEdit>(window, "steps").toPlainText(), "Start, then wait a minute.");
    EXPECT_EQ(child<QLineEdit>(window, "contact").text(), "me@example.org");
    EXPECT_EQ(operations.count("logDiagnostic bug report send failed"), attempt);
  }
  EXPECT_EQ(server.requests().size(), 2u);
  // The clock has not moved, so the second zip is named with its starting second, 1750000000. That
  // name sorts first because a space comes before a dot in byte order.
  EXPECT_EQ(testing::entryNames(home / "Desktop"),
            (std::vector<std::string>{"Quillory Bug Report 1750000000.zip",
                                      "Quillory Bug Report.zip"}));
  EXPECT_EQ(readFile(home / "Desktop" / "Quillory Bug Report.zip"), expectedArchive(window, true));
  EXPECT_EQ(revealed.size(), 2u);
  EXPECT_EQ(operations.count("scheduleBugReportClose"), 0);
}

TEST_F(BugReportWindowTest, WithoutADesktopTheSaveDialogKeepsTheFormAsTyped) {
  // With no Desktop the fallback goes straight to the dialog, whose scripted answer is the file to
  // write.
  desktop.reset();
  dialog.answer = home / "chosen.zip";
  HeldUploader uploader;
  BugReportWindow& window = openFilled(uploader);
  window.addScreenshot(picture("shot.png"));
  sendButton(window).click();
  uploader.completions[0](UploadOutcome{std::nullopt, UploadFailure::transport});

  ASSERT_EQ(dialog.requests.size(), 1u);
  EXPECT_EQ(window.status(), "Mail isn't available. Email the saved zip to help@example.org.");
  // The saved zip has the same bytes that were offered to the uploader, so the user mails exactly
  // the report that failed to go out.
  EXPECT_EQ(readFile(home / "chosen.zip"), uploader.requests[0].archive);
  EXPECT_EQ(child<QPlainTextEdit>(window, "whatHappened").toPlainText(),
            "The tavro's lines stopped.");
  EXPECT_EQ(child<QComboBox>(window, "category").currentText(), "Push-to-talk");
  EXPECT_EQ(window.shots().size(), 1u);
  EXPECT_TRUE(sendButton(window).isEnabled());
}

// logFileExists and includeLog are the inputs, the other two the expected results. They are
// separate because a ticked switch without a file gives a report line that says included and a zip
// that has no log.
struct LogCase {
  std::string name;
  bool logFileExists;
  bool includeLog;
  bool archiveHasLog;
  std::string reportLine;
};

// GoogleTest finds this overload by argument lookup and prints the row's name in messages instead
// of the struct's raw bytes.
void PrintTo(const LogCase& row, std::ostream* out) { *out << row.name; }

class BugReportLogCases : public BugReportWindowTest,
                          public ::testing::WithParamInterface<LogCase> {};

TEST_P(BugReportLogCases, TheArchiveCarriesTheLogAsTheSwitchAndTheFileAllow) {
  const LogCase& row = GetParam();
  // Has to happen before openReport, since the size label is worked out when the form opens.
  if (!row.logFileExists) fs::remove(logFile);
  HeldUploader uploader;
  install(uploader);
  BugReportWindow& window = openReport();
  if (!row.logFileExists) {
    EXPECT_EQ(child<QLabel>(window, "logSize").text(), "Log file not found");
  }
  fill(window);
  child<QCheckBox>(window, "includeLog").setChecked(row.includeLog);
  window.addScreenshot(picture("shot.png"));
  sendButton(window).click();
  ASSERT_EQ(uploader.requests.size(), 1u);

  const UploadRequest& sent = uploader.requests[0];
  const std::string text = sent.report.reportText();
  // Takes what follows the final newline, the last line of the report. The text must therefore not
  // end in a newline, or this would be empty.
  EXPECT_EQ(text.substr(text.rfind('\n') + 1), row.reportLine);
  std::vector<ArchiveEntry> entries{{"report.txt", text}};
  if (row.archiveHasLog) entries.push_back({"diagnostics.log", logText});
  entries.push_back({"screenshot-1.png", window.shots()[0].data});
  // Comparing whole zips also catches a wrong order or an extra entry, which a search for the
  // log's text would miss.
  EXPECT_EQ(sent.archive, ReportArchive::zip(entries));
  EXPECT_EQ(sent.screenshots, std::vector<std::string>{window.shots()[0].data});
}

// The lambda turns row names into test names, so they must be unique and hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    BugReportWindow, BugReportLogCases,
    ::testing::Values(LogCase{"included", true, true, true, "Diagnostic log: included"},
                      LogCase{"switched_off", true, false, false, "Diagnostic log: not included"},
                      LogCase{"included_but_missing", false, true, false,
                              "Diagnostic log: included"}),
    [](const auto& info) { return info.param.name; });

// Reopened while an upload runs: whatever that upload ends in is no business of the new form.
struct StaleCase {
  std::string name;
  UploadOutcome outcome;
  // A failed upload still saves its zip after the form has moved on, so the first report is not
  // lost; a successful one saves nothing.
  bool savesArchive;
};

void PrintTo(const StaleCase& row, std::ostream* out) { *out << row.name; }

class BugReportStaleCases : public BugReportWindowTest,
                            public ::testing::WithParamInterface<StaleCase> {};

TEST_P(BugReportStaleCases, ALateUploadLeavesTheNewFormAlone) {
  const StaleCase& row = GetParam();
  HeldUploader uploader;
  BugReportWindow& window = openFilled(uploader);
  sendButton(window).click();
  ASSERT_EQ(uploader.requests.size(), 1u);
  // Edits after Send never reach the upload under way.
  child<QLineEdit>(window, "summary").setText("Edited later");
  EXPECT_EQ(uploader.requests[0].report.summary, "  Captions froze ");

  // The window object is reused, so the references taken above stay valid and now lead to the new
  // form.
  openReport();
  child<QLineEdit>(window, "summary").setText("A second problem");
  uploader.completions[0](row.outcome);

  EXPECT_FALSE(window.sent());
  EXPECT_FALSE(window.sending());
  EXPECT_EQ(window.status(), "");
  EXPECT_EQ(sendButton(window).text(), "Send");
  EXPECT_EQ(child<QLineEdit>(window, "summary").text(), "A second problem");
  // Only the summary has been typed into the new form, so this message shows that the late outcome
  // did not replace the validation text.
  EXPECT_EQ(beside(window), "What happened is required.");
  EXPECT_EQ(operations.count("scheduleBugReportClose"), 0);
  EXPECT_EQ(fs::exists(home / "Desktop" / "Quillory Bug Report.zip"), row.savesArchive);
  if (row.savesArchive) {
    EXPECT_EQ(readFile(home / "Desktop" / "Quillory Bug Report.zip"), uploader.requests[0].archive);
  }
  // Had the late success scheduled a close, 30 virtual seconds would have run it.
  scheduler.advance(30);
  EXPECT_TRUE(windowShown());

  // The new form sends on its own.
  child<QPlainTextEdit>(window, "whatHappened").setPlainText("Another thing.");
  sendButton(window).click();
  ASSERT_EQ(uploader.completions.size(), 2u);
  // Index 1 is the new form's upload; index 0 was the stale one. The single scheduled close
  // counted below therefore belongs to this send.
  uploader.completions[1](UploadOutcome{"R-9", UploadFailure::none});
  EXPECT_TRUE(window.sent());
  EXPECT_EQ(operations.count("scheduleBugReportClose"), 1);
}

// Both rows go through the same checks and differ only in whether a zip appears on the Desktop.
INSTANTIATE_TEST_SUITE_P(
    BugReportWindow, BugReportStaleCases,
    ::testing::Values(StaleCase{"success", UploadOutcome{"R-1", UploadFailure::none}, false},
                      StaleCase{"failure",
                                UploadOutcome{std::nullopt, UploadFailure::badServerResponse},
                                true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quillory
