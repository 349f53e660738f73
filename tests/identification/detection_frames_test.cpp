#include "identification/detection_frames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <variant>

#include "capture/audio/bitmap_image.h"

namespace quillory {
namespace {

// A picture that remembers the capture it came from.
struct Shot {
  int64_t generation = 0;
  int serial = 0;
  bool operator==(const Shot&) const = default;
};

using Frames = DetectionFrames<Shot>;
using Poll = FramePoll<Shot>;

template <class Alternative, class Variant>
bool is(const Variant& value) {
  return std::holds_alternative<Alternative>(value);
}

TEST(DetectionFrames, HandsAPictureOverOnce) {
  Frames frames;
  EXPECT_EQ(frames.generation(), 0);
  EXPECT_TRUE(is<Frames::Idle>(frames.state()));
  EXPECT_TRUE(is<FramePolls::Idle>(frames.poll()));

  const Frames::Begin begin = frames.beginIfIdle();
  EXPECT_EQ(begin, (Frames::Begin{0, false}));
  EXPECT_TRUE(is<Frames::Running>(frames.state()));
  EXPECT_TRUE(is<FramePolls::Running>(frames.poll()));
  // At most one capture at a time.
  EXPECT_EQ(frames.beginIfIdle(), (Frames::Begin{0, true}));

  frames.deliver(Shot{0, 1}, begin.generation);
  EXPECT_EQ(frames.state(), (Frames::State{Frames::Ready{Shot{0, 1}}}));
  EXPECT_EQ(frames.poll(), (Poll{FramePolls::Frame<Shot>{Shot{0, 1}}}));
  EXPECT_TRUE(is<Frames::Idle>(frames.state()));
  EXPECT_TRUE(is<FramePolls::Idle>(frames.poll()));
}

TEST(DetectionFrames, ACaptureThatFoundNothingIsEmptyOnce) {
  Frames frames;
  frames.deliver(std::nullopt, frames.beginIfIdle().generation);
  EXPECT_EQ(frames.state(), (Frames::State{Frames::Ready{std::nullopt}}));
  EXPECT_TRUE(is<FramePolls::Empty>(frames.poll()));
  EXPECT_TRUE(is<FramePolls::Idle>(frames.poll()));
}

TEST(DetectionFrames, APictureLeftWaitingBlocksTheNextCaptureUntilTaken) {
  Frames frames;
  frames.deliver(Shot{0, 1}, frames.beginIfIdle().generation);
  EXPECT_EQ(frames.beginIfIdle(), (Frames::Begin{0, true}));
  // Only the capture under way may deliver; a second delivery does not replace the first.
  frames.deliver(Shot{0, 2}, 0);
  EXPECT_EQ(frames.poll(), (Poll{FramePolls::Frame<Shot>{Shot{0, 1}}}));
  EXPECT_EQ(frames.beginIfIdle(), (Frames::Begin{0, false}));
}

TEST(DetectionFrames, DeliveriesOfAnotherGenerationAreDropped) {
  struct Case {
    const char* name;
    int64_t deliveredGeneration;
    bool beginFirst;
    bool resetBetween;
  };
  const Case cases[] = {
      {"capture of the session before a reset", 0, true, true},
      {"generation never handed out", 1, true, false},
      {"no capture under way", 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frames frames;
    if (c.beginFirst) frames.beginIfIdle();
    if (c.resetBetween) frames.reset();
    frames.deliver(Shot{c.deliveredGeneration, 1}, c.deliveredGeneration);
    EXPECT_FALSE(is<Frames::Ready>(frames.state()));
    EXPECT_FALSE(is<FramePolls::Frame<Shot>>(frames.poll()));
  }
}

TEST(DetectionFrames, ResetStartsANewGenerationAndDropsWhatWaits) {
  Frames frames;
  frames.deliver(Shot{0, 1}, frames.beginIfIdle().generation);
  frames.reset();
  EXPECT_EQ(frames.generation(), 1);
  EXPECT_TRUE(is<Frames::Idle>(frames.state()));
  EXPECT_TRUE(is<FramePolls::Idle>(frames.poll()));

  frames.beginIfIdle();
  frames.reset();
  EXPECT_EQ(frames.generation(), 2);
  EXPECT_TRUE(is<Frames::Idle>(frames.state()));
  const Frames::Begin next = frames.beginIfIdle();
  EXPECT_EQ(next, (Frames::Begin{2, false}));
  frames.deliver(Shot{2, 3}, next.generation);
  EXPECT_EQ(frames.poll(), (Poll{FramePolls::Frame<Shot>{Shot{2, 3}}}));
}

TEST(DetectionFrames, HoldsBitmapPictures) {
  DetectionFrames<BitmapImage> frames;
  const BitmapImage picture{1, 1, {1, 2, 3, 255}};
  frames.deliver(picture, frames.beginIfIdle().generation);
  EXPECT_EQ(frames.poll(), (FramePoll<BitmapImage>{FramePolls::Frame<BitmapImage>{picture}}));
}

// As in the app, the main thread begins captures, resets and polls, while capture tasks
// deliver when they finish; the slow one often finishes after a reset and a new capture's
// begin. No picture of an earlier generation is ever handed over, and none twice.
TEST(DetectionFrames, DeliveryRacingAResetNeverHandsOverAStalePicture) {
  Frames frames;
  std::mutex queueMutex;
  std::deque<int64_t> begun;  // generations of captures under way
  std::atomic<int> serials{0};
  std::atomic<bool> done{false};
  const auto captureTask = [&](bool slow) {
    while (!done.load()) {
      std::optional<int64_t> generation;
      {
        std::lock_guard lock(queueMutex);
        if (!begun.empty()) {
          generation = begun.front();
          begun.pop_front();
        }
      }
      if (!generation) {
        std::this_thread::yield();
        continue;
      }
      if (slow) {
        for (int i = 0; i < 200; ++i) std::this_thread::yield();
      }
      const int serial = ++serials;
      if (serial % 5 == 0) {
        frames.deliver(std::nullopt, *generation);
      } else {
        frames.deliver(Shot{*generation, serial}, *generation);
      }
    }
  };
  std::thread fast(captureTask, false);
  std::thread slow(captureTask, true);

  std::set<int> handedOver;
  int pictures = 0;
  // Enough rounds, and enough hand-overs that the threads surely interleaved; the deadline
  // only ends a run on a machine that starves the capture threads.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int i = 0; i < 50000 || (pictures < 100 && std::chrono::steady_clock::now() < deadline);
       ++i) {
    if (i % 3 == 0) frames.reset();
    if (const Frames::Begin begin = frames.beginIfIdle(); !begin.busy) {
      std::lock_guard lock(queueMutex);
      begun.push_back(begin.generation);
    }
    const Poll poll = frames.poll();
    // Only this thread raises the generation, so it cannot change between the two reads.
    const int64_t generation = frames.generation();
    if (const auto* frame = std::get_if<FramePolls::Frame<Shot>>(&poll)) {
      ++pictures;
      EXPECT_EQ(frame->frame.generation, generation);
      EXPECT_TRUE(handedOver.insert(frame->frame.serial).second) << frame->frame.serial;
    }
  }
  done.store(true);
  fast.join();
  slow.join();
  EXPECT_GE(pictures, 100);
}

}  // namespace
}  // namespace quillory
