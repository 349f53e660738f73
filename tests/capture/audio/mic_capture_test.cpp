/*
 * Drives a microphone capture with a scripted input in place of a sound server. Each test sets the
 * script to fail, send a notice, lose the input or deliver samples, then checks the running state,
 * the callbacks and the log lines. A notice goes from the input through the scheduler to the
 * owner, so its count changes only once runPending has been called. The capture and the test share
 * one script object, which is why changing it in mid-test takes effect.
 */
#include "capture/audio/mic_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/manual_scheduler.h"
#include "tests/support/capture/fake_mic_input.h"

namespace quillory {
namespace {

using testing::FakeInputScript;

class MicCaptureTest : public ::testing::Test {
 protected:
  MicCaptureTest() : capture(testing::fakeMicInputs(script), clock, clock) {
    capture.onDiagnostic = [this](const std::string& line) { lines.push_back(line); };
    capture.onConfigurationChange = [this] { ++notices; };
  }

  void deliver(const std::vector<float>& samples) {
    // The size is in bytes, not samples. The audio only points into the caller's vector, often a
    // temporary, so whatever is kept after the call has to be a copy.
    script.tap(ServerAudio{script.format, samples.data(), samples.size() * sizeof(float)});
  }

  int linesStartingWith(const std::string& prefix) const {
    int count = 0;
    for (const auto& line : lines) count += line.rfind(prefix, 0) == 0;
    return count;
  }

