/*
 * Builds small buffers and reads back what a caller relies on: the number and size of planes for
 * each layout, zeroed memory, float access per channel, and a frame length that is kept apart from
 * the capacity. The last test covers the helper that wraps mono samples, including an empty list.
 */
#include "capture/audio/pcm_buffer.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(PCMBuffer, LaysOutPlanarAndInterleavedAudio) {
  struct Case {
    const char* name;
    AudioFormat format;
    size_t planes;
    size_t planeBytes;
    bool floatChannels;
  };
  // Every case holds 10 frames. Interleaved stereo float shares one plane of 10 * 2 * 4 = 80
  // bytes, while planar stereo has two planes of 10 * 4 = 40. Float access needs one channel's
  // samples side by side, so interleaved mono has it and interleaved stereo does not.
  const std::vector<Case> cases = {
      {"target", AudioFormat::target(), 1, 40, true},
      {"planar stereo float", {48000, 2, SampleKind::float32, false}, 2, 40, true},
      {"interleaved stereo float", {48000, 2, SampleKind::float32, true}, 1, 80, false},
      {"interleaved mono float", {44100, 1, SampleKind::float32, true}, 1, 40, true},
      {"interleaved stereo int16", {44100, 2, SampleKind::int16, true}, 1, 40, false},
      {"planar mono int32", {8000, 1, SampleKind::int32, false}, 1, 40, false},
      {"no channels", {48000, 0, SampleKind::float32, false}, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PCMBuffer buffer(c.format, 10);
    EXPECT_EQ(buffer.frameCapacity(), 10u);
    EXPECT_EQ(buffer.frameLength(), 0u);
    ASSERT_EQ(buffer.planeCount(), c.planes);
    if (c.planes > 0) {
      // Fresh buffers hold silence, never stale memory.
      const std::byte* plane = buffer.plane(c.planes - 1);
      for (size_t i = 0; i < c.planeBytes; ++i) ASSERT_EQ(plane[i], std::byte{0});
    }
    EXPECT_EQ(buffer.floatChannel(0) != nullptr, c.floatChannels);
    // One past the last channel; without channels this is index 0 again.
    EXPECT_EQ(buffer.floatChannel(c.format.channels), nullptr);
  }
  EXPECT_EQ((AudioFormat{16000, 1, SampleKind::int16, false}.bytesPerSample()), 2u);
}

TEST(PCMBuffer, FrameLengthStaysWithinCapacity) {
  PCMBuffer buffer(AudioFormat::target(), 8);
  buffer.setFrameLength(5);
  EXPECT_EQ(buffer.frameLength(), 5u);
  buffer.setFrameLength(9);
  EXPECT_EQ(buffer.frameLength(), 8u);
}

TEST(PCMBuffer, MakeMonoBufferHoldsTheSamples) {
  auto buffer = makeMonoBuffer({0.5f, -0.25f, 1.0f}, 48000);
  EXPECT_EQ(buffer->format(), (AudioFormat{48000, 1, SampleKind::float32, false}));
  ASSERT_EQ(buffer->frameLength(), 3u);
  EXPECT_EQ(buffer->floatChannel(0)[1], -0.25f);
  EXPECT_EQ(makeMonoBuffer({})->frameLength(), 0u);
}

}  // namespace
}  // namespace quillory
