/*
 * Copies raw interleaved stream bytes into a buffer of its own, so that the audio outlasts the
 * callback that delivered it.
 */
#include "capture/audio/stream_sample_spec.h"

#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>

namespace quillory {

namespace {
std::optional<SampleKind> sampleKind(StreamSampleFormat format) {
  switch (format) {
    case StreamSampleFormat::float32: return SampleKind::float32;
    case StreamSampleFormat::int16: return SampleKind::int16;
    case StreamSampleFormat::int32: return SampleKind::int32;
    case StreamSampleFormat::unsupported: return std::nullopt;
  }
  return std::nullopt;
}
}  // namespace

PCMBufferPtr pcmBuffer(const StreamSampleSpec& spec, const void* data, size_t byteCount) {
  auto kind = sampleKind(spec.format);
  if (!kind || data == nullptr || spec.rate == 0 || spec.channels == 0) return nullptr;
  AudioFormat format{static_cast<double>(spec.rate), spec.channels, *kind, true};
  size_t frameBytes = format.bytesPerSample() * spec.channels;
  // Integer division drops the partial frame: with int16 stereo a frame is 4 bytes, so 4099 bytes
  // give 1024 frames and the last 3 bytes stay behind.
  size_t frames = byteCount / frameBytes;
  if (frames == 0 || frames > std::numeric_limits<uint32_t>::max()) return nullptr;

  PCMBufferPtr buffer;
  try {
    // The size check in the constructor throws length_error and the allocation bad_alloc; both
    // become null, so callers have one kind of failure to handle.
    buffer = std::make_shared<PCMBuffer>(format, static_cast<uint32_t>(frames));
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::length_error&) {
    return nullptr;
  }
  std::memcpy(buffer->plane(0), data, frames * frameBytes);
  buffer->setFrameLength(static_cast<uint32_t>(frames));
  return buffer;
}

}  // namespace quillory
