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
  // The frames that are ready, summed and clipped to -1...1; empty when none are.
  std::vector<float> take();

  size_t inputCount() const { return inputs_.size(); }

 private:
  struct Input {
    std::vector<float> pending;
    bool gone = false;
  };
  uint32_t channels_;
  size_t maxLagFrames_;
  std::map<uint32_t, Input> inputs_;
};

}  // namespace quillory::pulse
