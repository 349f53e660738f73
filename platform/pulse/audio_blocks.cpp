/*
 * Appends each piece of a recording to the bytes already waiting, in order of arrival.
 */
#include "platform/pulse/audio_blocks.h"

namespace quillory::pulse {

void AudioBlocks::add(const void* data, size_t size) {
  if (data == nullptr || size == 0) return;
  // clear() keeps the capacity, so later blocks can reuse this memory.
  if (bytes_.capacity() < blockBytes_) bytes_.reserve(blockBytes_);
  const auto* bytes = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), bytes, bytes + size);
}

}  // namespace quillory::pulse
