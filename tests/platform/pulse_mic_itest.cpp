// Needs the private sound server of scripts/test (PULSE_SERVER, QUILLORY_TEST_MIC_SINK).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "capture/audio/mic_capture.h"
#include "platform/pulse/pulse_mic_input.h"
#include "runtime/clock.h"
#include "runtime/manual_scheduler.h"
#include "tests/platform/audio_test_support.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using namespace std::chrono_literals;
using testing::eventually;

std::string micSink() {
  const char* sink = std::getenv("QUILLORY_TEST_MIC_SINK");
  return sink ? sink : "quillory_mic_feed";
}

class PulseMic : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "needs the sound server of scripts/test";
    defaultSource_ = testing::output("pactl get-default-source");
    while (!defaultSource_.empty() && defaultSource_.back() == '\n') defaultSource_.pop_back();
    capture.onBuffer = [this](const PCMBufferPtr& buffer) { audio.add(buffer); };
    capture.onLevel = [this](float level) { audio.addLevel(level); };
    capture.onConfigurationChange = [this] { ++notices; };
  }
  void TearDown() override {
    capture.stop();
    if (!defaultSource_.empty()) testing::run("pactl set-default-source " + defaultSource_);
  }

  // Notices seen on the main thread, which the tests pump.
  int noticesOnMain() {
    mainThread.runPending();
    return notices.load();
  }

  SystemClock clock;
  ManualScheduler mainThread;
  MicCapture capture{pulseMicInputFactory(), clock, mainThread};
  testing::BufferCollector audio;
  std::atomic<int> notices{0};
  std::string defaultSource_;
};

TEST_F(PulseMic, SpeechIntoTheMicrophoneArrivesAs16kMonoWithItsLevel) {
  testing::TempDir dir;
  testing::makeSpeech(dir / "speech.wav", "Hello there. The quick brown fox jumps over the dog.");
  capture.start();
  ASSERT_TRUE(capture.isRunning());
  const size_t silentFrames = audio.samples().size();
  testing::ChildProcess player(
      {"paplay", "--latency-msec=30", "-d", micSink(), (dir / "speech.wav").string()});
  ASSERT_TRUE(player.waitExit(20s));
  ASSERT_TRUE(audio.waitFrames(silentFrames + 16000, 5s));
  capture.stop();

  for (const auto& format : audio.formats()) ASSERT_EQ(format, AudioFormat::target());
  EXPECT_GT(testing::rms(audio.samples()), 0.01);
  const auto levels = audio.levels();
  ASSERT_FALSE(levels.empty());
  EXPECT_GT(*std::max_element(levels.begin(), levels.end()), 0.02f);
}

TEST_F(PulseMic, ADefaultSourceChangeFiresTheNoticeOnce) {
  capture.start();
  ASSERT_TRUE(capture.isRunning());
  ASSERT_TRUE(testing::run("pactl set-default-source " + micSink() + ".monitor"));
  EXPECT_TRUE(eventually([&] { return noticesOnMain() >= 1; }, 5s));
  // A second notice of the same change would come within the server's next round trips.
  testing::output("pactl info");
  EXPECT_FALSE(eventually([&] { return noticesOnMain() > 1; }, 500ms));
  EXPECT_EQ(notices.load(), 1);
}

TEST_F(PulseMic, WithoutASoundServerStartFailsClearlyAndLeavesNothingRunning) {
  capture.start();
  ASSERT_TRUE(capture.isRunning());
  capture.stop();
  const int threads = testing::threadCount();
  const int files = testing::openFileCount();
  capture.start();
  ASSERT_TRUE(capture.isRunning());

  testing::TempDir dir;
  const std::string server = std::getenv("PULSE_SERVER");
  setenv("PULSE_SERVER", ("unix:" + (dir / "nobody-listens").string()).c_str(), 1);
  try {
    capture.start();
    ADD_FAILURE() << "started without a server";
  } catch (const PlatformError& error) {
    EXPECT_EQ(error.domain(), "PulseAudio");
    EXPECT_NE(std::string(error.what()).find("sound server"), std::string::npos) << error.what();
  }
  setenv("PULSE_SERVER", server.c_str(), 1);
  EXPECT_FALSE(capture.isRunning());
  EXPECT_EQ(testing::threadCount(), threads);
  EXPECT_EQ(testing::openFileCount(), files);
}

TEST_F(PulseMic, AHundredStartsAndStopsLeaveNoStreamThreadOrFileBehind) {
  capture.start();
  capture.stop();
  const int streams = testing::sourceOutputCount();
  const int threads = testing::threadCount();
  const int files = testing::openFileCount();
  for (int i = 0; i < 100; ++i) {
    capture.start();
    ASSERT_TRUE(capture.isRunning()) << "round " << i;
    capture.stop();
  }
  EXPECT_FALSE(capture.isRunning());
  EXPECT_EQ(testing::threadCount(), threads);
  EXPECT_EQ(testing::openFileCount(), files);
  EXPECT_TRUE(eventually([&] { return testing::sourceOutputCount() == streams; }, 3s));
}

}  // namespace
}  // namespace quillory
