/*
 * Checks that small capture buffers are collected into pieces of the size given to the
 * constructor, that takeRest hands over the shorter remainder, and that no sample is lost,
 * repeated or reordered on the way.
 */
#include "platform/speech/sphinx_feed.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

namespace quillory {
namespace {

std::vector<int16_t> ramp(int16_t from, std::size_t count) {
  std::vector<int16_t> samples(count);
  std::iota(samples.begin(), samples.end(), from);
  return samples;
}

TEST(SphinxFeed, CaptureBuffersReachTheDecoderAsWholePiecesInOrder) {
  SphinxFeed feed(1600);
  std::vector<int16_t> decoded;
  std::vector<std::size_t> pieces;
  // 25 buffers of 10 ms: two pieces of 0.1 s, the last 0.05 s still waiting.
  for (int i = 0; i < 25; ++i) {
    // Buffer i starts at 160 * i, so the joined input counts from 0 to 3999 and one comparison
    // with ramp(0, 4000) exposes a gap, a repeat or a swap.
    const auto piece = feed.add(ramp(static_cast<int16_t>(160 * i), 160));
    if (piece.empty()) continue;
    pieces.push_back(piece.size());
    decoded.insert(decoded.end(), piece.begin(), piece.end());
  }
  EXPECT_THAT(pieces, ::testing::ElementsAre(1600, 1600));
  EXPECT_EQ(feed.waiting(), 800u);
  const auto rest = feed.takeRest();
  decoded.insert(decoded.end(), rest.begin(), rest.end());
  EXPECT_EQ(decoded, ramp(0, 4000));
  EXPECT_EQ(feed.waiting(), 0u);
  EXPECT_TRUE(feed.takeRest().empty());
}

TEST(SphinxFeed, ABufferOfAPieceOrMoreGoesStraightThroughAndClearDropsWhatWaits) {
  SphinxFeed feed(1600);
  EXPECT_EQ(feed.add(ramp(0, 4000)).size(), 4000u);
  EXPECT_TRUE(feed.add(ramp(0, 100)).empty());
  feed.clear();
  EXPECT_EQ(feed.waiting(), 0u);
  // Had the 100 waiting samples survived the clear, this would return 1700 samples instead of
  // 1600.
  EXPECT_EQ(feed.add(ramp(0, 1600)), ramp(0, 1600));
}

}  // namespace
}  // namespace quillory
