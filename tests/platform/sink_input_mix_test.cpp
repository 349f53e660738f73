/*
 * Checks how SinkInputMix sums the audio of several inputs into one stream. The tests feed blocks
 * with add under an input number and compare what take or flush hands out. A take gives only the
 * frames that the live inputs have all delivered, unless one lags beyond the limit given to the
 * constructor or has been removed; a flush gives out whatever waits. Lengths passed to add count
 * frames, not samples.
 */
#include "platform/pulse/sink_input_mix.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quillory::pulse {
namespace {

// Mono keeps the frames readable.
struct MixCase {
  std::string name;
  std::function<void(SinkInputMix&)> feed;
  std::vector<float> expected;
};

std::vector<float> frames(size_t count, float value) {
  return std::vector<float>(count, value);
}

TEST(SinkInputMix, HoldsFramesUntilEveryLiveInputDeliveredThem) {
  const std::vector<MixCase> cases = {
      {"one input passes straight through",
       [](SinkInputMix& mix) { mix.add(1, frames(3, 0.25f).data(), 3); }, frames(3, 0.25f)},
      {"two inputs are summed over the frames both delivered",
       [](SinkInputMix& mix) {
         // The fed vector is a temporary that dies with this statement, so the mix must have its
         // own copy of the samples by the time take runs.
         mix.add(1, frames(4, 0.25f).data(), 4);
         mix.add(2, frames(2, 0.5f).data(), 2);
       },
       frames(2, 0.75f)},
      {"a sum beyond full scale is clipped",
       [](SinkInputMix& mix) {
         mix.add(1, frames(2, 0.75f).data(), 2);
         mix.add(2, frames(2, 0.75f).data(), 2);
       },
       frames(2, 1.0f)},
      {"an input that falls too far behind no longer holds the others",
       [](SinkInputMix& mix) {
         // Input 2 stops at one frame while input 1 reaches 12, a lag of 11. Only frame 0 has
         // both, 0.5 + 0.25 = 0.75; the other 11 come out as input 1 alone.
         mix.add(2, frames(1, 0.5f).data(), 1);
         mix.add(1, frames(12, 0.25f).data(), 12);
       },
       [] {
         auto out = frames(12, 0.25f);
         out[0] = 0.75f;
         return out;
       }()},
      {"a removed input hands on what it still held",
       [](SinkInputMix& mix) {
         mix.add(1, frames(2, 0.25f).data(), 2);
         mix.add(2, frames(5, 0.5f).data(), 5);
         // Without the removal only the two shared frames could leave. With input 1 gone, input
         // 2's remaining three follow at 0.5.
         mix.remove(1);
       },
       [] {
         auto out = frames(5, 0.5f);
         out[0] = out[1] = 0.75f;
         return out;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One channel and a lag limit of 8 frames: 12 frames against 1 goes beyond it, 4 against 2 or
    // 5 against 2 does not.
    SinkInputMix mix(1, 8);
    c.feed(mix);
    EXPECT_EQ(mix.take(), c.expected);
    // What was taken must not come out twice, and frames still held for a lagging input must stay
    // held.
    EXPECT_TRUE(mix.take().empty());
  }
}

TEST(SinkInputMix, KeepsTheLaggingInputsFramesForTheNextTake) {
  SinkInputMix mix(2, 100);
  const std::vector<float> a = {0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f};
  const std::vector<float> b = {0.5f, 0.5f};
  // Two channels, so the six interleaved floats are three frames. Input 2 has one frame, so the
  // first take yields a single pair, 0.1 + 0.5 = 0.6 on each channel.
  mix.add(1, a.data(), 3);
  mix.add(2, b.data(), 1);
  EXPECT_EQ(mix.take(), (std::vector<float>{0.6f, 0.6f}));
  mix.add(2, b.data(), 1);
  mix.add(2, b.data(), 1);
  EXPECT_EQ(mix.take(), (std::vector<float>{0.7f, 0.7f, 0.8f, 0.8f}));
  mix.remove(1);
  mix.remove(2);
  EXPECT_EQ(mix.inputCount(), 0u);
}

TEST(SinkInputMix, HandsOnWholeBlocksOnlyButNeverKeepsAGoneInputsLastAudio) {
  SinkInputMix mix(1, 100);
  mix.add(1, frames(3, 0.25f).data(), 3);
  // The argument is the smallest number of frames worth handing on: three wait, four are asked
  // for, so they stay in the mix.
  EXPECT_TRUE(mix.take(4).empty());
  EXPECT_TRUE(mix.holdsFrames());
  mix.add(1, frames(2, 0.25f).data(), 2);
  EXPECT_EQ(mix.take(4), frames(5, 0.25f));  // the whole block and what came with it
  EXPECT_FALSE(mix.holdsFrames());

  // Two inputs: the block counts the frames both delivered.
  mix.add(1, frames(4, 0.25f).data(), 4);
  mix.add(2, frames(2, 0.5f).data(), 2);
  EXPECT_TRUE(mix.take(4).empty());
  mix.add(2, frames(2, 0.5f).data(), 2);
  EXPECT_EQ(mix.take(4), frames(4, 0.75f));

  // An input that went: its short rest goes at once, with what the others hold by then.
  mix.add(1, frames(1, 0.25f).data(), 1);
  mix.add(2, frames(1, 0.5f).data(), 1);
  mix.remove(2);
  // One frame is fewer than the block of four, yet it comes out because an input has left since
  // the last take.
  EXPECT_EQ(mix.take(4), frames(1, 0.75f));
  EXPECT_EQ(mix.inputCount(), 1u);
}

TEST(SinkInputMix, AFlushHandsOnEverythingThatWaitsEvenAheadOfALaggingInput) {
  SinkInputMix mix(1, 100);
  EXPECT_TRUE(mix.flush().empty());
  mix.add(1, frames(3, 0.25f).data(), 3);
  mix.add(2, frames(1, 0.5f).data(), 1);
  EXPECT_TRUE(mix.take(4).empty());
  // Frame 0 has both inputs, 0.25 + 0.5; the two after it have input 1 alone.
  EXPECT_EQ(mix.flush(), (std::vector<float>{0.75f, 0.25f, 0.25f}));
  EXPECT_FALSE(mix.holdsFrames());
  EXPECT_TRUE(mix.flush().empty());
  EXPECT_EQ(mix.inputCount(), 2u);  // both still record
}

}  // namespace
}  // namespace quillory::pulse
