/*
 * Allocates zeroed sample storage and gives typed access to it. The layout decides its shape:
 * interleaved audio shares one plane, planar audio has one plane per channel. Sizes are worked out
 * with overflow checks before anything is allocated.
 */
#include "capture/pcm_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace quillory {

namespace {
size_t checkedProduct(size_t a, size_t b) {
  // Dividing the limit tests the product without forming it; an unsigned multiplication would wrap
  // silently to a small size.
  if (b != 0 && a > std::numeric_limits<size_t>::max() / b) {
    throw std::length_error("audio buffer too large");
  }
  return a * b;
}
}  // namespace

size_t AudioFormat::bytesPerSample() const {
  switch (kind) {
    case SampleKind::float32: return 4;
    case SampleKind::int16: return 2;
    case SampleKind::int32: return 4;
  }
  return 0;
}

PCMBuffer::PCMBuffer(AudioFormat format, uint32_t frameCapacity)
    : format_(format), frameCapacity_(frameCapacity) {
  // Without channels there are no planes, and floatChannel() then returns null for every index.
  if (format_.channels == 0) return;
  size_t samplesPerPlane = frameCapacity;
  size_t planes = format_.channels;
  if (format_.interleaved) {
    // 480 stereo frames make one plane of 960 samples here, against two planes of 480 when planar.
    samplesPerPlane = checkedProduct(samplesPerPlane, format_.channels);
    planes = 1;
  }
  size_t bytes = checkedProduct(samplesPerPlane, format_.bytesPerSample());
  planes_.reserve(planes);
  for (size_t i = 0; i < planes; ++i) planes_.emplace_back(bytes, std::byte{0});
}

void PCMBuffer::setFrameLength(uint32_t frames) {
  frameLength_ = std::min(frames, frameCapacity_);
}

float* PCMBuffer::floatChannel(uint32_t channel) {
  return const_cast<float*>(std::as_const(*this).floatChannel(channel));
}

const float* PCMBuffer::floatChannel(uint32_t channel) const {
  if (format_.kind != SampleKind::float32 || channel >= format_.channels) return nullptr;
  // Interleaved mono is laid out just like planar mono and may pass; with more channels no plane
  // holds one channel's samples in a row.
  if (format_.interleaved && format_.channels > 1) return nullptr;
  return reinterpret_cast<const float*>(planes_[channel].data());
}

PCMBufferPtr makeMonoBuffer(const std::vector<float>& samples, double sampleRate) {
  AudioFormat format = AudioFormat::target();
  format.sampleRate = sampleRate;
  auto buffer = std::make_shared<PCMBuffer>(format, static_cast<uint32_t>(samples.size()));
  if (!samples.empty()) {
    std::memcpy(buffer->floatChannel(0), samples.data(), samples.size() * sizeof(float));
  }
  buffer->setFrameLength(static_cast<uint32_t>(samples.size()));
  return buffer;
}

}  // namespace quillory
