#pragma once

#include <cstddef>

#include "capture/pcm_buffer.h"

namespace quillory {

// Audio bytes as the sound server delivered them: valid only during the callback that gets them.
struct ServerAudio {
  AudioFormat format;
  const std::byte* bytes = nullptr;
  size_t size = 0;
};

}  // namespace quillory
