// Sample conversion and level metering, with their real-time factor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "capture/audio/pcm_buffer.h"
#include "capture/audio/pcm_resampler.h"
#include "realtime_factor.h"

namespace quillory {
namespace {

using bench::reportRealtimeFactor;

// Times the conversion of capture audio and the measuring of its level on synthetic input, a 440
// Hz tone with noise from a fixed seed, so each run works on the same samples. The input is built
// before the timing loop. The conversion benchmarks push one buffer through one resampler as often
// as a second of audio needs, and the level benchmark measures one buffer per iteration. Each ends
// by reporting the seconds of audio an iteration covered, from which the real-time factor is made.
PCMBufferPtr noiseAndTone(AudioFormat format, uint32_t frames) {
  auto buffer = std::make_shared<PCMBuffer>(format, frames);
  buffer->setFrameLength(frames);
  uint32_t seed = 12345;
  size_t samples = static_cast<size_t>(frames) * format.channels;
  for (size_t i = 0; i < samples; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // The shift keeps the upper 24 bits, so the noise lies in [-0.5, 0.5) and the mixed value
    // stays within about 0.45, clear of int16 overflow.
    double noise = (seed >> 8) / double(1u << 24) - 0.5;
    double tone =
        std::sin(2 * std::numbers::pi * 440 * double(i / format.channels) / format.sampleRate);
    double value = 0.4 * tone + 0.1 * noise;
    if (format.kind == SampleKind::int16) {
      auto sample = static_cast<int16_t>(std::lround(value * 32767));
      std::memcpy(buffer->plane(0) + i * 2, &sample, 2);
    } else {
      auto sample = static_cast<float>(value);
      // For stereo, sample 5 goes to byte 20 of plane 0 when interleaved, and to byte 8 of plane 1
      // (frame 2) when planar.
      std::memcpy(buffer->plane(format.interleaved ? 0 : i % format.channels) +
                      (format.interleaved ? i : i / format.channels) * 4,
                  &sample, 4);
    }
  }
  return buffer;
}

// One second of audio in buffers of `chunk` frames (range 0), as a capture delivers it.
void convertOneSecond(benchmark::State& state, AudioFormat format) {
  auto chunk = static_cast<uint32_t>(state.range(0));
  auto buffer = noiseAndTone(format, chunk);
  // 48000 Hz in chunks of 480 gives 100 conversions per iteration; a chunk of 48000 gives one.
  auto buffersPerSecond = static_cast<int>(std::lround(format.sampleRate / chunk));
  PCMResampler resampler;
  for (auto _ : state) {
    for (int i = 0; i < buffersPerSecond; ++i) {
      auto converted = resampler.convert(buffer);
      benchmark::DoNotOptimize(converted);
    }
  }
  reportRealtimeFactor(state, buffersPerSecond * chunk / format.sampleRate);
}

void BM_Convert48kStereoFloat(benchmark::State& state) {
  convertOneSecond(state, {48000, 2, SampleKind::float32, true});
}
BENCHMARK(BM_Convert48kStereoFloat)->Arg(480)->Arg(48000)->Unit(benchmark::kMicrosecond);

void BM_Convert44kMonoInt16(benchmark::State& state) {
  convertOneSecond(state, {44100, 1, SampleKind::int16, true});
}
BENCHMARK(BM_Convert44kMonoInt16)->Arg(441)->Unit(benchmark::kMicrosecond);

// The level of one target-format buffer of `range 0` frames.
void BM_RmsLevel(benchmark::State& state) {
  auto frames = static_cast<uint32_t>(state.range(0));
  auto buffer = noiseAndTone(AudioFormat::target(), frames);
  for (auto _ : state) {
    float level = rmsLevel(*buffer);
    benchmark::DoNotOptimize(level);
  }
  reportRealtimeFactor(state, frames / 16000.0);
}
BENCHMARK(BM_RmsLevel)->Arg(160)->Arg(1600)->Arg(16000);

}  // namespace
}  // namespace quillory

QUILLORY_BENCHMARK_MAIN()
