#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillory {

enum class SampleKind { float32, int16, int32 };

struct AudioFormat {
  double sampleRate = 0;
  uint32_t channels = 0;
  SampleKind kind = SampleKind::float32;
  bool interleaved = false;

  // What every recognizer takes: 16000 Hz, one channel, 32-bit float, non-interleaved.
  static AudioFormat target() { return AudioFormat{16000, 1, SampleKind::float32, false}; }
  size_t bytesPerSample() const;
  bool operator==(const AudioFormat&) const = default;
};

// PCM audio in one format. Interleaved audio is one plane of frameCapacity x channels samples;
// planar audio is one plane per channel.
class PCMBuffer {
 public:
  PCMBuffer(AudioFormat format, uint32_t frameCapacity);

  const AudioFormat& format() const { return format_; }
  uint32_t frameCapacity() const { return frameCapacity_; }
  uint32_t frameLength() const { return frameLength_; }
  void setFrameLength(uint32_t frames);  // clamped to the capacity

  size_t planeCount() const { return planes_.size(); }
  std::byte* plane(size_t index) { return planes_[index].data(); }
  const std::byte* plane(size_t index) const { return planes_[index].data(); }

  // Channel c's samples when the buffer is planar (or mono) 32-bit float; nullptr otherwise.
  float* floatChannel(uint32_t channel);
  const float* floatChannel(uint32_t channel) const;

 private:
  AudioFormat format_;
  uint32_t frameCapacity_ = 0;
  uint32_t frameLength_ = 0;
  std::vector<std::vector<std::byte>> planes_;
};

using PCMBufferPtr = std::shared_ptr<PCMBuffer>;

// A target-format buffer holding the given samples (tests and fakes use it).
PCMBufferPtr makeMonoBuffer(const std::vector<float>& samples, double sampleRate = 16000);

// Root mean square of channel 0, in 0...1 for full-scale float audio; 0 for a buffer without
// float samples or frames. Long buffers are measured on about 240 evenly spaced samples.
float rmsLevel(const PCMBuffer& buffer);

// An independent copy of a float buffer's frames (capacity = frame length); none for a buffer
// without float samples, channels or frames, or when memory runs out.
PCMBufferPtr clonePCMBuffer(const PCMBuffer& source);

// How diagnostic lines name a format: "48000.0 Hz 2 ch float32 interleaved".
std::string formatDescription(const AudioFormat& format);

}  // namespace quillory
