// Whole caption sessions on the real services of scripts/test (PULSE_SERVER, DISPLAY, the
// speech model, QUILLORY_TEST_MIC_SINK): the test app's speech reaches the transcript and the
// shown lines under the tavro's name, a typed note under the user's, and Stop writes the stop
// time; with both recognizers always on, the app's and the microphone's sentences come out as
// two labelled lines; with push-to-talk, the user is heard only while the key is held (Right
// Super, injected with XTest), the tavro pauses meanwhile, and the user's line follows the
// release.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "capture/audio/app_audio_capture.h"
#include "capture/audio/mic_capture.h"
#include "capture/speech/speech_transcriber.h"
#include "identification/window_snapshot.h"
#include "platform/desktop/desktop_permissions.h"
#include "platform/pulse/pulse_app_audio_service.h"
#include "platform/pulse/pulse_mic_input.h"
#include "platform/qt/desktop_settings_opener.h"
#include "platform/qt/file_manager_revealer.h"
#include "platform/qt/qsettings_store.h"
#include "platform/qt/qt_image_codec.h"
#include "platform/qt/qt_scheduler.h"
#include "platform/speech/sphinx_recognizer_factory.h"
#include "platform/x11/x11_capture_content.h"
#include "platform/x11/x11_input_monitoring.h"
#include "platform/x11/x11_running_apps.h"
#include "runtime/clock.h"
#include "runtime/thread_serial_queue.h"
#include "session/session_model.h"
#include "tests/platform/audio_test_support.h"
#include "tests/platform/key_injector.h"
#include "tests/support/qt/qt_test_loop.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;

const std::string sentence = "the children played in the garden until dinner";
// What the user says into the test microphone.
const std::string userSentence = "we walked along the river before breakfast";
// The X keycode of Right Super, which the default push-to-talk key stands for here.
constexpr unsigned xSuperR = 134;

// Key presses in the app's own windows: this test records no push-to-talk key.
class NoLocalKeys final : public LocalKeyMonitor {
 public:
  std::unique_ptr<Installation> install(std::function<bool(const PushToTalkEvent&)>) override {
    return nullptr;
  }
};

std::vector<std::string> linesOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool anyLineEndsWith(const std::vector<std::string>& lines, const std::string& end) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.ends_with(end); });
}

// The session's main thread is the Qt event loop: run it until `done` holds.
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return quillory::runUntil(done, static_cast<int>(timeout.count()));
}

class SessionEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ensureCoreApplication(); }

  void SetUp() override {
    if (!std::getenv("PULSE_SERVER") || !std::getenv("DISPLAY")) {
      GTEST_SKIP() << "needs the sound server and display of scripts/test";
    }
    // A grammar of the test's sentences, so the words come out exactly.
    testing::writeFile(dir / "sentences.gram", "#JSGF V1.0;\ngrammar sentences;\npublic <sentence> = " +
                                                   sentence + " | " + userSentence + ";\n");
    model = SphinxModel::standard();
    model.grammar = (dir / "sentences.gram").string();
    // The app's own name: /proc shows the processes of every test run on the machine.
    appID = "tavro_app_" + std::to_string(getpid());
    std::filesystem::copy_file(QUILLORY_TAVRO_APP, dir / appID);
    ASSERT_TRUE(testing::run("sox -n -r 16000 -c 1 '" + (dir / "quiet.wav").string() +
                             "' trim 0 3"));
    testing::makeSpeech(dir / "speech.wav", sentence);
    testing::makeSpeech(dir / "user.wav", userSentence);
  }

  void TearDown() override {
    model_.reset();
    if (tavroSpeech) tavroSpeech->stop();
    if (micSpeech) micSpeech->stop();
  }

  // `configure` sets the stored settings up before the model restores them.
  void makeModel(const std::function<void(QSettingsStore&)>& configure = {}) {
    main = std::make_unique<QtScheduler>();
    settings = std::make_unique<QSettingsStore>((dir / "Quillory.conf").string());
    if (configure) configure(*settings);
    content = std::make_unique<X11CaptureContent>();
    windowWorker = std::make_unique<ThreadSerialQueue>("tavro.capture.window");
    windowFrames = std::make_unique<WindowSnapshotter>(*content, *windowWorker, *main);
    audioService = std::make_unique<PulseAppAudioService>();
    appAudio = std::make_unique<AppAudioCapture>(*content, *audioService, clock, *main);
    mic = std::make_unique<MicCapture>([] { return std::make_unique<PulseMicInput>(); }, clock,
                                       *main);
    auto queues = [](const std::string& label) {
      return std::make_shared<ThreadSerialQueue>(label);
    };
    tavroSpeech = SpeechTranscriber::create("tavro.speech.tavro", 2.0,
                                            std::make_shared<SphinxRecognizerFactory>(model),
                                            clock, queues);
    micSpeech = SpeechTranscriber::create("tavro.speech.me", 0.5,
                                          std::make_shared<SphinxRecognizerFactory>(model), clock,
                                          queues);
    permissions = std::make_unique<DesktopPermissions>(model);
    runningApps = std::make_unique<X11RunningApps>(*content);
    // No session bus here: the revealer falls back to opening the folder, which this test
    // does not ask for.
    revealer = std::make_unique<FileManagerRevealer>();
    model_ = std::make_unique<SessionModel>(SessionServices{
        .settings = *settings,
        .main = *main,
        .clock = clock,
        .timeZone = TimeZone::current(),
        .documents = dir / "Documents",
        .logs = dir / "state",
        .applicationData = dir / "share",
        .imageCodec = codec,
        .windowFrames = *windowFrames,
        .appAudio = *appAudio,
        .micCapture = *mic,
        .tavroSpeech = tavroSpeech,
        .micSpeech = micSpeech,
        .inputMonitoring = input,
        .permissions = *permissions,
        .runningApps = *runningApps,
        .revealer = *revealer,
        .settingsOpener = settingsOpener,
        .localKeys = localKeys,
        .build = BuildInfo{},
        .environment = [](const std::string& name) -> std::optional<std::string> {
          if (const char* value = std::getenv(name.c_str())) return std::string(value);
          return std::nullopt;
        },
    });
  }

  std::vector<std::string> transcript() const {
    const auto& file = model_->writer().lastURL();
    return file ? linesOf(*file) : std::vector<std::string>{};
  }
  std::vector<std::string> diagnosticLog() const {
    return linesOf(model_->diagnostics().fileURL());
  }
  bool logged(const std::string& end) const { return anyLineEndsWith(diagnosticLog(), end); }

  // Starts the test app (three seconds of silence, then its sentence) and a session on it.
  std::unique_ptr<ChildProcess> startSessionOnApp() {
    auto app = std::make_unique<ChildProcess>(std::vector<std::string>{
        (dir / appID).string(), (dir / "quiet.wav").string(), (dir / "speech.wav").string()});
    SessionState& state = model_->state();
    const bool listed = runUntil(
        [&] {
          model_->refreshApps();
          const auto& apps = state.apps();
          return std::any_of(apps.begin(), apps.end(),
                             [&](const RunningApp& a) { return a.bundleID == appID; });
        },
        10s);
    EXPECT_TRUE(listed);
    state.setSelectedBundleID(appID);
    bool started = false;
    model_->start([&] { started = true; });
    EXPECT_TRUE(runUntil([&] { return started; }, 20s));
    EXPECT_TRUE(state.isCapturing()) << state.status();
    return app;
  }

  // Plays the user's sentence into the test microphone and waits until it has been played.
  void speakIntoTheMicrophone() {
    const char* sink = std::getenv("QUILLORY_TEST_MIC_SINK");
    ASSERT_NE(sink, nullptr) << "needs the test microphone of scripts/test";
    ChildProcess player({"paplay", "--latency-msec=30", "-d", sink, (dir / "user.wav").string()});
    bool played = false;
    ASSERT_TRUE(runUntil([&] { return played = played || player.waitExit(10ms); }, 20s));
  }

  bool shows(const std::string& speaker, const std::string& body) const {
    const auto& lines = model_->state().lines();
    return std::any_of(lines.begin(), lines.end(), [&](const DisplayLine& line) {
      return !line.isPartial && line.speaker == speaker && line.body == body &&
             line.time.size() == 8;
    });
  }

  testing::TempDir dir;
  SphinxModel model;
  std::string appID;
  SystemClock clock;
  std::unique_ptr<QtScheduler> main;
  std::unique_ptr<QSettingsStore> settings;
  std::unique_ptr<X11CaptureContent> content;
  QtImageCodec codec;
  std::unique_ptr<ThreadSerialQueue> windowWorker;
  std::unique_ptr<WindowSnapshotter> windowFrames;
  std::unique_ptr<PulseAppAudioService> audioService;
  std::unique_ptr<AppAudioCapture> appAudio;
  std::unique_ptr<MicCapture> mic;
  std::shared_ptr<SpeechTranscriber> tavroSpeech;
  std::shared_ptr<SpeechTranscriber> micSpeech;
  X11InputMonitoring input;
  std::unique_ptr<DesktopPermissions> permissions;
  std::unique_ptr<X11RunningApps> runningApps;
  std::unique_ptr<FileManagerRevealer> revealer;
  DesktopSettingsOpener settingsOpener;
  NoLocalKeys localKeys;
  std::unique_ptr<SessionModel> model_;
};

