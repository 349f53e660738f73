// A whole caption session on the real services of scripts/test (PULSE_SERVER, DISPLAY, the
// speech model): the test app's speech reaches the transcript and the shown lines under the
// tavro's name, a typed note under the user's, and Stop writes the stop time.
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
#include "tests/support/qt/qt_test_loop.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;

const std::string sentence = "the children played in the garden until dinner";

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
    // A grammar of the test's sentence, so the words come out exactly.
    testing::writeFile(dir / "sentences.gram",
                       "#JSGF V1.0;\ngrammar sentences;\npublic <sentence> = " + sentence + ";\n");
    model = SphinxModel::standard();
    model.grammar = (dir / "sentences.gram").string();
    // The app's own name: /proc shows the processes of every test run on the machine.
    appID = "tavro_app_" + std::to_string(getpid());
    std::filesystem::copy_file(QUILLORY_TAVRO_APP, dir / appID);
    ASSERT_TRUE(testing::run("sox -n -r 16000 -c 1 '" + (dir / "quiet.wav").string() +
                             "' trim 0 3"));
    testing::makeSpeech(dir / "speech.wav", sentence);
  }

  void TearDown() override {
    model_.reset();
    if (tavroSpeech) tavroSpeech->stop();
    if (micSpeech) micSpeech->stop();
  }

  void makeModel() {
    main = std::make_unique<QtScheduler>();
    settings = std::make_unique<QSettingsStore>((dir / "Quillory.conf").string());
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

}  // namespace
}  // namespace quillory
