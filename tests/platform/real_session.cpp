/*
 * Builds a complete session model on real sound, display and speech services and drives it for the
 * end-to-end tests. The constructor makes the services from the bottom up and hands them to the
 * model last; the destructor takes the model down first. Starting and stopping finish through
 * callbacks on the Qt event loop, so those calls wait by running that loop. Results are read from
 * the files the session writes, the transcript and the diagnostic log, or from the model's state.
 * The free functions prepare a restricted speech model and a uniquely named test app.
 */
#include "tests/platform/real_session.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "platform/pulse/pulse_mic_input.h"
#include "platform/speech/sphinx_recognizer_factory.h"
#include "tests/support/qt/qt_test_loop.h"
#include "tests/support/temp_dir.h"

namespace quillory::testing {

namespace {

using namespace std::chrono_literals;

// A file that cannot be opened gives an empty list, so callers may poll before it exists. A last
// line without a line break counts as a line.
std::vector<std::string> linesOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

// Key presses in the app's own windows: these tests record no push-to-talk key.
class RealSession::NoLocalKeys final : public LocalKeyMonitor {
 public:
  std::unique_ptr<Installation> install(std::function<bool(const PushToTalkEvent&)>) override {
    // No installation is made and the callback is dropped, so it can never be called.
    return nullptr;
  }
};

RealSession::RealSession(const std::filesystem::path& dir, const SphinxModel& model,
                         const std::function<void(QSettingsStore&)>& presets)
    : dir_(dir) {
  // The scheduler and the services that use it need the Qt application object, so this comes
  // first.
  ensureCoreApplication();
  main_ = std::make_unique<QtScheduler>();
  settings_ = std::make_unique<QSettingsStore>(settingsFile().string());
  // Has to run before the model is made, because the model restores its settings from this store.
  if (presets) presets(*settings_);
  content_ = std::make_unique<X11CaptureContent>();
  windowWorker_ = std::make_unique<ThreadSerialQueue>("tavro.capture.window");
  windowFrames_ = std::make_unique<WindowSnapshotter>(*content_, *windowWorker_, *main_);
  audioService_ = std::make_unique<PulseAppAudioService>();
  appAudio_ = std::make_unique<AppAudioCapture>(*content_, *audioService_, clock_, *main_);
  mic_ = std::make_unique<MicCapture>([] { return std::make_unique<PulseMicInput>(); }, clock_,
                                      *main_);
  // Each transcriber gets its queues from this function, so every call makes a separate queue
  // under the label it asks for.
  auto queues = [](const std::string& label) { return std::make_shared<ThreadSerialQueue>(label); };
  tavroSpeech_ = SpeechTranscriber::create(
      "tavro.speech.tavro", 2.0, std::make_shared<SphinxRecognizerFactory>(model), clock_, queues);
  micSpeech_ = SpeechTranscriber::create(
      "tavro.speech.me", 0.5, std::make_shared<SphinxRecognizerFactory>(model), clock_, queues);
  permissions_ = std::make_unique<DesktopPermissions>(model);
  runningApps_ = std::make_unique<X11RunningApps>(*content_);
  // No session bus here: the revealer falls back to opening the folder, which these tests do
  // not ask for.
  revealer_ = std::make_unique<FileManagerRevealer>();
  localKeys_ = std::make_unique<NoLocalKeys>();
  // Made last, since it is given the objects behind the pointers above and those must already
  // exist. A new service belongs before this point, and its member before model_, so that it also
  // outlives the model.
  model_ = std::make_unique<SessionModel>(SessionServices{
      .settings = *settings_,
      .main = *main_,
      .clock = clock_,
      .timeZone = TimeZone::current(),
      .documents = dir / "Documents",
      .logs = dir / "state",
      .applicationData = dir / "share",
      .imageCodec = codec_,
      .windowFrames = *windowFrames_,
      .appAudio = *appAudio_,
      .micCapture = *mic_,
      .tavroSpeech = tavroSpeech_,
      .micSpeech = micSpeech_,
      .inputMonitoring = input_,
      .permissions = *permissions_,
      .runningApps = *runningApps_,
      .revealer = *revealer_,
      .settingsOpener = settingsOpener_,
      .localKeys = *localKeys_,
      .build = BuildInfo{},
      .environment = [](const std::string& name) -> std::optional<std::string> {
        // The text is copied because the environment owns the buffer. A variable set to nothing
        // gives an empty string; only an unset one gives no value.
        if (const char* value = std::getenv(name.c_str())) return std::string(value);
        return std::nullopt;
      },
  });
}

// The model goes first, while everything it was given is still alive. The transcribers are then
// stopped explicitly, before the members they work with are destroyed in reverse order of
// declaration.
RealSession::~RealSession() {
  model_.reset();
  tavroSpeech_->stop();
  micSpeech_->stop();
}

bool RealSession::chooseAndStart(const std::string& bundleID) {
  const bool listed = waitFor(
      [&] {
        // Refreshed on every check, because an app that was just launched may not have its window
        // yet.
        model_->refreshApps();
        const auto& apps = state().apps();
        return std::any_of(apps.begin(), apps.end(),
                           [&](const RunningApp& app) { return app.bundleID == bundleID; });
      },
      10s);
  if (!listed) return false;
  state().setSelectedBundleID(bundleID);
  // Saves what the line above selected, so the two cannot change places.
  model_->saveAppSelection();
  bool started = false;
  // The callback carries no result: true means that the start ended, and callers look at state()
  // to learn whether the session is capturing. With the wait for the list, this method can take up
  // to 30 seconds.
  model_->start([&] { started = true; });
  return waitFor([&] { return started; }, 20s);
}

bool RealSession::stop() {
  bool stopped = false;
  model_->stop([&] { stopped = true; });
  return waitFor([&] { return stopped; }, 10s);
}

// Read from disk on each call, so a waiting test sees lines as they arrive. Before there is a
// transcript file the result is empty.
std::vector<std::string> RealSession::transcript() const {
  const auto& file = model_->writer().lastURL();
  return file ? linesOf(*file) : std::vector<std::string>{};
}

bool RealSession::transcriptHasLineEndingWith(const std::string& end) const {
  return anyLineEndsWith(transcript(), end);
}

bool RealSession::logged(const std::string& end) const {
  return loggedCount(end) > 0;
}

size_t RealSession::loggedCount(const std::string& end) const {
  const auto lines = linesOf(model_->diagnostics().fileURL());
  // Comparing only the end lets tests name a message without whatever the log puts before it.
  return static_cast<size_t>(std::count_if(
      lines.begin(), lines.end(), [&](const std::string& line) { return line.ends_with(end); }));
}

bool RealSession::shows(const std::string& speaker, const std::string& body) const {
  const auto& lines = model_->state().lines();
  return std::any_of(lines.begin(), lines.end(), [&](const DisplayLine& line) {
    // Partial lines are skipped because their text can still change.
    return !line.isPartial && line.speaker == speaker && line.body == body && line.time.size() == 8;
  });
}

std::string RealSession::report() const {
  std::string text = "status: " + model_->state().status() + "\ntranscript:\n";
  for (const auto& line : transcript()) text += "  " + line + "\n";
  const auto log = linesOf(model_->diagnostics().fileURL());
  text += "diagnostic log (end):\n";
  // The size is compared before subtracting, as an unsigned difference would wrap for a short log.
  // With 100 lines the report starts at index 20, with 30 at index 0.
  for (size_t i = log.size() > 80 ? log.size() - 80 : 0; i < log.size(); ++i) {
    text += "  " + log[i] + "\n";
  }
  return text;
}

SphinxModel sentenceModel(const std::filesystem::path& dir,
                          const std::vector<std::string>& sentences) {
  std::string rule;
  // Joins the sentences as alternatives of one rule: "a b" and "c" become "a b | c".
  for (const auto& sentence : sentences) rule += (rule.empty() ? "" : " | ") + sentence;
  writeFile(dir / "sentences.gram",
            "#JSGF V1.0;\ngrammar sentences;\npublic <sentence> = " + rule + ";\n");
  SphinxModel model = SphinxModel::standard();
  // The model holds only the path, so the folder has to stay until the recognizers have loaded the
  // grammar.
  model.grammar = (dir / "sentences.gram").string();
  return model;
}

std::string copyTavroApp(const std::filesystem::path& program, const std::filesystem::path& dir) {
  const std::string name = "tavro_app_" + std::to_string(getpid());
  // Throws if the name is already there, so one process can make only one copy per folder. The
  // copy keeps the program's permissions and can be started.
  std::filesystem::copy_file(program, dir / name);
  return name;
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  // runUntil takes the limit as a plain number of milliseconds: 10s becomes 10000.
  return quillory::runUntil(done, static_cast<int>(timeout.count()));
}

bool anyLineEndsWith(const std::vector<std::string>& lines, const std::string& end) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.ends_with(end); });
}

}  // namespace quillory::testing
