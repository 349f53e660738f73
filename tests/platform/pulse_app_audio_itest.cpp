// Needs the private sound server and X display of scripts/test (PULSE_SERVER, DISPLAY).
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "capture/audio/app_audio_capture.h"
#include "platform/pulse/pulse_app_audio_service.h"
#include "platform/x11/x11_capture_content.h"
#include "runtime/clock.h"
#include "runtime/manual_scheduler.h"
#include "tests/platform/audio_test_support.h"
#include "tests/platform/own_sound_server.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::eventually;
using testing::OwnServer;

constexpr double rate = 16000;

// How far above its neighbours a frequency stands in the captured audio.
double prominence(const std::vector<float>& samples, double hz) {
  const double neighbours =
      (testing::tonePower(samples, rate, hz - 300) + testing::tonePower(samples, rate, hz + 300)) /
      2;
  return testing::tonePower(samples, rate, hz) / std::max(neighbours, 1e-12);
}

// The strongest 0.1 s of one frequency, against the mean power of all the samples: 1/4 of the
// squared amplitude of a sine that fills a segment. A Goertzel over the whole capture is no
// measure of a leak: the speech, synthesised at 8 kHz, holds nothing above 4 kHz, and the little
// that its edges spread there changes with where the capture starts, standing out from its
// neighbours up to 38-fold at some starts without any tone. Short Hann-windowed segments
// keep it away; they half overlap, padded with silence at both ends, so every sample weighs at
// least 1/2 in one of them.
double peakShare(const std::vector<float>& samples, double hz) {
  constexpr size_t length = 1600;
  std::vector<float> padded(length / 2, 0.0f);
  padded.insert(padded.end(), samples.begin(), samples.end());
  padded.resize(padded.size() + length, 0.0f);
  const double coefficient = 2 * std::cos(2 * M_PI * hz / rate);
  double strongest = 0;
  for (size_t start = 0; start + length <= padded.size(); start += length / 2) {
    double previous = 0, beforePrevious = 0, weights = 0;
    for (size_t i = 0; i < length; ++i) {
      const double weight =
          0.5 - 0.5 * std::cos(2 * M_PI * (static_cast<double>(i) + 0.5) / length);
      const double current = padded[start + i] * weight + coefficient * previous - beforePrevious;
      beforePrevious = previous;
      previous = current;
      weights += weight;
    }
    const double power = previous * previous + beforePrevious * beforePrevious -
                         coefficient * previous * beforePrevious;
    strongest = std::max(strongest, power / (weights * weights));
  }
  const double mean = testing::rms(samples) * testing::rms(samples);
  return strongest / std::max(mean, 1e-12);
}

std::vector<float> tail(const std::vector<float>& samples, size_t count) {
  if (samples.size() <= count) return samples;
  return {samples.end() - static_cast<std::ptrdiff_t>(count), samples.end()};
}

class PulseAppAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("PULSE_SERVER") || !std::getenv("DISPLAY")) {
      GTEST_SKIP() << "needs the sound server and display of scripts/test";
    }
    testing::makeSpeech(dir / "speech.wav",
                        "Good evening. I will tell you a story about a lighthouse keeper who "
                        "lived alone by the sea.");
    testing::makeTone(dir / "tone.wav", 5000, 12);
    testing::makeTone(dir / "later.wav", 1000, 4);
  }

  void makeCapture() {
    content = std::make_unique<X11CaptureContent>();
    service = std::make_unique<PulseAppAudioService>();
    capture = std::make_unique<AppAudioCapture>(*content, *service, clock, mainThread);
    capture->onBuffer = [this](const PCMBufferPtr& buffer) { audio.add(buffer); };
    capture->onLevel = [this](float level) { audio.addLevel(level); };
    capture->onStopped = [this](const PlatformError& error) {
      std::lock_guard guard(mutex);
      stops.push_back(error.domain() + " " + std::to_string(error.code()));
    };
  }

  // The identifier the running-app list reports for the test app's process.
  std::string identifierOf(pid_t pid) {
    std::string found;
    eventually(
        [&] {
          for (const auto& app : content->currentContent().applications) {
            for (int32_t owner : app.processIDs) {
              if (owner == pid) found = app.bundleID;
            }
          }
          return !found.empty();
        },
        10s);
    return found;
  }

  std::vector<std::string> stopsSoFar() {
    std::lock_guard guard(mutex);
    return stops;
  }

  testing::TempDir dir;
  SystemClock clock;
  ManualScheduler mainThread;  // pumped by the tests that wait for main-thread notices
  std::unique_ptr<X11CaptureContent> content;
  std::unique_ptr<PulseAppAudioService> service;
  std::unique_ptr<AppAudioCapture> capture;
  testing::BufferCollector audio;
  std::mutex mutex;
  std::vector<std::string> stops;
};

