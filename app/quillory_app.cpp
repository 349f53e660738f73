/*
 * Joins the session model to the real desktop services and puts the windows on top. Parts owns
 * everything: its members are made from top to bottom, each after the ones it is handed, and its
 * constructor's body then adds what needs a finished model: the in-app pane message, the windows
 * and the bug-report window. The destructor takes the windows down and stops both transcribers
 * before the members go. QuilloryApp forwards to Parts, apart from the process settings and the
 * window icon.
 */
#include "app/quillory_app.h"

#include <pwd.h>
#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QStandardPaths>
#include <algorithm>
#include <clocale>
#include <cstdlib>

#include "app/app_icon.h"
#include "capture/audio/app_audio_capture.h"
#include "capture/audio/mic_capture.h"
#include "capture/speech/speech_transcriber.h"
#include "core/support/base64.h"
#include "core/support/text.h"
#include "identification/window_snapshot.h"
#include "platform/build/compiled_build_info.h"
#include "platform/desktop/desktop_permissions.h"
#include "platform/pulse/pulse_app_audio_service.h"
#include "platform/pulse/pulse_input_device_source.h"
#include "platform/pulse/pulse_mic_input.h"
#include "platform/qt/desktop_settings_opener.h"
#include "platform/qt/file_manager_revealer.h"
#include "platform/qt/qt_image_codec.h"
#include "platform/qt/qsettings_store.h"
#include "platform/qt/qt_scheduler.h"
#include "platform/speech/sphinx_recognizer_factory.h"
#include "platform/update/feed_updater.h"
#include "platform/x11/x11_capture_content.h"
#include "platform/x11/x11_compositor.h"
#include "platform/x11/x11_input_monitoring.h"
#include "platform/x11/x11_native_key_translator.h"
#include "platform/x11/x11_running_apps.h"
#include "report/https_report_uploader.h"
#include "report/window/bug_report_scene.h"
#include "runtime/clock.h"
#include "runtime/thread_serial_queue.h"
#include "session/session_model.h"
#include "ui/application/ventrell_app.h"
#include "ui/permissions/permission_rows.h"
#include "ui/push_to_talk/application_key_monitor.h"

