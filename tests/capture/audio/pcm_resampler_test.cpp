/*
 * Feeds generated sine waves through PCMResampler and measures what comes out as 16 kHz mono
 * float. sineBuffer makes one chunk in a given format, convertStream sends a whole stream of such
 * chunks through one resampler, and rms and frequency judge the joined output. The resampler keeps
 * a converter between calls, so chunks must follow each other without gaps, and the tests also pin
 * down when that converter is kept, rebuilt or dropped.
 */
#include "capture/audio/pcm_resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "capture/audio/stream_sample_spec.h"

namespace quillory {
namespace {

double sine(double frequency, double amplitude, double rate, size_t index) {
  return amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(index) / rate);
}

// `frames` frames of the sine starting at frame `first`, the same on every channel (scaled per
// channel by `gains`), in the given kind and layout.
PCMBufferPtr sineBuffer(AudioFormat format, size_t first, uint32_t frames, double frequency,
                        double amplitude, std::vector<double> gains = {}) {
  // Pads missing gains with 1.0 and cuts extra ones, so {} means full level on every channel.
  // Without channels the list is empty and the loop below never runs.
  gains.resize(format.channels, 1.0);
  auto buffer = std::make_shared<PCMBuffer>(format, frames);
  buffer->setFrameLength(frames);
  for (uint32_t c = 0; c < format.channels; ++c) {
    for (uint32_t i = 0; i < frames; ++i) {
      double value = gains[c] * sine(frequency, amplitude, format.sampleRate, first + i);
      // Interleaved samples of one frame lie together: frame 3, channel 1 of stereo is sample 3 *
      // 2 + 1 = 7 of plane 0. Planar audio has sample 3 of plane 1 instead.
      size_t index = format.interleaved ? static_cast<size_t>(i) * format.channels + c : i;
      std::byte* plane = buffer->plane(format.interleaved ? 0 : c);
      switch (format.kind) {
        case SampleKind::float32: {
          float sample = static_cast<float>(value);
          std::memcpy(plane + index * 4, &sample, 4);
          break;
        }
        case SampleKind::int16: {
          // Full scale is 32767, so 0.5 gives 16383.5, which lround takes away from zero to 16384.
          auto sample = static_cast<int16_t>(std::lround(value * 32767));
          std::memcpy(plane + index * 2, &sample, 2);
          break;
        }
        case SampleKind::int32: {
          auto sample = static_cast<int32_t>(std::llround(value * 2147483647.0));
          std::memcpy(plane + index * 4, &sample, 4);
          break;
        }
      }
    }
  }
  return buffer;
}

// Converts `seconds` of the sine in chunks, as a capture would deliver it.
std::vector<float> convertStream(PCMResampler& resampler, AudioFormat format, double seconds,
                                 uint32_t chunk, double frequency, double amplitude,
                                 std::vector<double> gains = {}) {
  std::vector<float> out;
  auto total = static_cast<size_t>(format.sampleRate * seconds);
  for (size_t first = 0; first < total; first += chunk) {
    // The last chunk may be shorter: 48000 frames in chunks of 512 make 93 full chunks and one of
    // 384.
    auto frames = static_cast<uint32_t>(std::min<size_t>(chunk, total - first));
    // Passing the running frame number keeps the phase going from chunk to chunk. Starting each
    // chunk at 0 would put a jump at every border and spoil both the pitch and the level measured
    // later.
    auto converted =
        resampler.convert(sineBuffer(format, first, frames, frequency, amplitude, gains));
    // A chunk that gives no buffer is skipped here and shows up as a shorter output, which the
    // caller checks.
    if (!converted) continue;
    EXPECT_EQ(converted->format(), AudioFormat::target());
    const float* samples = converted->floatChannel(0);
    out.insert(out.end(), samples, samples + converted->frameLength());
  }
  return out;
}

// Covers the samples from `from` up to but not including `to`, and needs at least one of them
// because the sum is divided by their number.
double rms(const std::vector<float>& samples, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
  return std::sqrt(sum / double(to - from));
}

// Frequency from the rising zero crossings between two sample indices.
double frequency(const std::vector<float>& samples, size_t from, size_t to, double rate) {
  // Each period has one step from below zero to zero or above. At 16 kHz, 1000 Hz gives about 875
  // of them in 14000 samples, and 875 * 16000 / 14000 = 1000. One crossing more or less moves the
  // result by about 1.14 Hz.
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) ++crossings;
  }
  return crossings * rate / double(to - from);
}