// How both apps play: as PulseAudio clients, or as PipeWire's own clients, whose streams name
// their process only on their client (PipeWire only).
struct Players {
  std::string name;
  std::vector<std::string> tavroAppOptions;
  std::vector<std::string> otherApp;  // plays the clip named after these
  bool nativePipeWire = false;
};

// Names the row in ctest's list.
void PrintTo(const Players& players, std::ostream* out) {
  *out << players.name;
}

class PulseAppAudioPlayers : public PulseAppAudio,
                             public ::testing::WithParamInterface<Players> {};

TEST_P(PulseAppAudioPlayers, CapturesTheAppsSpeechButNotAnotherAppsTone) {
  const Players& players = GetParam();
  if (players.nativePipeWire && !testing::soundServerIsPipeWire()) {
    GTEST_SKIP() << "native PipeWire clients need a PipeWire server";
  }
  makeCapture();
  auto toneArgs = players.otherApp;
  toneArgs.push_back((dir / "tone.wav").string());
  ChildProcess tone(toneArgs);
  std::vector<std::string> appArgs{QUILLORY_TAVRO_APP};
  appArgs.insert(appArgs.end(), players.tavroAppOptions.begin(), players.tavroAppOptions.end());
  appArgs.push_back((dir / "speech.wav").string());
  ChildProcess app(appArgs);
  const std::string bundleID = identifierOf(app.pid());
  ASSERT_FALSE(bundleID.empty());
  capture->start(bundleID);
  ASSERT_TRUE(audio.waitFrames(3 * 16000, 15s));
  if (players.nativePipeWire) {
    // Both apps play, and neither stream names its process: the capture found the app through
    // the stream's client.
    const auto streams = testing::output("pactl list sink-inputs");
    size_t playing = 0;
    for (size_t at = streams.find("Sink Input #"); at != std::string::npos;
         at = streams.find("Sink Input #", at + 1)) {
      ++playing;
    }
    EXPECT_EQ(playing, 2u) << streams;
    EXPECT_EQ(streams.find("application.process.id"), std::string::npos) << streams;
  }
  capture->stop();

  const auto samples = audio.samples();
  for (const auto& format : audio.formats()) ASSERT_EQ(format, AudioFormat::target());
  EXPECT_GT(testing::rms(samples), 0.01);
  // Without the other app's tone this measured at most 2e-5 (a capture that starts or ends on
  // a loud sample); recording every process measured 0.46, and 10 ms of the tone added anywhere
  // in a capture at least 0.057.
  EXPECT_LT(peakShare(samples, 5000), 1e-3);
  const auto levels = audio.levels();
  ASSERT_FALSE(levels.empty());
  EXPECT_GT(*std::max_element(levels.begin(), levels.end()), 0.02f);
  EXPECT_TRUE(stopsSoFar().empty());
}

INSTANTIATE_TEST_SUITE_P(
    , PulseAppAudioPlayers,
    ::testing::Values(Players{"PulseAudioClients", {}, {"paplay", "--latency-msec=30"}, false},
                      Players{"NativePipeWireClients", {"--pw-play"},
                              {"pw-play", "--latency=30ms"}, true}));

TEST_F(PulseAppAudio, FollowsANewStreamReportsTheQuitAndCapturesTheReopenedApp) {
  makeCapture();
  auto app = std::make_unique<ChildProcess>(std::vector<std::string>{
      QUILLORY_TAVRO_APP, (dir / "speech.wav").string(), (dir / "later.wav").string()});
  const std::string bundleID = identifierOf(app->pid());
  ASSERT_FALSE(bundleID.empty());
  capture->start(bundleID);
  // The 1 kHz clip plays from a second paplay that starts after the capture did.
  EXPECT_TRUE(eventually([&] { return prominence(tail(audio.samples(), 8000), 1000) > 50; }, 20s));

  app->terminate();
  EXPECT_TRUE(eventually([&] { return !stopsSoFar().empty(); }, 5s));
  EXPECT_EQ(stopsSoFar(), (std::vector<std::string>{"quillory.capture 1"}));

  app = std::make_unique<ChildProcess>(
      std::vector<std::string>{QUILLORY_TAVRO_APP, (dir / "later.wav").string()});
  ASSERT_EQ(identifierOf(app->pid()), bundleID);
  capture->stop();
  audio.clear();
  capture->start(bundleID);
  EXPECT_TRUE(eventually([&] { return prominence(tail(audio.samples(), 8000), 1000) > 50; }, 10s));
  capture->stop();
  EXPECT_EQ(stopsSoFar().size(), 1u);
}

