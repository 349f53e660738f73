#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace quillory::pulse {

// Mixes the recordings of several sink inputs (interleaved float frames, one channel count)
// into one stream. The streams arrive in chunks of their own sizes, so frames are held until
// every live input has delivered them; an input that falls more than `maxLagFrames` behind
// (corked, or silent between sounds) no longer holds the others back, and an input that has
// gone only hands on what it still holds.
class SinkInputMix {
 public:
  SinkInputMix(uint32_t channels, size_t maxLagFrames);

  void add(uint32_t input, const float* samples, size_t frames);
  void remove(uint32_t input);
  void clear();
  // The frames that are ready, summed and clipped to -1...1; empty when none are, and while
  // fewer than `atLeast` are ready, unless an input that has gone still holds frames (its
  // last audio is not kept waiting for more that will never come).
  std::vector<float> take(size_t atLeast = 0);
  // Every frame that waits, summed as take() sums them, whether or not the others caught up.
  std::vector<float> flush();

  size_t inputCount() const { return inputs_.size(); }
  // Frames wait that a take has not handed on yet.
  bool holdsFrames() const;

 private:
  struct Input {
    std::vector<float> pending;
    bool gone = false;
  };
  // The first `frames` frames of every input, summed and clipped, and taken off them.
  std::vector<float> sumOf(size_t frames);
  uint32_t channels_;
  size_t maxLagFrames_;
  std::map<uint32_t, Input> inputs_;
};

}  // namespace quillory::pulse