  // The script and the clock come before the capture because its constructor is given both.
  FakeInputScript script;
  ManualScheduler clock;
  MicCapture capture;
  std::vector<std::string> lines;
  int notices = 0;
};

TEST_F(MicCaptureTest, FailedStartAfterARunningInputLeavesItNotRunning) {
  struct Case {
    std::string name;
    std::function<void(FakeInputScript&)> breakIt;
  };
  const std::vector<Case> cases = {
      {"no input could be made", [](FakeInputScript& s) { s.makeThrows = true; }},
      {"no sound server", [](FakeInputScript& s) { s.formatThrows = true; }},
      {"unusable format", [](FakeInputScript& s) { s.format.rate = 0; }},
      {"input does not start", [](FakeInputScript& s) { s.startThrows = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigned in place, since the inputs refer to this very object; it also clears the failure
    // set by the case before.
    script = FakeInputScript{};
    capture.start();
    ASSERT_TRUE(capture.isRunning());
    c.breakIt(script);
    // This start meets an input that is already running. When it fails the old input must not
    // count as running either, or the owner would believe the microphone still works.
    EXPECT_ANY_THROW(capture.start());
    EXPECT_FALSE(capture.isRunning());
    // And the capture is not stuck: a working input starts again and its notices arrive.
    script = FakeInputScript{};
    capture.start();
    EXPECT_TRUE(capture.isRunning());
    // Notices add up over the cases, so only the difference is checked.
    const int before = notices;
    script.notice();
    clock.runPending();
    EXPECT_EQ(notices, before + 1);
    capture.stop();
  }
}

TEST_F(MicCaptureTest, UnusableFormatIsTheMicrophoneError) {
  script.format.channels = 0;
  try {
    capture.start();
    FAIL() << "no error";
  } catch (const CaptureError& error) {
    EXPECT_EQ(std::string(error.what()), "The microphone didn't report a usable audio format.");
  }
  EXPECT_FALSE(capture.isRunning());
}

TEST_F(MicCaptureTest, NoticesReachTheOwnerOnlyWhileNoStartOrStopRuns) {
  // Runs inside capture.start(), so both the notice and the nested start fall in the middle of it.
  script.duringStart = [this] {
    script.notice();
    capture.start();  // a second start while the first runs does nothing
  };
  capture.start();
  // Shows that the notice was dropped and is not just waiting in the scheduler.
  clock.runPending();
  EXPECT_EQ(notices, 0);
  EXPECT_EQ(script.made, 2);  // the one made at creation and the one of this start
  script.notice();
  // The input's thread only posts it: the owner restarts the input from the main thread.
  EXPECT_EQ(notices, 0);
  clock.runPending();
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(lines.back(), "AVAudioEngineConfigurationChange. Restarting the input tap.");
  EXPECT_EQ(lines.front(), "mic engine running=true 48000.0Hz ch=1");
}

// Wherever a loss of the input falls, the owner learns of it, and isRunning turns false.
TEST_F(MicCaptureTest, ALostInputIsReportedWheneverItGoes) {
  struct Case {
    std::string name;
    std::function<void(FakeInputScript&)> arrange;  // before start
    bool loseAfterStart;
    int notices;              // a notice makes the owner start again,
    std::string runningLine;  // as does a start that ends with the input not running
  };
  // In the first row the input is gone before the capture looks: the line says running=false, and
  // with start itself ending not running, no notice follows. In the second the check has already
  // passed, so the line says true and the notice is the only way to learn of the loss. The third
  // loses the input after start is over, with the same outcome.
  const std::vector<Case> cases = {
      {"inside the input's start", [](FakeInputScript& s) { s.duringStart = [&s] { s.lose(); }; },
       false, 0, "mic engine running=false 48000.0Hz ch=1"},
      {"right after the capture found it running",
       [](FakeInputScript& s) { s.afterRunningCheck = [&s] { s.lose(); }; }, false, 1,
       "mic engine running=true 48000.0Hz ch=1"},
      {"after start returned", [](FakeInputScript&) {}, true, 1,
       "mic engine running=true 48000.0Hz ch=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    script = FakeInputScript{};
    notices = 0;
    lines.clear();
    c.arrange(script);
    capture.start();
    if (c.loseAfterStart) script.lose();
    // Needed before the counts are read, because the loss reaches the owner through the scheduler.
    clock.runPending();
    EXPECT_FALSE(capture.isRunning());
    EXPECT_EQ(notices, c.notices);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), c.runningLine);
    if (c.notices > 0) {
      EXPECT_EQ(lines.back(), "AVAudioEngineConfigurationChange. Restarting the input tap.");
    }
    // The owner's restart brings it back.
    script.duringStart = nullptr;
    capture.start();
    EXPECT_TRUE(capture.isRunning());
    capture.stop();
  }
}

// A notice without a loss reaches the owner but must not turn isRunning false.
TEST_F(MicCaptureTest, ANoticeOfARunningInputKeepsItRunning) {
  capture.start();
  script.notice();
  clock.runPending();
  EXPECT_EQ(notices, 1);
  EXPECT_TRUE(capture.isRunning());
}

TEST_F(MicCaptureTest, ConvertsMetersAndLogsTheFirstBufferOfEveryStart) {
  std::vector<PCMBufferPtr> buffers;
  std::vector<float> levels;
  capture.onBuffer = [&](const PCMBufferPtr& buffer) { buffers.push_back(buffer); };
  capture.onLevel = [&](float level) { levels.push_back(level); };
  // Two rounds of two buffers make four deliveries but only two log lines, since the first buffer
  // is counted anew after each start. 4800 frames are 0.1 s at 48000 Hz.
  for (int round = 0; round < 2; ++round) {
    capture.start();
    deliver(std::vector<float>(4800, 0.5f));
    deliver(std::vector<float>(4800, 0.5f));
    capture.stop();
  }
  EXPECT_EQ(linesStartingWith("mic first buffer 48000.0Hz ch=1 rms=0.5000 frames=4800"), 2);
  ASSERT_FALSE(buffers.empty());
  for (const auto& buffer : buffers) EXPECT_EQ(buffer->format(), AudioFormat::target());
  ASSERT_FALSE(levels.empty());
  // The input is a constant 0.5. The bound rules out silence without asking for an exact level
  // after conversion.
  EXPECT_GT(levels.front(), 0.3f);
}

TEST_F(MicCaptureTest, TargetFormatBuffersAreHandedOnThemselves) {
  // Already the target format, 16000 Hz with one float channel, so nothing has to be converted:
  // one delivery gives one buffer with all 1600 frames and the exact sample value.
  script.format = StreamSampleSpec{StreamSampleFormat::float32, 16000, 1};
  std::vector<PCMBufferPtr> buffers;
  capture.onBuffer = [&](const PCMBufferPtr& buffer) { buffers.push_back(buffer); };
  capture.start();
  deliver(std::vector<float>(1600, 0.25f));
  ASSERT_EQ(buffers.size(), 1u);
  EXPECT_EQ(buffers[0]->frameLength(), 1600u);
  EXPECT_EQ(buffers[0]->floatChannel(0)[0], 0.25f);
}

}  // namespace
}  // namespace quillory
