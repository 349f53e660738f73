/*
 * Drives an app audio capture against a fake sound service, fake screen content and a clock moved
 * by hand. The tests start the capture, make the service play audio, end the stream or announce an
 * output change, then read what the callbacks collected. Notices for the main thread wait in the
 * clock until runPending. Audio and pictures are handled on other threads, so a test has to stop
 * the capture or wait before it checks them.
 */
#include "capture/audio/app_audio_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/manual_scheduler.h"
#include "tests/support/capture/fake_app_audio_service.h"
#include "tests/support/capture/fake_capture_content.h"

namespace quillory {
namespace {

using testing::FakeAppAudioService;
using testing::FakeCaptureContent;

class AppAudioCaptureTest : public ::testing::Test {
 protected:
  AppAudioCaptureTest() {
    // One process per app. 100 and 200 belong to org.tavro, by equal ID and by dotted extension;
    // org.tavroplus shares the letters but not the dot, so 300 must stay out.
    content.content.applications = {{"org.tavro", "Tavro", {100}},
                                    {"org.tavro.agent", "Agent", {200}},
                                    {"org.tavroplus", "Other", {300}}};
    content.content.displays = {{1, {0, 0, 1280, 800}}};
    content.content.mainDisplayID = 1;
    capture.onDiagnostic = [this](const std::string& line) { lines.push_back(line); };
    capture.onStopped = [this](const PlatformError& error) { stops.push_back(error.domain()); };
    capture.onBuffer = [this](const PCMBufferPtr& buffer) { buffers.push_back(buffer); };
  }

  int linesStartingWith(const std::string& prefix) const {
    int count = 0;
    // With position 0, rfind tries a match only at the start of the line; the comparison then adds
    // 1 or 0.
    for (const auto& line : lines) count += line.rfind(prefix, 0) == 0;
    return count;
  }

