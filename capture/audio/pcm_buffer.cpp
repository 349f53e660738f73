/*
 * Stores PCM audio as zero-filled byte planes, and measures, copies and describes it. The
 * constructor sizes the planes, but a new buffer counts no frames as valid: a writer fills the
 * planes and then calls setFrameLength. rmsLevel and clonePCMBuffer go by that length, not the
 * capacity, and turn down audio that is not float. A buffer without channels has no planes at all,
 * so code here checks the channels before it touches one.
 */
#include "capture/audio/pcm_buffer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

namespace quillory {

namespace {
size_t checkedProduct(size_t a, size_t b) {
  // Dividing first finds the overflow before it happens; size_t would wrap silently and give
  // planes too small for their frames.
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
  if (format_.channels == 0) return;
  size_t samplesPerPlane = frameCapacity;
  size_t planes = format_.channels;
  if (format_.interleaved) {
    samplesPerPlane = checkedProduct(samplesPerPlane, format_.channels);
    planes = 1;
  }
  // For 480 stereo float frames, interleaved audio gets one plane of 480 x 2 x 4 = 3840 bytes,
  // planar audio two planes of 1920.
  size_t bytes = checkedProduct(samplesPerPlane, format_.bytesPerSample());
  planes_.reserve(planes);
  for (size_t i = 0; i < planes; ++i) planes_.emplace_back(bytes, std::byte{0});
}

void PCMBuffer::setFrameLength(uint32_t frames) {
  frameLength_ = std::min(frames, frameCapacity_);
}

float* PCMBuffer::floatChannel(uint32_t channel) {
  // as_const selects the const overload; without it this method would call itself forever. Casting
  // const away is allowed because the object itself is not const here.
  return const_cast<float*>(std::as_const(*this).floatChannel(channel));
}

const float* PCMBuffer::floatChannel(uint32_t channel) const {
  if (format_.kind != SampleKind::float32 || channel >= format_.channels) return nullptr;
  // With a single channel both layouts are the same, so interleaved mono passes.
  if (format_.interleaved && format_.channels > 1) return nullptr;
  return reinterpret_cast<const float*>(planes_[channel].data());
}

PCMBufferPtr makeMonoBuffer(const std::vector<float>& samples, double sampleRate) {
  AudioFormat format = AudioFormat::target();
  format.sampleRate = sampleRate;
  auto buffer = std::make_shared<PCMBuffer>(format, static_cast<uint32_t>(samples.size()));
  // An empty vector may hand out a null pointer, which memcpy must not get even for zero bytes.
  if (!samples.empty()) {
    std::memcpy(buffer->floatChannel(0), samples.data(), samples.size() * sizeof(float));
  }
  buffer->setFrameLength(static_cast<uint32_t>(samples.size()));
  return buffer;
}

}  // namespace quillory

namespace quillory {

float rmsLevel(const PCMBuffer& buffer) {
  const AudioFormat& format = buffer.format();
  uint32_t frames = buffer.frameLength();
  // Zero channels would leave no plane 0 to read, and zero frames would make the mean divide by
  // zero.
  if (format.kind != SampleKind::float32 || format.channels == 0 || frames == 0) return 0;
  // Channel 0 of interleaved audio is every channels-th sample of the one plane.
  const auto* samples = reinterpret_cast<const float*>(buffer.plane(0));
  size_t step = format.interleaved ? format.channels : 1;

  // Counted in frames: 479 frames are all read, while 1000 give a stride of 4 and 250 samples.
  uint32_t stride = frames < 480 ? 1 : frames / 240;
  double sum = 0;
  uint32_t taken = 0;
  for (uint32_t i = 0; i < frames; i += stride) {
    // In interleaved stereo, frame 4 is read at index 4 x 2 = 8, again a sample of channel 0.
    double sample = samples[i * step];
    sum += sample * sample;
    ++taken;
  }
  return static_cast<float>(std::sqrt(sum / taken));
}

PCMBufferPtr clonePCMBuffer(const PCMBuffer& source) {
  const AudioFormat& format = source.format();
  uint32_t frames = source.frameLength();
  if (format.kind != SampleKind::float32 || format.channels == 0 || frames == 0) return nullptr;
  PCMBufferPtr copy;
  try {
    // Sized by the valid frames, so spare capacity in the source is not copied. Both ways the
    // allocation can fail, no memory or an impossible size, end as nullptr.
    copy = std::make_shared<PCMBuffer>(format, frames);
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::length_error&) {
    return nullptr;
  }
  copy->setFrameLength(frames);
  // Bytes per plane: 100 stereo frames take 800 in the one interleaved plane, or 400 in each
  // planar one. The copy has the same format, hence the same number of planes.
  size_t bytes =
      static_cast<size_t>(frames) * sizeof(float) * (format.interleaved ? format.channels : 1);
  for (size_t plane = 0; plane < source.planeCount(); ++plane) {
    std::memcpy(copy->plane(plane), source.plane(plane), bytes);
  }
  return copy;
}

std::string formatDescription(const AudioFormat& format) {
  // The shortest digits that read back exactly, always with a fractional part: "44100.0".
  char rate[64];
  // Fixed notation keeps exponents out of the text. A rate too long for the 64 characters falls
  // back to std::to_string.
  auto [end, error] =
      std::to_chars(std::begin(rate), std::end(rate), format.sampleRate, std::chars_format::fixed);
  std::string text =
      error == std::errc() ? std::string(rate, end) : std::to_string(format.sampleRate);
  // Infinity and NaN have no point either; the finite check keeps them from reading "inf.0".
  if (std::isfinite(format.sampleRate) && text.find('.') == std::string::npos) text += ".0";

  const char* kind = "float32";
  switch (format.kind) {
    case SampleKind::float32: kind = "float32"; break;
    case SampleKind::int32: kind = "int32"; break;
    case SampleKind::int16: kind = "int16"; break;
  }
  return text + " Hz " + std::to_string(format.channels) + " ch " + kind + " " +
         (format.interleaved ? "interleaved" : "planar");
}

}  // namespace quillory