TEST_F(SessionEndToEnd, TheAppsSpeechAndATypedNoteReachTheTranscript) {
  makeModel();
  SessionState& state = model_->state();
  ASSERT_TRUE(state.screenGranted());
  ASSERT_TRUE(state.speechGranted());

  // The app waits three seconds in silence, then says its sentence.
  ChildProcess app({(dir / appID).string(), (dir / "quiet.wav").string(),
                    (dir / "speech.wav").string()});
  ASSERT_TRUE(runUntil(
      [&] {
        model_->refreshApps();
        const auto& apps = state.apps();
        return std::any_of(apps.begin(), apps.end(),
                           [&](const RunningApp& a) { return a.bundleID == appID; });
      },
      10s));
  state.setSelectedBundleID(appID);
  model_->saveAppSelection();
  bool started = false;
  model_->start([&] { started = true; });
  ASSERT_TRUE(runUntil([&] { return started; }, 20s));
  ASSERT_TRUE(state.isCapturing()) << state.status();
  EXPECT_EQ(state.status(), "Listening.");

  const std::string tavroLine = "Tavro: " + sentence;
  ASSERT_TRUE(runUntil([&] { return anyLineEndsWith(transcript(), tavroLine); }, 30s))
      << "status: " << state.status();
  const auto& lines = state.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const DisplayLine& line) {
    return !line.isPartial && line.speaker == "Tavro" && line.body == sentence &&
           line.stamp.colorHex == "#FF9EC7" && line.time.size() == 8;
  }));

  state.setNote("remember to ask about the lighthouse");
  model_->addNote();
  EXPECT_EQ(state.note(), "");
  EXPECT_TRUE(anyLineEndsWith(transcript(), "Me (typed): remember to ask about the lighthouse"));

  bool stopped = false;
  model_->stop([&] { stopped = true; });
  ASSERT_TRUE(runUntil([&] { return stopped; }, 10s));
  EXPECT_EQ(state.status(), "Stopped.");
  const auto file = transcript();
  ASSERT_GE(file.size(), 4u);
  EXPECT_TRUE(file[0].starts_with("# "));
  const auto stopLine = std::find_if(file.begin(), file.end(), [](const std::string& line) {
    return line.starts_with("# Stopped: [");
  });
  EXPECT_NE(stopLine, file.end());
  EXPECT_TRUE(file.back().ends_with("--- Session stopped ---"));
  // The choice was stored in the real settings file, with its kind.
  EXPECT_EQ(QSettingsStore((dir / "Quillory.conf").string()).string("tavroBundleID"), appID);
}