  FakeCaptureContent content;
  FakeAppAudioService service;
  ManualScheduler clock;
  std::vector<std::string> lines;
  std::vector<std::string> stops;
  std::vector<PCMBufferPtr> buffers;
  // Declared last, so it is destroyed first, while the fakes it refers to and the vectors its
  // callbacks write to still exist.
  AppAudioCapture capture{content, service, clock, clock};
};

// 960 frames of two interleaved channels, which is 20 ms at 48000 Hz.
const std::vector<float> someAudio(960 * 2, 0.5f);

TEST_F(AppAudioCaptureTest, CapturesTheChosenAppAndThoseExtendingItAfterADot) {
  capture.start("org.tavro");
  EXPECT_TRUE(service.target.ownsProcess(100));
  EXPECT_TRUE(service.target.ownsProcess(200));
  EXPECT_FALSE(service.target.ownsProcess(300));
  EXPECT_TRUE(service.target.isRunning());
  // The target looks at the present list of apps, not at the one seen when the capture started, so
  // emptying the list turns isRunning false.
  content.content.applications.clear();
  EXPECT_FALSE(service.target.isRunning());
  capture.stop();
}

TEST_F(AppAudioCaptureTest, AnAppThatIsNotRunningIsTheCaptureError) {
  // Caught by hand because EXPECT_THROW would check the type alone, and the message matters here.
  try {
    capture.start("org.absent");
    FAIL() << "no error";
  } catch (const CaptureError& error) {
    EXPECT_EQ(std::string(error.what()),
              "That app isn't available to capture. Refresh the list and try again.");
  }
  EXPECT_EQ(service.live, nullptr);
}

TEST_F(AppAudioCaptureTest, AnUnexpectedEndIsReportedOnceAndAnAskedStopNever) {
  capture.start("org.tavro");
  service.end();
  // The stream has already been reported as ended, so this second end must add nothing to stops.
  service.end();
  EXPECT_EQ(stops, (std::vector<std::string>{"PulseAudio"}));
  capture.stop();
  capture.start("org.tavro");
  capture.stop();
  service.end();  // the stop's own end of stream
  EXPECT_EQ(stops.size(), 1u);
  // A start that throws has already told its caller. An end that arrives afterwards must not be
  // reported as well.
  service.failStart = true;
  EXPECT_THROW(capture.start("org.tavro"), PlatformError);
  service.end();
  EXPECT_EQ(stops.size(), 1u);
}

TEST_F(AppAudioCaptureTest, ASecondStartReplacesTheRunningStreamWithoutAStopReport) {
  // The old stream may signal its end while the second start is stopping it. That end is part of
  // the restart and must not reach onStopped.
  service.endOnStop = true;
  capture.start("org.tavro");
  capture.start("org.tavro");
  EXPECT_NE(service.live, nullptr);
  EXPECT_EQ(service.streamsAlive, 1);
  EXPECT_TRUE(stops.empty());
  service.end();  // the new stream's own unexpected end is still reported
  EXPECT_EQ(stops.size(), 1u);
  capture.stop();
  EXPECT_EQ(service.streamsAlive, 0);
}

TEST_F(AppAudioCaptureTest, EveryStartWritesTheFormatLineAgainAlsoAfterAnUnexpectedEnd) {
  capture.start("org.tavro");
  service.play(someAudio);
  service.play(someAudio);
  service.end();
  capture.stop();  // nothing to stop any more
  capture.start("org.tavro");
  service.play(someAudio);
  capture.stop();
  // Three buffers over two starts give two lines: one for each start, not one for each buffer. The
  // prefix stops at rms= so that the measured value plays no part.
  EXPECT_EQ(linesStartingWith("SCStream 48000.0 Hz 2 ch float32 interleaved -> 16000.0 Hz 1 ch "
                              "float32 planar rms="),
            2);
  ASSERT_FALSE(buffers.empty());
  for (const auto& buffer : buffers) EXPECT_EQ(buffer->format(), AudioFormat::target());
}

TEST_F(AppAudioCaptureTest, BadBuffersAreLoggedAtTheFirstAndThirtiethFailure) {
  capture.start("org.tavro");
  // 31 failures give two lines. Failures 2 to 29 are counted silently, and the 31st shows that
  // logging does not go on for each failure after the thirtieth.
  for (int i = 0; i < 31; ++i) service.playGarbage();
  capture.stop();  // waits for the audio queue
  EXPECT_EQ(lines,
            (std::vector<std::string>{"CMSampleBuffer to PCM failed (failures=1, buffers=0)",
                                      "CMSampleBuffer to PCM failed (failures=30, buffers=0)"}));
}

TEST_F(AppAudioCaptureTest, OutputWatchIsInstalledOnceAndRetriedAfterAFailure) {
  service.failWatch = true;
  capture.watchOutputDevice();
  EXPECT_EQ(lines, (std::vector<std::string>{"output-device listener failed osstatus=6"}));
  service.failWatch = false;
  capture.watchOutputDevice();
  capture.watchOutputDevice();
  // Three calls, two of which reached the service: the one that failed and the one that succeeded.
  // The last found the listener installed and did nothing.
  EXPECT_EQ(service.watchCalls, 2);
  int changes = 0;
  capture.onOutputDeviceChanged = [&] { ++changes; };
  service.onChanged();
  EXPECT_EQ(changes, 0);  // only on the main thread
  clock.runPending();
  EXPECT_EQ(changes, 1);
}

TEST_F(AppAudioCaptureTest, TheFirstAskForAPictureTakesOneAtOnceOfTheDisplayTheWindowIsOnNow) {
  const ShareableWindow onFirst{7, 0, true, {100, 100, 800, 600}, "Tavro", "org.tavro"};
  // The displays meet at x = 1280, so a window at x = 100 is on display 1 and one at x = 1400 is
  // on display 2.
  content.content.displays = {{1, {0, 0, 1280, 800}}, {2, {1280, 0, 1280, 800}}};
  content.content.windows = {onFirst};
  content.displayImage = BitmapImage{2, 1, std::vector<uint8_t>(8, 9)};
  capture.start("org.tavro");
  // The window moves while nothing asks for pictures, so nothing follows it yet.
  ShareableWindow onSecond = onFirst;
  onSecond.frame.x = 1400;
  content.content.windows = {onSecond};
  EXPECT_EQ(content.picturesAsked(), 0u);

  EXPECT_FALSE(capture.latestFrame(2.0).has_value());  // none taken yet
  // The picture is taken on another thread, so the test waits for the request before it reads
  // which display was asked for.
  const auto displays = content.awaitPictures(1);
  ASSERT_FALSE(displays.empty());
  EXPECT_EQ(displays.front(), 2u);
  EXPECT_EQ(linesStartingWith("capture display 2"), 1);

  // It is stored on the capture's thread just after it was taken.
  std::optional<StreamFrame> stored;
  // The limit is in real time, since the manual clock does not move by itself. A picture that is
  // never stored fails the test after ten seconds instead of hanging it.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!stored && std::chrono::steady_clock::now() < limit) {
    stored = capture.latestFrame(2.0);
    if (!stored) std::this_thread::yield();
  }
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->image, *content.displayImage);
  EXPECT_DOUBLE_EQ(stored->age, 0.0);  // virtual time stands still
  clock.advance(1.5);
  const auto frame = capture.latestFrame(2.0);
  ASSERT_TRUE(frame.has_value());
  EXPECT_DOUBLE_EQ(frame->age, 1.5);
  // The argument is the greatest age accepted: the picture, now 1.5 seconds old, passes for 2.0
  // and is refused for 1.0.
  EXPECT_FALSE(capture.latestFrame(1.0).has_value());
  capture.stop();
}

TEST(AppAudioCaptureLifetime, AnOutputChangeAfterTheCaptureIsGoneReachesNothing) {
  FakeCaptureContent content;
  FakeAppAudioService service;
  ManualScheduler clock;
  int changes = 0;
  auto capture = std::make_unique<AppAudioCapture>(content, service, clock, clock);
  capture->onOutputDeviceChanged = [&] { ++changes; };
  capture->watchOutputDevice();
  capture.reset();
  service.onChanged();  // the sound server's listener outlives the capture
  // Without this, a callback still waiting in the scheduler would go unnoticed and the check below
  // would prove nothing.
  clock.runPending();
  EXPECT_EQ(changes, 0);
}

TEST(CaptureStopReason, NamesTheDomainAndCode) {
  EXPECT_EQ(captureStopReason(PlatformError("PulseAudio", 11, "x")),
            "Capture stopped (PulseAudio 11)");
  // Code -3817 gets the screen sharing wording although the domain is a made-up one, and the
  // domain is left out of the text.
  EXPECT_EQ(captureStopReason(PlatformError("any", -3817, "x")),
            "Screen sharing stopped (error -3817)");
}

}  // namespace
}  // namespace quillory
