// A window snapshot is of the chosen app's window only, also when the choice is blank.
#include <gtest/gtest.h>

#include "capture/audio/capture_content.h"
#include "identification/window_snapshot.h"

namespace quillory {
namespace {

class OneUnownedWindow final : public CaptureContent {
 public:
  int pictures = 0;
  ShareableContent currentContent() override {
    ShareableContent content;
    ShareableWindow window;
    window.windowID = 77;
    window.onScreen = true;
    window.frame = {0, 0, 800, 600};
    // No owning application: a window whose process could not be told (another user's
    // client, a remote X client).
    content.windows.push_back(window);
    return content;
  }
  void requestScreenCaptureAccess() override {}
  std::optional<BitmapImage> displayPicture(uint32_t, int, int) override { return std::nullopt; }
  std::optional<BitmapImage> windowPicture(uint32_t, int width, int height) override {
    ++pictures;
    return BitmapImage{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4)};
  }
  std::vector<int32_t> processFamily(const std::vector<int32_t>& roots) override { return roots; }
};

TEST(WindowSnapshotOwner, ABlankChoiceSnapshotsNoWindowOfNoApp) {
  OneUnownedWindow content;
  EXPECT_FALSE(WindowSnapshot::snapshotTavroWindow(content, ""));
  EXPECT_EQ(content.pictures, 0);
}

}  // namespace
}  // namespace quillory
