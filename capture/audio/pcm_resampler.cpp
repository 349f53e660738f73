#include "capture/audio/pcm_resampler.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace quillory {

namespace {

// Quality 5 keeps speech clean (about 34 dB SNR) at a few milliseconds per second of audio.
constexpr int converterQuality = 5;

// Any float rate the converter can take: integer rates directly, others as a ratio in
// thousandths of a hertz.
SpeexResamplerState* makeConverter(double inputRate, double outputRate) {
  if (!(inputRate > 0) || !std::isfinite(inputRate)) return nullptr;
  constexpr double maxRate = std::numeric_limits<spx_uint32_t>::max() / 1000.0;
  if (inputRate >= maxRate || outputRate >= maxRate) return nullptr;
  int error = RESAMPLER_ERR_SUCCESS;
  SpeexResamplerState* state = nullptr;
  auto in = static_cast<spx_uint32_t>(std::llround(inputRate));
  auto out = static_cast<spx_uint32_t>(std::llround(outputRate));
  if (in == 0) return nullptr;
  if (inputRate == std::floor(inputRate)) {
    state = speex_resampler_init(1, in, out, converterQuality, &error);
  } else {
    auto num = static_cast<spx_uint32_t>(std::llround(inputRate * 1000));
    auto den = static_cast<spx_uint32_t>(std::llround(outputRate * 1000));
    state = speex_resampler_init_frac(1, num, den, in, out, converterQuality, &error);
  }
  if (error != RESAMPLER_ERR_SUCCESS && state) {
    speex_resampler_destroy(state);
    return nullptr;
  }
  return state;
}

template <typename Sample>
float asFloat(Sample sample) {
  if constexpr (std::is_same_v<Sample, float>) {
    return sample;
  } else if constexpr (std::is_same_v<Sample, int16_t>) {
    return static_cast<float>(sample) / 32768.0f;
  } else {
    return static_cast<float>(static_cast<double>(sample) / 2147483648.0);
  }
}

// Mixes every frame down to one float sample, reading the buffer by its own sample kind and
// layout: the converter outlives a change of either, so the buffer is the only authority.
template <typename Sample>
void mixDown(const PCMBuffer& buffer, std::vector<float>& mono) {
  const AudioFormat& format = buffer.format();
  uint32_t frames = buffer.frameLength();
  uint32_t channels = format.channels;
  mono.assign(frames, 0.0f);
  auto add = [&](const Sample* samples, size_t step, size_t offset) {
    for (uint32_t i = 0; i < frames; ++i) {
      Sample sample;
      std::memcpy(&sample, samples + i * step + offset, sizeof sample);
      mono[i] += asFloat(sample);
    }
  };
  for (uint32_t c = 0; c < channels; ++c) {
    if (format.interleaved) {
      add(reinterpret_cast<const Sample*>(buffer.plane(0)), channels, c);
    } else {
      add(reinterpret_cast<const Sample*>(buffer.plane(c)), 1, 0);
    }
  }
  if (channels > 1) {
    float scale = 1.0f / static_cast<float>(channels);
    for (float& sample : mono) sample *= scale;
  }
}

}  // namespace

struct PCMResampler::Converter {
  SpeexResamplerState* state = nullptr;
};

void PCMResampler::ConverterDeleter::operator()(Converter* converter) const {
  if (converter->state) speex_resampler_destroy(converter->state);
  delete converter;
}

PCMResampler::PCMResampler() : target_(AudioFormat::target()) {}
PCMResampler::~PCMResampler() = default;

void PCMResampler::reset() {
  converter_.reset();
  sourceRate_ = 0;
  sourceChannels_ = 0;
}

PCMBufferPtr PCMResampler::convert(const PCMBufferPtr& input) {
  if (!input || input->frameLength() == 0) return nullptr;
  const AudioFormat& format = input->format();
  if (format.sampleRate == target_.sampleRate && format.channels == 1 &&
      format.kind == SampleKind::float32) {
    return input;
  }
  if (format.channels == 0) return nullptr;

  // A new kind or layout at the same rate and channel count keeps the converter (and its
  // filter state); mixDown reads each buffer as it is.
  if (!converter_ || format.sampleRate != sourceRate_ || format.channels != sourceChannels_) {
    SpeexResamplerState* state = makeConverter(format.sampleRate, target_.sampleRate);
    if (!state) return nullptr;
    converter_.reset(new Converter{state});
    sourceRate_ = format.sampleRate;
    sourceChannels_ = format.channels;
  }

  uint32_t frames = input->frameLength();
  double wanted = std::ceil(static_cast<double>(frames) * target_.sampleRate / format.sampleRate);
  double capacity = std::max(wanted + 16, 32.0);
  if (!(capacity <= std::numeric_limits<uint32_t>::max())) return nullptr;

  PCMBufferPtr output;
  try {
    output = std::make_shared<PCMBuffer>(target_, static_cast<uint32_t>(capacity));
    switch (format.kind) {
      case SampleKind::float32: mixDown<float>(*input, mono_); break;
      case SampleKind::int16: mixDown<int16_t>(*input, mono_); break;
      case SampleKind::int32: mixDown<int32_t>(*input, mono_); break;
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::length_error&) {
    return nullptr;
  }

  // One feed per call: everything the input holds goes in; what the converter keeps back
  // for its filter comes out with the next buffer.
  float* out = output->floatChannel(0);
  spx_uint32_t consumed = 0;
  spx_uint32_t produced = 0;
  spx_uint32_t room = output->frameCapacity();
  while (consumed < frames && produced < room) {
    spx_uint32_t inLength = frames - consumed;
    spx_uint32_t outLength = room - produced;
    int error = speex_resampler_process_float(converter_->state, 0, mono_.data() + consumed,
                                              &inLength, out + produced, &outLength);
    if (error != RESAMPLER_ERR_SUCCESS) return nullptr;
    if (inLength == 0 && outLength == 0) break;
    consumed += inLength;
    produced += outLength;
  }
  if (produced == 0) return nullptr;
  output->setFrameLength(produced);
  return output;
}

}  // namespace quillory
