/*
 * Exercises a buffer that keeps the newest items whose frame counts fit a capacity. Items get
 * rising ids on append, the oldest leave first when the sum is too large, and a separate fed mark
 * divides the items already handed on from those still to come. Most tests use plain ints with
 * explicit frame counts, built by filled(), and compare ids with range(); the last uses shared
 * pointers to check ownership and the frame-count trait.
 */
#include "core/control/preroll_buffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quillory {
namespace {

// Stands in for an audio buffer: a shared handle whose frame count the trait reads; its use
// count shows that the preroll holds the very buffer it was given.
struct FakeAudio {
  int64_t frames = 0;
  int label = 0;
};
using FakeAudioPtr = std::shared_ptr<const FakeAudio>;

}  // namespace

// A specialization must be declared in a namespace that encloses the template, so the unnamed
// namespace is closed around it. It must also come before the first use of PrerollBuffer with this
// pointer type. A null handle counts as zero frames.
template <>
struct PrerollFrameCount<FakeAudioPtr> {
  int64_t operator()(const FakeAudioPtr& audio) const { return audio ? audio->frames : 0; }
};

namespace {

// Counts passed explicitly; no frame-count trait needed.
using IntPreroll = PrerollBuffer<int>;

std::vector<uint64_t> ids(const auto& items) {
  std::vector<uint64_t> result;
  for (const auto& item : items) result.push_back(item.id);
  return result;
}

// Both ends are included; a first above last gives an empty list.
std::vector<uint64_t> range(uint64_t first, uint64_t last) {
  std::vector<uint64_t> result;
  for (uint64_t id = first; id <= last; ++id) result.push_back(id);
  return result;
}

IntPreroll filled(int64_t capacity, int count, int64_t framesEach) {
  IntPreroll preroll(capacity);
  // Ids and values run in step: the item with id 6 holds 600, so a test can tell which item
  // survived from either one.
  for (int i = 1; i <= count; ++i) preroll.append(i * 100, framesEach);
  return preroll;
}

TEST(PrerollBuffer, KeepsTheNewestItemsWithinTheCapacity) {
  IntPreroll preroll = filled(32000, 25, 1600);
  // 32000 / 1600 = 20 items fit, so the first five of the 25 are gone.
  EXPECT_EQ(ids(preroll.items()), range(6, 25));
  EXPECT_EQ(preroll.frames(), 32000);
  EXPECT_EQ(preroll.items().front().value, 600);
}

TEST(PrerollBuffer, DropsAnItemLargerThanTheCapacityAtOnce) {
  IntPreroll preroll(8000);
  preroll.append(1, 1000);
  // Trimming works from the oldest end until the sum fits, so item 1 goes before item 2 is dropped
  // as well. The id is still used up, which is why the next append returns 3.
  EXPECT_EQ(preroll.append(2, 12000), 2u);
  EXPECT_TRUE(preroll.items().empty());
  EXPECT_EQ(preroll.frames(), 0);
  EXPECT_EQ(preroll.append(3, 100), 3u);
  EXPECT_EQ(ids(preroll.items()), (std::vector<uint64_t>{3}));
}

TEST(PrerollBuffer, CapacityEdges) {
  struct Case {
    const char* name;
    int64_t capacity;
    int64_t appendedFrames;
    std::vector<uint64_t> kept;
    int64_t frames;
  };
  // The limit is inclusive: 3 x 100 stays at capacity 300, while at 299 one whole item goes and
  // 200 frames remain.
  const std::vector<Case> cases = {
      {"negative frame count is stored as zero", 100, -5, {1, 2, 3}, 0},
      {"capacity zero keeps nothing", 0, 1, {}, 0},
      {"negative capacity counts as zero", -10, 1, {}, 0},
      {"exactly full stays", 300, 100, {1, 2, 3}, 300},
      {"one frame over drops the oldest", 299, 100, {2, 3}, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IntPreroll preroll(c.capacity);
    for (int i = 0; i < 3; ++i) preroll.append(i, c.appendedFrames);
    EXPECT_EQ(ids(preroll.items()), c.kept);
    EXPECT_EQ(preroll.frames(), c.frames);
  }
  // An item without frames fits even into a capacity of zero, since the sum 0 does not exceed it.
  IntPreroll zeroFrames(0);
  zeroFrames.append(7, 0);
  EXPECT_EQ(ids(zeroFrames.items()), (std::vector<uint64_t>{1}));
}

TEST(PrerollBuffer, FeedingMarksOnlyForward) {
  IntPreroll preroll = filled(100000, 10, 100);
  preroll.markFed(7);
  EXPECT_EQ(ids(preroll.unfedItems()), range(8, 10));
  // A lower id must not move the mark back, or items 6 and 7 would be handed out a second time.
  preroll.markFed(5);
  EXPECT_EQ(preroll.lastFedID(), 7u);
  EXPECT_EQ(ids(preroll.unfedItems()), range(8, 10));
  // Reading unfed items marks nothing.
  EXPECT_EQ(ids(preroll.unfedItems()), range(8, 10));

  // Draining returns the values and moves the mark to the newest id, but the items stay stored, so
  // tail() can still reach them.
  EXPECT_EQ(preroll.drainUnfed(), (std::vector<int>{800, 900, 1000}));
  EXPECT_EQ(preroll.lastFedID(), 10u);
  EXPECT_TRUE(preroll.drainUnfed().empty());
  EXPECT_EQ(preroll.lastFedID(), 10u);
  EXPECT_EQ(preroll.items().size(), 10u);
}

TEST(PrerollBuffer, TailCoversTheRequestedFrames) {
  struct Case {
    const char* name;
    int count;
    int64_t requested;
    std::vector<uint64_t> expected;
  };
  // The tail takes whole items from the newest end until the request is covered: 12800 / 1600 is 8
  // items, and 12801 needs a ninth, giving 14400 frames.
  const std::vector<Case> cases = {
      {"exactly eight items", 20, 12800, range(13, 20)},
      {"one frame more takes a ninth", 20, 12801, range(12, 20)},
      {"nothing requested", 20, 0, {}},
      {"negative request", 20, -1, {}},
      {"fewer items than requested", 3, 12800, range(1, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IntPreroll preroll = filled(100000, c.count, 1600);
    preroll.markFed(static_cast<uint64_t>(c.count));  // fed items are in the tail too
    EXPECT_EQ(ids(preroll.tail(c.requested)), c.expected);
    EXPECT_EQ(preroll.items().size(), static_cast<size_t>(c.count));
  }
}

TEST(PrerollBuffer, ClearKeepsTheIdSequence) {
  IntPreroll preroll = filled(100000, 41, 10);
  preroll.markFed(41);
  // nextID() tells the id of the coming append without using it up; the append after clear() gets
  // the same 42.
  EXPECT_EQ(preroll.nextID(), 42u);
  preroll.clear();
  EXPECT_TRUE(preroll.items().empty());
  EXPECT_EQ(preroll.frames(), 0);
  // The fed mark returns to 0 although ids go on from 42. New items stay above the mark and count
  // as unfed.
  EXPECT_EQ(preroll.lastFedID(), 0u);
  EXPECT_EQ(preroll.append(5, 10), 42u);
  EXPECT_EQ(ids(preroll.unfedItems()), (std::vector<uint64_t>{42}));
}

TEST(PrerollBuffer, LoweringTheCapacityTrimsTheOldest) {
  IntPreroll preroll = filled(32000, 20, 1600);
  // Setting the capacity alone drops nothing, so items and frames may exceed it until trim() runs.
  // Then 8000 / 1600 leaves five items.
  preroll.setCapacityFrames(8000);
  EXPECT_EQ(preroll.items().size(), 20u);  // until trimmed
  preroll.trim();
  EXPECT_EQ(ids(preroll.items()), range(16, 20));
  EXPECT_EQ(preroll.frames(), 8000);
  preroll.setCapacityFrames(-1);
  preroll.trim();
  EXPECT_TRUE(preroll.items().empty());
  EXPECT_EQ(preroll.frames(), 0);
}

TEST(PrerollBuffer, StaysConsistentOverALongStream) {
  // Many appends of uneven sizes, with feeding in between: ids stay ordered, the frame sum
  // matches the items and stays within the capacity.
  IntPreroll preroll(5000);
  for (int i = 1; i <= 3000; ++i) {
    // Sizes run from 0 to 899, well below the capacity, so the newest item is never trimmed
    // itself. The check that the last id equals i relies on this.
    const uint64_t id = preroll.append(i, (i * 37) % 900);
    if (i % 7 == 0) preroll.markFed(id);
    int64_t sum = 0;
    uint64_t previous = 0;
    for (const auto& item : preroll.items()) {
      // Starting from 0 also proves that no item carries id 0, the value the fed mark has when
      // nothing was fed.
      ASSERT_GT(item.id, previous);
      previous = item.id;
      sum += item.frames;
    }
    ASSERT_EQ(sum, preroll.frames());
    ASSERT_LE(preroll.frames(), 5000);
    ASSERT_EQ(preroll.items().back().id, static_cast<uint64_t>(i));
  }
}

TEST(PrerollBuffer, StoresSharedAudioWithoutCopyingIt) {
  PrerollBuffer<FakeAudioPtr> preroll(4000);
  auto first = std::make_shared<const FakeAudio>(FakeAudio{1600, 1});
  const FakeAudio* address = first.get();
  // No count is passed here, so it comes from the PrerollFrameCount specialization above.
  preroll.append(first);
  preroll.append(std::make_shared<const FakeAudio>(FakeAudio{1600, 2}));
  EXPECT_EQ(preroll.frames(), 3200);
  EXPECT_EQ(preroll.items().front().value.get(), address);
  // One reference is this variable, the other the stored item; a copy of the audio itself would
  // leave the count at 1.
  EXPECT_EQ(first.use_count(), 2);

  // A third buffer pushes the first out, and the preroll lets go of it.
  preroll.append(std::make_shared<const FakeAudio>(FakeAudio{1600, 3}));
  // 3 x 1600 = 4800 exceeds 4000, so the first item goes even though it was never fed.
  EXPECT_EQ(first.use_count(), 1);
  EXPECT_EQ(preroll.frames(), 3200);

  const std::vector<FakeAudioPtr> drained = preroll.drainUnfed();
  ASSERT_EQ(drained.size(), 2u);
  EXPECT_EQ(drained[0]->label, 2);
  EXPECT_EQ(drained[1]->label, 3);
}

}  // namespace
}  // namespace quillory