namespace quillory {

namespace {

// Only an unset variable gives nullopt; one set to nothing comes back as an empty string, which
// the caller has to judge. The text is copied because getenv points into the environment.
std::optional<std::string> environmentValue(const std::string& name) {
  if (const char* value = std::getenv(name.c_str())) return std::string(value);
  return std::nullopt;
}

// The home folder from the password database, or an empty path when the account has no entry
// there. The returned path copies pw_dir, since a later getpwuid call may overwrite it.
std::filesystem::path accountHome() {
  if (const passwd* account = getpwuid(getuid()); account && account->pw_dir) {
    return account->pw_dir;
  }
  return {};
}

std::filesystem::path documentsFolder(const UserFolders& folders) {
  // XDG_DOCUMENTS_DIR of user-dirs.dirs, else ~/Documents.
  const QString location = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (location.isEmpty()) return folders.home / "Documents";
  return location.toStdString();
}

// Gives null, so no updater, unless the build's trimmed key decodes to exactly the size of a
// PublicKey.
std::unique_ptr<Updater> makeUpdater(const BuildInfo& build) {
  const auto key = Base64::decode(Text::trimmed(build.updateSigningKey));
  if (!key || key->size() != UpdateFeed::PublicKey{}.size()) return nullptr;
  UpdateFeed::PublicKey publicKey{};
  // Copies as many bytes as were decoded into a fixed-size array, so it relies on the size check
  // above.
  std::copy(key->begin(), key->end(), publicKey.begin());
  return std::make_unique<FeedUpdater>(QString::fromStdString(build.updateFeed), publicKey,
                                       build.version);
}

// The privacy panes this desktop has no settings program for: what the capability needs here,
// as the settings window's row says it.
void showPaneInApp(PrivacyPane pane, const SessionState& state) {
  // Filled by position, so the order here must follow the fields of Flags.
  const PermissionRows::Flags flags{state.screenGranted(), state.screenProven(), state.micGranted(),
                                    state.speechGranted(), state.inputMonitorGranted()};
  for (const auto& row : PermissionRows::rows(flags, PermissionRows::Style::settings)) {
    // The first row for the pane is shown; a pane without a row shows nothing.
    if (row.pane != pane) continue;
    auto* box = new QMessageBox(QMessageBox::Information, QString::fromStdString(row.title),
                                QString::fromStdString(row.title + ": " +
                                                       std::string(PermissionRows::statusText(row.granted))),
                                QMessageBox::Ok, QApplication::activeWindow());
    box->setInformativeText(QString::fromStdString(row.detail));
    // The box outlives this function, because open() returns at once: it is on the heap and
    // deletes itself once closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return;
  }
}

}  // namespace

// In the order they are made; they go in the reverse order.
struct QuilloryApp::Parts {
  explicit Parts(Options o)
      : options(std::move(o)),
        folders(UserFolders::resolve(environmentValue, accountHome())),
        settings(folders.settingsFile().string()),
        appAudio(content, audioService, clock, main),
        mic(pulseMicInputFactory(), clock, main),
        tavroSpeech(makeTranscriber("tavro", 2.0)),
        micSpeech(makeTranscriber("me", 0.5)),
        permissions(options.speech),
        runningApps(content),
        snapshotWorker("tavro.capture.snapshot"),
        windowFrames(content, snapshotWorker, main),
        localKeys(x11::makeNativeKeyTranslator),
        build(compiledBuildInfo()),
        model(SessionServices{
            .settings = settings,
            .main = main,
            .clock = clock,
            .timeZone = TimeZone::current(),
            .documents = documentsFolder(folders),
            .logs = folders.state,
            .applicationData = folders.data,
            .imageCodec = imageCodec,
            .windowFrames = windowFrames,
            .appAudio = appAudio,
            .micCapture = mic,
            .tavroSpeech = tavroSpeech,
            .micSpeech = micSpeech,
            .inputMonitoring = input,
            .permissions = permissions,
            .runningApps = runningApps,
            .revealer = revealer,
            .settingsOpener = settingsOpener,
            .localKeys = localKeys,
            .build = build,
            .environment = environmentValue,
        }),
        uploader(build.reportEndpoint) {
    // Set here because settingsOpener is made before the model. The state is asked for when a pane
    // is shown, not now.
    settingsOpener.showInApp = [this](PrivacyPane pane) { showPaneInApp(pane, model.state()); };
    windows = std::make_unique<VentrellApp>(VentrellApp::Services{
        .session = {model.state(), model, settings, main, clock},
        .build = build,
        .makeUpdater = makeUpdater,
        .compositorRunning = x11CompositorRunning,
        .openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); },
        // Leaves the event loop at once: quit() would first ask every window to close, and the
        // main window leaves that to the quit path, which has already decided.
        .terminate = [] { QCoreApplication::exit(0); },
    });
    BugReportScene::install(
        windows->windows(),
        BugReportWindow::Services{
            .state = model.state(),
            .operations = model,
            .build = build,
            .uploader = uploader,
            .inputDevice = inputDevice,
            .clock = clock,
            .desktop = {},
            .reveal = [this](const std::filesystem::path& file) { revealer.revealFile(file); },
            .saveDialog = nullptr,
            .pickScreenshots = {},
            .machineFiles = {},
        });
  }

  ~Parts() {
    // Members are destroyed only after this body, so without the reset the windows would still be
    // there while the transcribers stop.
    windows.reset();
    // The transcribers outlive the model (the captures hand them audio): stop their tasks and
    // watchdogs before the captures and the decoders go.
    tavroSpeech->stop();
    micSpeech->stop();
  }

  // Each transcriber has a decoder of its own, loading from the moment it is made.
  std::shared_ptr<SpeechTranscriber> makeTranscriber(const std::string& label, double preroll) {
    // Runs inside the initialiser list, so it may use only members declared above the
    // transcribers, here options and clock. The label also names the recognizer: "me" gives
    // "sphinx-me".
    auto queues = [](const std::string& queueLabel) {
      return std::make_shared<ThreadSerialQueue>(queueLabel);
    };
    return SpeechTranscriber::create(
        label, preroll,
        std::make_shared<SphinxRecognizerFactory>(options.speech, "sphinx-" + label), clock,
        queues);
  }

  Options options;
  UserFolders folders;
  SystemClock clock;
  QtScheduler main;
  QSettingsStore settings;
  X11CaptureContent content;
  PulseAppAudioService audioService;
  AppAudioCapture appAudio;
  MicCapture mic;
  std::shared_ptr<SpeechTranscriber> tavroSpeech;
  std::shared_ptr<SpeechTranscriber> micSpeech;
  X11InputMonitoring input;
  DesktopPermissions permissions;
  X11RunningApps runningApps;
  QtImageCodec imageCodec;
  // Window pictures block on the X server for up to its deadline: off the main thread.
  ThreadSerialQueue snapshotWorker;
  WindowSnapshotter windowFrames;
  FileManagerRevealer revealer;
  DesktopSettingsOpener settingsOpener;
  ApplicationKeyMonitor localKeys;
  // Above model and uploader, which are both made from it.
  BuildInfo build;
  // Below every service it is given, so that it is destroyed before them.
  SessionModel model;
  HttpsReportUploader uploader;
  PulseInputDeviceSource inputDevice;
  // A pointer, because the windows are made in the constructor's body, after showInApp is set, and
  // have to go first in the destructor.
  std::unique_ptr<VentrellApp> windows;
};

void QuilloryApp::configureApplication() {
  QApplication::setApplicationName("Quillory");
  QApplication::setOrganizationName("Quillory");
  // The desktop entry this binary is installed with, so the desktop matches its windows to it.
  QGuiApplication::setDesktopFileName("quillory");
  // Has to follow the QApplication, whose constructor applies the user's locale. Under a German
  // one printf would write 2.5 as "2,5"; after this call it writes "2.5". Only the number format
  // changes, and the other locale categories stay the user's.
  std::setlocale(LC_NUMERIC, "C");
}

QuilloryApp::QuilloryApp(Options options) : parts_(std::make_unique<Parts>(std::move(options))) {
  // Replaces only an empty icon, so one the process has set before is kept.
  if (QGuiApplication::windowIcon().isNull()) QGuiApplication::setWindowIcon(AppIcon::icon());
}

QuilloryApp::QuilloryApp() : QuilloryApp(Options{}) {}

// Defaulted here and not in the header, because unique_ptr can delete Parts only where its
// definition is known.
QuilloryApp::~QuilloryApp() = default;

void QuilloryApp::show() { parts_->windows->show(); }

// The references given out here and by the two accessors below are valid only while this object
// lives.
SessionModel& QuilloryApp::model() { return parts_->model; }

VentrellApp& QuilloryApp::windows() { return *parts_->windows; }

const UserFolders& QuilloryApp::folders() const { return parts_->folders; }

}  // namespace quillory
