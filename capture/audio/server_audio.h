#pragma once

#include <cstddef>

#include "capture/audio/stream_sample_spec.h"

namespace quillory {

// Audio bytes as the sound server delivered them: valid only during the callback that gets them.
struct ServerAudio {
  StreamSampleSpec spec;
  const void* data = nullptr;
  size_t size = 0;
};

}  // namespace quillory
