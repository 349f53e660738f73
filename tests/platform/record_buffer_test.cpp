/*
 * Checks the arithmetic behind a PulseAudio recording buffer. framesIn turns a duration and a
 * sample rate into a frame count, and attributes turns a frame count into the byte size requested
 * from the server. Both have to cope with values that do not fit 32 bits.
 */
#include "platform/pulse/record_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quillory::pulse {
namespace {

// All 32 bits set, PulseAudio's way of leaving a buffer field to the server.
constexpr uint32_t serverChooses = static_cast<uint32_t>(-1);

TEST(RecordBuffer, FramesAreWholeAndAtLeastOne) {
  EXPECT_EQ(RecordBuffer::framesIn(0.05, 48000), 2400u);
  EXPECT_EQ(RecordBuffer::framesIn(0.05, 44100), 2205u);
  // 0.0101 * 16000 is 161.6.
  EXPECT_EQ(RecordBuffer::framesIn(0.0101, 16000), 161u);  // rounded down
  EXPECT_EQ(RecordBuffer::framesIn(0, 48000), 1u);
  EXPECT_EQ(RecordBuffer::framesIn(-1, 48000), 1u);
  // The product is far beyond 32 bits, so it stops at the largest value instead of wrapping to a
  // small one.
  EXPECT_EQ(RecordBuffer::framesIn(1e12, 48000), UINT32_MAX);
}

struct AttributesCase {
  std::string name;
  pa_sample_spec spec;
  uint32_t frames;
  uint32_t fragsize;
};

TEST(RecordBuffer, TheFragmentIsAskedInBytesAndEverythingElseLeftToTheServer) {
  // A frame holds one sample per channel: 2 * 4 = 8 bytes here, so 2400 frames are 19200 bytes.
  // UINT32_MAX frames would not fit the field, and the server's choice is expected instead.
  const pa_sample_spec stereoFloat{PA_SAMPLE_FLOAT32LE, 48000, 2};
  const pa_sample_spec monoInt16{PA_SAMPLE_S16LE, 16000, 1};
  // A rate of zero makes the format invalid, so no byte size can be derived from it.
  const pa_sample_spec invalid{PA_SAMPLE_S16LE, 0, 1};
  const std::vector<AttributesCase> cases = {
      {"stereo float, 50 ms", stereoFloat, 2400, 2400 * 8},
      {"mono 16-bit, 2048 frames", monoInt16, 2048, 4096},
      {"no fragment", stereoFloat, 0, serverChooses},
      {"an invalid format", invalid, 2048, serverChooses},
      {"a fragment beyond 32 bits", stereoFloat, UINT32_MAX, serverChooses},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const pa_buffer_attr attr = RecordBuffer::attributes(c.spec, c.frames);
    EXPECT_EQ(attr.fragsize, c.fragsize);
    EXPECT_EQ(attr.maxlength, serverChooses);
    EXPECT_EQ(attr.tlength, serverChooses);
    EXPECT_EQ(attr.prebuf, serverChooses);
    EXPECT_EQ(attr.minreq, serverChooses);
  }
}

}  // namespace
}  // namespace quillory::pulse