TEST(PCMResampler, PassesTargetFormatAudioThroughUntouched) {
  PCMResampler resampler;
  // With a single channel both layouts put the samples in the same places, so both must pass
  // through.
  for (bool interleaved : {false, true}) {
    SCOPED_TRACE(interleaved ? "interleaved" : "planar");
    AudioFormat format{16000, 1, SampleKind::float32, interleaved};
    auto input = sineBuffer(format, 0, 1600, 440, 0.7);
    std::vector<float> before(input->floatChannel(0), input->floatChannel(0) + 1600);
    auto output = resampler.convert(input);
    EXPECT_EQ(output, input);  // the very same buffer: no copy, no conversion
    EXPECT_EQ(std::memcmp(output->floatChannel(0), before.data(), before.size() * 4), 0);
  }
  EXPECT_FALSE(resampler.hasConverter());
}

TEST(PCMResampler, GivesNothingForEmptyOrUnusableInput) {
  PCMResampler resampler;
  AudioFormat stereo{48000, 2, SampleKind::float32, false};
  // Gives the resampler a converter first, so the checks at the end can show that bad input did
  // not replace or drop it.
  ASSERT_TRUE(resampler.convert(sineBuffer(stereo, 0, 480, 440, 0.5)));

  struct Case {
    const char* name;
    PCMBufferPtr input;
  };
  // The two cases without frames do have capacity; their frame length was never set and is still
  // 0.
  const std::vector<Case> cases = {
      {"none", nullptr},
      {"no frames", std::make_shared<PCMBuffer>(stereo, 480)},
      {"no frames, target format", std::make_shared<PCMBuffer>(AudioFormat::target(), 10)},
      {"zero rate", sineBuffer({0, 2, SampleKind::float32, false}, 0, 480, 440, 0.5)},
      {"no channels", sineBuffer({48000, 0, SampleKind::float32, false}, 0, 480, 440, 0.5)},
      {"not a rate", sineBuffer({std::nan(""), 1, SampleKind::int16, true}, 0, 480, 440, 0.5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resampler.convert(c.input), nullptr);
  }
  // The failures kept the converter the stream had.
  EXPECT_TRUE(resampler.hasConverter());
  EXPECT_EQ(resampler.sourceRate(), 48000);
  EXPECT_EQ(resampler.sourceChannels(), 2u);
  // Goes on at frame 480, where the first good buffer ended.
  EXPECT_TRUE(resampler.convert(sineBuffer(stereo, 480, 480, 440, 0.5)));
}

TEST(PCMResampler, SizesTheOutputForTheRateRatio) {
  PCMResampler resampler;
  auto output =
      resampler.convert(sineBuffer({48000, 2, SampleKind::float32, true}, 0, 480, 440, 0.5));
  ASSERT_TRUE(output);
  // 480 frames at 48 kHz become 480 * 16000 / 48000 = 160, and the capacity is 16 frames above
  // that.
  EXPECT_EQ(output->frameCapacity(), 176u);
  EXPECT_NEAR(output->frameLength(), 160, 16);

  // Tiny buffers still get room for 32 frames.
  output = resampler.convert(sineBuffer({48000, 2, SampleKind::float32, true}, 480, 3, 440, 0.5));
  ASSERT_TRUE(output);
  EXPECT_EQ(output->frameCapacity(), 32u);
}

TEST(PCMResampler, ConvertsCaptureStreamsTo16kHzKeepingPitchAndLevel) {
  struct Case {
    const char* name;
    AudioFormat format;
    uint32_t chunk;
    double frequency;
    double amplitude;
    std::vector<double> gains;
    double expectedRms;
  };
  // A sine of amplitude A has an RMS of A / sqrt(2). Equal channels keep their level when mixed to
  // mono; with one side silent, the average of 0.6 and 0 leaves an amplitude of 0.3.
  const std::vector<Case> cases = {
      {"48 kHz stereo float, planar",
       {48000, 2, SampleKind::float32, false},
       480,
       1000,
       0.5,
       {},
       0.5 / std::sqrt(2.0)},
      {"48 kHz stereo float, interleaved",
       {48000, 2, SampleKind::float32, true},
       480,
       440,
       0.8,
       {},
       0.8 / std::sqrt(2.0)},
      {"44.1 kHz int16 mono",
       {44100, 1, SampleKind::int16, true},
       441,
       440,
       0.5,
       {},
       0.5 / std::sqrt(2.0)},
      {"48 kHz stereo, one side silent: averaged",
       {48000, 2, SampleKind::float32, true},
       512,
       1000,
       0.6,
       {1.0, 0.0},
       0.3 / std::sqrt(2.0)},
      {"96 kHz int32 planar stereo",
       {96000, 2, SampleKind::int32, false},
       960,
       300,
       0.5,
       {},
       0.5 / std::sqrt(2.0)},
      {"8 kHz int16 mono, upsampled",
       {8000, 1, SampleKind::int16, false},
       160,
       440,
       0.5,
       {},
       0.5 / std::sqrt(2.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PCMResampler resampler;
    auto out = convertStream(resampler, c.format, 1.0, c.chunk, c.frequency, c.amplitude, c.gains);
    // One second gives 16000 frames, less what the filter still holds back.
    EXPECT_LE(out.size(), 16000u);
    EXPECT_GE(out.size(), 16000u - 64);
    // Measured after the filter has settled.
    EXPECT_NEAR(frequency(out, 1600, 15600, 16000), c.frequency, 2.5);
    EXPECT_NEAR(rms(out, 1600, 15600), c.expectedRms, c.expectedRms * 0.02);
  }
}

TEST(PCMResampler, RebuildsOnANewRateOrChannelCount) {
  PCMResampler resampler;
  // The steps change the rate, change it back, change only the channel count, and then change the
  // rate together with the sample kind.
  const std::vector<AudioFormat> formats = {{48000, 2, SampleKind::float32, true},
                                            {44100, 2, SampleKind::float32, true},
                                            {48000, 2, SampleKind::float32, true},
                                            {48000, 1, SampleKind::float32, true},
                                            {22050, 1, SampleKind::int16, true}};
  for (const auto& format : formats) {
    SCOPED_TRACE(formatDescription(format));
    ASSERT_TRUE(resampler.convert(sineBuffer(format, 0, 2048, 440, 0.5)));
    EXPECT_EQ(resampler.sourceRate(), format.sampleRate);
    EXPECT_EQ(resampler.sourceChannels(), format.channels);
  }
  resampler.reset();
  EXPECT_FALSE(resampler.hasConverter());
  EXPECT_EQ(resampler.sourceRate(), 0);
  EXPECT_EQ(resampler.sourceChannels(), 0u);
}

TEST(PCMResampler, ReadsEachBufferByItsOwnKindAndLayoutAcrossAKeptConverter) {
  // The stream switches from 16-bit interleaved to planar float and 32-bit integer at the same
  // rate and channel count: the converter (and its filter state) stays, and every buffer must
  // still be read as what it is. The result matches a stream that never switched.
  const std::vector<AudioFormat> switching = {{48000, 2, SampleKind::int16, true},
                                              {48000, 2, SampleKind::float32, false},
                                              {48000, 2, SampleKind::int32, true},
                                              {48000, 2, SampleKind::float32, true}};
  PCMResampler steady;
  PCMResampler switched;
  std::vector<float> expected;
  std::vector<float> actual;
  const uint32_t chunk = 4800;
  // Eight chunks go through the four formats twice. Both resamplers get the same stretch of the
  // sine each time, so any difference comes from how the buffer was read.
  for (size_t i = 0; i < 8; ++i) {
    auto reference = steady.convert(
        sineBuffer({48000, 2, SampleKind::float32, true}, i * chunk, chunk, 440, 0.5));
    auto converted = switched.convert(sineBuffer(switching[i % 4], i * chunk, chunk, 440, 0.5));
    ASSERT_TRUE(reference);
    ASSERT_TRUE(converted);
    expected.insert(expected.end(), reference->floatChannel(0),
                    reference->floatChannel(0) + reference->frameLength());
    actual.insert(actual.end(), converted->floatChannel(0),
                  converted->floatChannel(0) + converted->frameLength());
  }
  ASSERT_EQ(actual.size(), expected.size());  // no new filter delay at a switch
  for (size_t i = 0; i < actual.size(); ++i) {
    // One 16-bit step is about 0.00003, so rounding to int16 stays far within the tolerance, while
    // samples read as the wrong kind or layout would not.
    ASSERT_NEAR(actual[i], expected[i], 1e-3) << "at output frame " << i;
  }
}

TEST(PCMResampler, ConvertsStreamAudioFromTheSoundServer) {
  // 10 ms of 48 kHz stereo 16-bit, as a sound-server stream delivers it.
  std::vector<int16_t> samples(480 * 2);
  for (size_t i = 0; i < 480; ++i) {
    samples[2 * i] = static_cast<int16_t>(std::lround(sine(440, 0.5, 48000, i) * 32767));
    samples[2 * i + 1] = samples[2 * i];
  }
  // The size is given in bytes: 960 samples of 2 bytes are 1920, or 480 stereo frames.
  auto buffer = pcmBuffer({StreamSampleFormat::int16, 48000, 2}, samples.data(),
                          samples.size() * sizeof(int16_t));
  ASSERT_TRUE(buffer);
  PCMResampler resampler;
  auto converted = resampler.convert(buffer);
  ASSERT_TRUE(converted);
  EXPECT_NEAR(converted->frameLength(), 160, 16);
  // A settled sine of amplitude 0.5 has an RMS of about 0.35. The low bound leaves room for the
  // filter's start in so short a piece.
  EXPECT_GT(rmsLevel(*converted), 0.1f);
}

}  // namespace
}  // namespace quillory
