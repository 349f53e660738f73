#include "identification/tavro_window_frames.h"

#include <gtest/gtest.h>

#include "capture/audio/app_audio_capture.h"

namespace quillory {
namespace {

TEST(SnapshotFrameSource, OnlyNonEmptyIdentifiersOtherThanStreamAreSnapshots) {
  EXPECT_FALSE(SnapshotFrameSource::isWindowSnapshot("stream"));
  EXPECT_FALSE(SnapshotFrameSource::isWindowSnapshot(""));
  EXPECT_TRUE(SnapshotFrameSource::isWindowSnapshot("Stream"));
  EXPECT_TRUE(SnapshotFrameSource::isWindowSnapshot("0"));
  EXPECT_TRUE(SnapshotFrameSource::isWindowSnapshot("512"));
}

TEST(SnapshotFrameSource, StreamPicturesAreNeverObscuredAndKeepTheirAge) {
  StreamFrame picture{BitmapImage{320, 180, std::vector<uint8_t>(320 * 180 * 4, 7)}, 1.25};
  const TavroWindowFrame frame = SnapshotFrameSource::streamFrame(picture);
  EXPECT_EQ(frame.windowID, "stream");
  EXPECT_FALSE(SnapshotFrameSource::isWindowSnapshot(frame.windowID));
  EXPECT_EQ(frame.width, 320);
  EXPECT_EQ(frame.height, 180);
  EXPECT_EQ(frame.age, 1.25);
  EXPECT_FALSE(frame.isObscured);
  EXPECT_EQ(frame.image, picture.image);
}

}  // namespace
}  // namespace quillory
