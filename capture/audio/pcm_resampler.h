#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "capture/audio/pcm_buffer.h"

namespace quillory {

// Brings capture audio to the recognizers' format (16 kHz mono float, planar). One per
// capture, used only on that capture's audio thread; the converter and its filter state carry
// from one buffer to the next, so a stream converts without seams.
class PCMResampler {
 public:
  PCMResampler();
  ~PCMResampler();
  PCMResampler(const PCMResampler&) = delete;
  PCMResampler& operator=(const PCMResampler&) = delete;

  const AudioFormat& target() const { return target_; }

  // The input converted to the target format; the input itself when it is already 16 kHz
  // mono float. None for an empty or unusable input, or when the converter yields nothing
  // yet. Channels are mixed down by their average.
  PCMBufferPtr convert(const PCMBufferPtr& input);

  // Forgets the converter; the next stream starts afresh. Owners call it once its audio
  // has stopped.
  void reset();

  // What the current converter was built for (0 and 0 without one).
  double sourceRate() const { return sourceRate_; }
  uint32_t sourceChannels() const { return sourceChannels_; }
  bool hasConverter() const { return converter_ != nullptr; }

 private:
  struct Converter;
  struct ConverterDeleter {
    void operator()(Converter* converter) const;
  };

  AudioFormat target_;
  std::unique_ptr<Converter, ConverterDeleter> converter_;
  double sourceRate_ = 0;
  uint32_t sourceChannels_ = 0;
  std::vector<float> mono_;  // the input read as mono float, reused between calls
};

}  // namespace quillory