TEST_F(PulseAppAudio, ReportsEachChangeOfTheDefaultOutputDeviceOnce) {
  makeCapture();
  std::atomic<int> changes{0};
  capture->onOutputDeviceChanged = [&] { ++changes; };
  std::string original = testing::output("pactl get-default-sink");
  while (!original.empty() && original.back() == '\n') original.pop_back();
  const char* other = std::getenv("QUILLORY_TEST_MIC_SINK");
  capture->watchOutputDevice();
  capture->watchOutputDevice();  // installs nothing more
  ASSERT_TRUE(
      testing::run(std::string("pactl set-default-sink ") + (other ? other : "quillory_mic_feed")));
  EXPECT_TRUE(eventually(
      [&] {
        mainThread.runPending();
        return changes.load() >= 1;
      },
      5s));
  ASSERT_TRUE(testing::run("pactl set-default-sink " + original));
  EXPECT_TRUE(eventually(
      [&] {
        mainThread.runPending();
        return changes.load() >= 2;
      },
      5s));
  testing::output("pactl info");
  EXPECT_FALSE(eventually(
      [&] {
        mainThread.runPending();
        return changes.load() > 2;
      },
      500ms));
  EXPECT_EQ(changes.load(), 2);
}

TEST_F(PulseAppAudio, StartsAndStopsLeaveNoStreamOrThreadBehind) {
  makeCapture();
  ChildProcess app({QUILLORY_TAVRO_APP, (dir / "tone.wav").string()});
  const std::string bundleID = identifierOf(app.pid());
  ASSERT_FALSE(bundleID.empty());
  capture->start(bundleID);
  ASSERT_TRUE(audio.waitFrames(1600, 10s));
  capture->stop();
  const int streams = testing::sourceOutputCount();
  const int threads = testing::threadCount();
  for (int i = 0; i < 10; ++i) {
    capture->start(bundleID);
    capture->start(bundleID);  // a start over a running stream replaces it
    capture->stop();
  }
  EXPECT_EQ(testing::threadCount(), threads);
  EXPECT_TRUE(eventually([&] { return testing::sourceOutputCount() == streams; }, 3s));
  EXPECT_TRUE(stopsSoFar().empty());
}

// Asking whether the app still runs goes to the window system, which can be slow to answer;
// the app's audio must keep coming meanwhile.
TEST_F(PulseAppAudio, AudioKeepsFlowingWhileTheAppCheckWaits) {
  PulseAppAudioService service;
  ChildProcess player({"paplay", "--latency-msec=30", (dir / "tone.wav").string()});
  std::mutex gate;
  std::condition_variable opened;
  bool open = false;
  std::atomic<bool> asked{false};
  std::atomic<size_t> bytes{0};
  AppAudioTarget target;
  target.ownsProcess = [pid = player.pid()](int candidate) { return candidate == pid; };
  target.isRunning = [&] {
    asked = true;
    std::unique_lock guard(gate);
    opened.wait_for(guard, 10s, [&] { return open; });
    return true;
  };
  AppAudioHandlers handlers;
  handlers.onAudio = [&](const ServerAudio& audio) { bytes += audio.size; };
  auto stream = service.makeStream(std::move(target), std::move(handlers));
  stream->start();
  EXPECT_TRUE(eventually([&] { return asked.load(); }, 5s));
  const size_t before = bytes.load();
  // Half a second of 48 kHz stereo float while the check has not answered.
  EXPECT_TRUE(eventually([&] { return bytes.load() > before + 48000 * 8 / 2; }, 5s));
  {
    std::lock_guard guard(gate);
    open = true;
  }
  opened.notify_all();
  stream->stop();
}

TEST_F(PulseAppAudio, ALostServerIsOneUnexpectedStopAndALaterStartWorksAgain) {
  OwnServer server(dir / "server");
  server.start();
  testing::ScopedEnvironment own("PULSE_SERVER", server.address());
  makeCapture();
  auto app = std::make_unique<ChildProcess>(
      std::vector<std::string>{QUILLORY_TAVRO_APP, (dir / "later.wav").string()});
  const std::string bundleID = identifierOf(app->pid());
  ASSERT_FALSE(bundleID.empty());
  capture->start(bundleID);
  EXPECT_TRUE(audio.waitFrames(8000, 10s));

  server.kill();
  EXPECT_TRUE(eventually([&] { return !stopsSoFar().empty(); }, 5s));
  const auto stopped = stopsSoFar();
  ASSERT_EQ(stopped.size(), 1u);
  EXPECT_EQ(stopped[0].rfind("PulseAudio ", 0), 0u) << stopped[0];
  EXPECT_NE(stopped[0], "PulseAudio 0");

  server.start();
  app = std::make_unique<ChildProcess>(
      std::vector<std::string>{QUILLORY_TAVRO_APP, (dir / "later.wav").string()});
  ASSERT_EQ(identifierOf(app->pid()), bundleID);
  capture->stop();
  audio.clear();
  capture->start(bundleID);
  EXPECT_TRUE(eventually([&] { return prominence(tail(audio.samples(), 8000), 1000) > 50; }, 10s));
  capture->stop();
  EXPECT_EQ(stopsSoFar().size(), 1u);
}

}  // namespace
}  // namespace quillory