TEST_F(SessionEndToEnd, BothRecognizersAlwaysOnGiveTheAppAndTheMicrophoneALabelledLineEach) {
  makeModel([](QSettingsStore& stored) { stored.setValue("pushToTalkEnabled", false); });
  SessionState& state = model_->state();
  ASSERT_TRUE(state.micGranted());
  const auto app = startSessionOnApp();
  ASSERT_TRUE(state.isCapturing());
  EXPECT_TRUE(logged("Me mode always-on, server. Tavro stays on-device. A clash switches to one "
                     "recognizer at a time."));
  EXPECT_TRUE(runUntil([&] { return state.bothRecognizers(); }, 10s));
  EXPECT_EQ(state.status(), "Listening. Tavro and Me are both captioning.");

  ASSERT_TRUE(runUntil([&] { return anyLineEndsWith(transcript(), "Tavro: " + sentence); }, 30s))
      << "status: " << state.status();
  speakIntoTheMicrophone();
  ASSERT_TRUE(runUntil([&] { return anyLineEndsWith(transcript(), "Me: " + userSentence); }, 30s))
      << "status: " << state.status();
  EXPECT_TRUE(shows("Tavro", sentence));
  EXPECT_TRUE(shows("Me", userSentence));
  // Each side heard only its own stream.
  EXPECT_FALSE(anyLineEndsWith(transcript(), "Me: " + sentence));
  EXPECT_FALSE(anyLineEndsWith(transcript(), "Tavro: " + userSentence));

  bool stopped = false;
  model_->stop([&] { stopped = true; });
  ASSERT_TRUE(runUntil([&] { return stopped; }, 10s));
  EXPECT_FALSE(state.micCaptioningOff());
}

TEST_F(SessionEndToEnd, PushToTalkHearsTheUserOnlyWhileTheKeyIsHeldAndPausesTheTavro) {
  testing::KeyInjector keys;
  ASSERT_TRUE(keys.connected());
  makeModel();
  SessionState& state = model_->state();
  const auto app = startSessionOnApp();
  ASSERT_TRUE(state.isCapturing());
  ASSERT_TRUE(logged("push-to-talk event tap success key=Right Super"));
  ASSERT_TRUE(runUntil([&] { return anyLineEndsWith(transcript(), "Tavro: " + sentence); }, 30s))
      << "status: " << state.status();

  // Without the key the user is not heard.
  speakIntoTheMicrophone();
  runUntil([] { return false; }, 3s);
  EXPECT_FALSE(anyLineEndsWith(transcript(), "Me: " + userSentence));

  keys.press(xSuperR);
  ASSERT_TRUE(runUntil([&] { return logged("Me task opened. mode server. preroll 0.5s"); }, 5s));
  EXPECT_TRUE(logged("Pausing Tavro recognition while Right Super is held."));
  EXPECT_TRUE(logged("tavro.speech.tavro: paused"));
  speakIntoTheMicrophone();
  runUntil([] { return false; }, 500ms);
  // Held so far, the user's words are not a line yet.
  EXPECT_FALSE(anyLineEndsWith(transcript(), "Me: " + userSentence));
  keys.release(xSuperR);
  ASSERT_TRUE(runUntil([&] { return logged("Right Super up"); }, 5s));
  ASSERT_TRUE(runUntil([&] { return anyLineEndsWith(transcript(), "Me: " + userSentence); }, 20s))
      << "status: " << state.status();
  EXPECT_TRUE(shows("Me", userSentence));
  EXPECT_TRUE(logged("Right Super tail elapsed. Ending Me audio."));
  EXPECT_TRUE(runUntil([&] { return logged("Tavro recognition resumed."); }, 5s));
  EXPECT_FALSE(logged("Me task did not close after Right Super. Resuming Tavro."));

  bool stopped = false;
  model_->stop([&] { stopped = true; });
  ASSERT_TRUE(runUntil([&] { return stopped; }, 10s));
}

}  // namespace
}  // namespace quillory
