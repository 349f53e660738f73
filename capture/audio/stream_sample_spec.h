#pragma once

#include <cstddef>
#include <cstdint>

#include "capture/audio/pcm_buffer.h"

namespace quillory {

// The sample formats a sound-server stream may deliver, in the machine's byte order; the
// sound-server layer maps everything else to `unsupported`.
enum class StreamSampleFormat { float32, int16, int32, unsupported };

// What a sound-server stream says of its samples; its frames are always interleaved.
struct StreamSampleSpec {
  StreamSampleFormat format = StreamSampleFormat::unsupported;
  uint32_t rate = 0;
  uint32_t channels = 0;
  bool operator==(const StreamSampleSpec&) const = default;
};

// A buffer holding the whole frames of `byteCount` bytes of stream audio (a trailing partial
// frame is left out). None for missing data, an unusable spec, no whole frame, a frame count
// beyond 32 bits, or when memory runs out.
PCMBufferPtr pcmBuffer(const StreamSampleSpec& spec, const void* data, size_t byteCount);

}  // namespace quillory
