#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillory::pulse {

// A recording's bytes gathered into blocks of at least `blockBytes`: the server hands on
// audio as its source renders it, often in pieces much smaller than the fragment the
// recording asked for, and each piece handed on wakes the threads downstream.
class AudioBlocks {
 public:
  explicit AudioBlocks(size_t blockBytes) : blockBytes_(blockBytes) {}

  void add(const void* data, size_t size);
  // A whole block waits (with a block size of 0, any byte).
  bool full() const { return !bytes_.empty() && bytes_.size() >= blockBytes_; }
  const void* data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  // Forgets what waits, after it was handed on or when the recording stops.
  void clear() { bytes_.clear(); }

 private:
  size_t blockBytes_;
  std::vector<uint8_t> bytes_;
};

}  // namespace quillory::pulse
