/*
 * Checks the loudness measurement and the buffer helpers around it: the RMS level of a buffer,
 * copying a buffer, describing a format in words, and the gate that limits how often a level is
 * reported. Most tests build small buffers whose result can be worked out by hand. The gate tests
 * move a manual clock between buffers, so no real time passes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "capture/audio/level_report_gate.h"
#include "capture/audio/pcm_buffer.h"
#include "runtime/manual_scheduler.h"

namespace quillory {
namespace {

TEST(RmsLevel, MeasuresChannelZeroOnSpacedSamples) {
  auto pattern = [](uint32_t frames, uint32_t every) {
    // 1 at every `every`-th frame, 0 elsewhere.
    std::vector<float> samples(frames, 0.0f);
    for (uint32_t i = 0; i < frames; i += every) samples[i] = 1.0f;
    return samples;
  };
  // Ones at odd frames only: reading every second sample from frame 0 meets nothing but zeros.
  auto odd = [](uint32_t frames) {
    std::vector<float> samples(frames, 0.0f);
    for (uint32_t i = 1; i < frames; i += 2) samples[i] = 1.0f;
    return samples;
  };
  std::vector<float> longSine(48000);
  for (size_t i = 0; i < longSine.size(); ++i) {
    // One second holds 440 whole cycles at amplitude 0.5, so the RMS is 0.5 / sqrt(2), about
    // 0.354.
    longSine[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * i / 48000.0));
  }
  struct Case {
    const char* name;
    std::vector<float> samples;
    float expected;
  };
  // The rows fit a step of frames / 240, rounded down and at least 1. 479 frames give step 1, so
  // all 239 ones are counted and the level is about 0.706. 480 give step 2 and miss every one.
  // 1600 give step 6, which lands on the ones alone.
  const std::vector<Case> cases = {
      {"no frames", {}, 0},
      {"one frame", {-0.25f}, 0.25f},
      {"constant", std::vector<float>(1000, 0.5f), 0.5f},
      {"479 frames: every sample", odd(479), std::sqrt(239.0f / 479.0f)},
      {"480 frames: every second sample", odd(480), 0},
      {"1600 frames: every sixth sample", pattern(1600, 6), 1},
      {"long sine", longSine, static_cast<float>(0.5 / std::sqrt(2.0))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(rmsLevel(*makeMonoBuffer(c.samples)), c.expected, 0.005f);
  }
}

TEST(RmsLevel, ReadsOnlyFloatAudioAndOnlyChannelZero) {
  PCMBuffer interleaved({48000, 2, SampleKind::float32, true}, 4);
  interleaved.setFrameLength(4);
  // Channel 0 alternates between 0.5 and -0.5, so its RMS is 0.5. Mixing in the ones of channel 1
  // would give about 0.79.
  const float frames[] = {0.5f, 1.0f, -0.5f, 1.0f, 0.5f, 1.0f, -0.5f, 1.0f};
  std::memcpy(interleaved.plane(0), frames, sizeof frames);
  EXPECT_FLOAT_EQ(rmsLevel(interleaved), 0.5f);

  PCMBuffer planar({48000, 2, SampleKind::float32, false}, 4);
  planar.setFrameLength(4);
  std::fill_n(planar.floatChannel(1), 4, 1.0f);
  EXPECT_EQ(rmsLevel(planar), 0.0f);

  PCMBuffer integers({48000, 1, SampleKind::int16, true}, 4);
  integers.setFrameLength(4);
  // Fills all four 2-byte samples with a nonzero value, so the 0 below comes from the sample kind
  // and not from silence.
  std::memset(integers.plane(0), 0x40, 8);
  EXPECT_EQ(rmsLevel(integers), 0.0f);
}

TEST(ClonePCMBuffer, CopiesFramesIntoAnIndependentBuffer) {
  PCMBuffer stereo({48000, 2, SampleKind::float32, false}, 100);
  stereo.setFrameLength(3);
  for (uint32_t c = 0; c < 2; ++c) {
    // Each sample names its place: channel 0 holds 0, 1, 2 and channel 1 holds 10, 11, 12.
    for (int i = 0; i < 3; ++i) stereo.floatChannel(c)[i] = float(c * 10 + i);
  }
  auto copy = clonePCMBuffer(stereo);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->format(), stereo.format());
  // The copy is only as large as the frames in use, 3, not the 100 the source has room for.
  EXPECT_EQ(copy->frameCapacity(), 3u);
  EXPECT_EQ(copy->frameLength(), 3u);
  // Changed after the copy was made: if both shared memory, the last check on the copy would read
  // -1 instead of 12.
  stereo.floatChannel(1)[2] = -1;
  EXPECT_EQ(copy->floatChannel(0)[2], 2.0f);
  EXPECT_EQ(copy->floatChannel(1)[2], 12.0f);

  auto mono = clonePCMBuffer(*makeMonoBuffer({0.1f, 0.2f}));
  ASSERT_TRUE(mono);
  EXPECT_EQ(mono->floatChannel(0)[1], 0.2f);

  PCMBuffer interleaved({48000, 2, SampleKind::float32, true}, 8);
  interleaved.setFrameLength(2);
  const float frames[] = {1, 2, 3, 4};
  std::memcpy(interleaved.plane(0), frames, sizeof frames);
  auto interleavedCopy = clonePCMBuffer(interleaved);
  ASSERT_TRUE(interleavedCopy);
  EXPECT_EQ(std::memcmp(interleavedCopy->plane(0), frames, sizeof frames), 0);

  PCMBuffer integers({16000, 1, SampleKind::int16, false}, 4);
  integers.setFrameLength(4);
  // Null is the answer for integer samples, for a buffer without frames and for one without
  // channels, so callers have to check for it.
  EXPECT_EQ(clonePCMBuffer(integers), nullptr);
  EXPECT_EQ(clonePCMBuffer(*makeMonoBuffer({})), nullptr);
  EXPECT_EQ(clonePCMBuffer(PCMBuffer({16000, 0, SampleKind::float32, false}, 4)), nullptr);
}

TEST(FormatDescription, NamesRateChannelsKindAndLayout) {
  struct Case {
    AudioFormat format;
    const char* text;
  };
  // The rate is written with one decimal even when it is whole or zero.
  const std::vector<Case> cases = {
      {{48000, 2, SampleKind::float32, true}, "48000.0 Hz 2 ch float32 interleaved"},
      {AudioFormat::target(), "16000.0 Hz 1 ch float32 planar"},
      {{44100, 1, SampleKind::int16, true}, "44100.0 Hz 1 ch int16 interleaved"},
      {{22050.5, 6, SampleKind::int32, false}, "22050.5 Hz 6 ch int32 planar"},
      {{0, 0, SampleKind::float32, false}, "0.0 Hz 0 ch float32 planar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatDescription(c.format), c.text);
  }
}

TEST(LevelReportGate, ReportsAtMostOncePerEightyMilliseconds) {
  struct Case {
    const char* name;
    std::vector<double> arrivals;  // seconds from the start
    std::vector<bool> callbackSet;
    size_t reports;
  };
  // The gap since the last report must be longer than 0.08. In the third row 0.08 is refused, and
  // 0.17 is then measured from 0. In the fourth, 0.14 is 0.08 after 0.06 and is refused, 0.17 is
  // reported, and 0.25 is again just 0.08 later, which makes two. In the last row the silent
  // buffer at 0 blocks 0.05, so only 0.1 is reported.
  const std::vector<Case> cases = {
      {"two buffers 0.05 s apart", {0, 0.05}, {true, true}, 1},
      {"a buffer every 0.1 s", {0, 0.1, 0.2, 0.3}, {true, true, true, true}, 4},
      {"exactly 0.08 s is not enough", {0, 0.08, 0.17}, {true, true, true}, 2},
      {"exactly 0.08 s, later in the stream",
       {0.06, 0.14, 0.17, 0.25},
       {true, true, true, true},
       2},
      {"every 0.05 s", {0, 0.05, 0.1, 0.15, 0.2}, {true, true, true, true, true}, 3},
      {"a buffer without a callback still takes the slot", {0, 0.05, 0.1}, {false, true, true}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManualScheduler clock;
    LevelReportGate gate(clock);
    auto buffer = makeMonoBuffer(std::vector<float>(320, 0.25f));
    std::vector<float> levels;
    auto onLevel = [&](float level) { levels.push_back(level); };
    for (size_t i = 0; i < c.arrivals.size(); ++i) {
      // Arrivals count from the start, so the clock moves by the difference and they must be in
      // rising order.
      clock.advance(c.arrivals[i] - clock.monotonicSeconds());
      gate.bufferHandedOn(*buffer,
                          c.callbackSet[i] ? std::function<void(float)>(onLevel) : nullptr);
    }
    EXPECT_EQ(levels.size(), c.reports);
    for (float level : levels) EXPECT_FLOAT_EQ(level, 0.25f);
  }
}

TEST(LevelReportGate, KeepsReportingWhenTheWallClockIsSetBack) {
  ManualScheduler clock;
  LevelReportGate gate(clock);
  auto buffer = makeMonoBuffer({0.5f});
  int reports = 0;
  auto onLevel = [&](float) { ++reports; };
  gate.bufferHandedOn(*buffer, onLevel);
  // A gate that measured by the wall clock would now see a negative gap and stay silent for about
  // an hour.
  clock.setWallTime(addingSeconds(clock.now(), -3600));
  clock.advance(0.1);
  gate.bufferHandedOn(*buffer, onLevel);
  EXPECT_EQ(reports, 2);
}

}  // namespace
}  // namespace quillory
