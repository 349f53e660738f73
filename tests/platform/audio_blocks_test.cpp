#include "platform/pulse/audio_blocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace quillory::pulse {
namespace {

std::vector<uint8_t> bytes(uint8_t from, size_t count) {
  std::vector<uint8_t> out(count);
  std::iota(out.begin(), out.end(), from);
  return out;
}

std::vector<uint8_t> held(const AudioBlocks& blocks) {
  const auto* data = static_cast<const uint8_t*>(blocks.data());
  return std::vector<uint8_t>(data, data + blocks.size());
}

TEST(AudioBlocks, SmallPiecesGoOnAsOneBlockInTheirOrder) {
  AudioBlocks blocks(10);
  blocks.add(bytes(0, 4).data(), 4);
  blocks.add(bytes(4, 4).data(), 4);
  EXPECT_FALSE(blocks.full());
  EXPECT_EQ(blocks.size(), 8u);
  blocks.add(bytes(8, 4).data(), 4);  // past the block: the block holds all twelve
  ASSERT_TRUE(blocks.full());
  EXPECT_EQ(held(blocks), bytes(0, 12));
  blocks.clear();
  EXPECT_FALSE(blocks.full());
  EXPECT_EQ(blocks.size(), 0u);
}

TEST(AudioBlocks, APieceOfABlockOrMoreIsFullAtOnceAndNothingAddsNothing) {
  AudioBlocks blocks(10);
  blocks.add(nullptr, 4);
  blocks.add(bytes(0, 4).data(), 0);
  EXPECT_EQ(blocks.size(), 0u);
  blocks.add(bytes(0, 10).data(), 10);
  EXPECT_TRUE(blocks.full());
  EXPECT_EQ(held(blocks), bytes(0, 10));
}

TEST(AudioBlocks, WithoutABlockSizeEveryPieceGoesOnAsItCame) {
  AudioBlocks blocks(0);
  EXPECT_FALSE(blocks.full());
  blocks.add(bytes(0, 3).data(), 3);
  EXPECT_TRUE(blocks.full());
  EXPECT_EQ(held(blocks), bytes(0, 3));
}

}  // namespace
}  // namespace quillory::pulse
