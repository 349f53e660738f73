/*
 * Checks how raw stream bytes become an interleaved PCMBuffer: the spec decides the format, only
 * whole frames are kept, and the bytes are copied unchanged. Input that can't give a single frame
 * yields no buffer.
 */
#include "capture/audio/stream_sample_spec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace quillory {
namespace {

TEST(StreamPCMBuffer, HoldsTheStreamsWholeFrames) {
  // A non-zero pattern, so copied bytes differ from the silence a new buffer starts with.
  const std::vector<uint8_t> bytes(64, 0x11);
  struct Case {
    const char* name;
    StreamSampleSpec spec;
    size_t byteCount;
    bool made;
    AudioFormat format;
    uint32_t frames;
  };
  // A frame is the sample size times the channels. Mono int16 gets 3 frames from 7 bytes and drops
  // the odd one; stereo float needs 8 bytes, so 7 give nothing.
  const std::vector<Case> cases = {
      {"48 kHz stereo float",
       {StreamSampleFormat::float32, 48000, 2},
       64,
       true,
       {48000, 2, SampleKind::float32, true},
       8},
      {"44.1 kHz mono int16, half a frame left over",
       {StreamSampleFormat::int16, 44100, 1},
       7,
       true,
       {44100, 1, SampleKind::int16, true},
       3},
      {"int32 stereo",
       {StreamSampleFormat::int32, 16000, 2},
       24,
       true,
       {16000, 2, SampleKind::int32, true},
       3},
      {"less than a frame", {StreamSampleFormat::float32, 48000, 2}, 7, false, {}, 0},
      {"no bytes", {StreamSampleFormat::float32, 48000, 2}, 0, false, {}, 0},
      {"unsupported format", {StreamSampleFormat::unsupported, 48000, 2}, 64, false, {}, 0},
      {"no rate", {StreamSampleFormat::float32, 0, 2}, 64, false, {}, 0},
      {"no channels", {StreamSampleFormat::float32, 48000, 0}, 64, false, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto buffer = pcmBuffer(c.spec, bytes.data(), c.byteCount);
    ASSERT_EQ(buffer != nullptr, c.made);
    // The cases expected to fail end here, as they have no format or length to compare.
    if (!buffer) continue;
    EXPECT_EQ(buffer->format(), c.format);
    EXPECT_EQ(buffer->frameLength(), c.frames);
    size_t copied = c.frames * c.format.bytesPerSample() * c.format.channels;
    EXPECT_EQ(std::memcmp(buffer->plane(0), bytes.data(), copied), 0);
  }
  // A hole in the stream comes without data.
  EXPECT_EQ(pcmBuffer({StreamSampleFormat::float32, 48000, 2}, nullptr, 64), nullptr);
}

}  // namespace
}  // namespace quillory
