/*
 * Turns a block length in seconds into the buffer request for a recording: framesIn() gives whole
 * frames, and attributes() turns frames into the bytes PulseAudio counts in.
 */
#include "platform/pulse/record_buffer.h"

#include <cmath>
#include <limits>

namespace quillory::pulse::RecordBuffer {

namespace {
constexpr uint32_t serverChooses = static_cast<uint32_t>(-1);
}

uint32_t framesIn(double seconds, uint32_t rate) {
  const double frames = std::floor(seconds * double(rate));
  // Written as a negation so that NaN lands here too, along with zero and negative lengths.
  if (!(frames >= 1)) return 1;
  if (frames >= double(std::numeric_limits<uint32_t>::max())) {
    return std::numeric_limits<uint32_t>::max();
  }
  return static_cast<uint32_t>(frames);
}

pa_buffer_attr attributes(const pa_sample_spec& spec, uint32_t fragmentFrames) {
  pa_buffer_attr attr{};
  attr.maxlength = serverChooses;
  attr.tlength = serverChooses;
  attr.prebuf = serverChooses;
  attr.minreq = serverChooses;
  attr.fragsize = serverChooses;
  if (fragmentFrames == 0 || !pa_sample_spec_valid(&spec)) return attr;
  // Multiplied in 64 bits so it cannot wrap: 2400 frames of stereo float make 19200 bytes.
  const uint64_t bytes = uint64_t{fragmentFrames} * pa_frame_size(&spec);
  // The largest value is the server's "choose for me"; a fragment must stay below it.
  if (bytes < serverChooses) attr.fragsize = static_cast<uint32_t>(bytes);
  return attr;
}

}  // namespace quillory::pulse::RecordBuffer
