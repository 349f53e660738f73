#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "capture/audio/capture_content.h"

namespace quillory::testing {

// The screen-capture service on plain values: `content` answers every request, unless
// scripted `answers` (a content or an error each) are waiting, which go first, one a request.
// Display pictures are `displayImage` (none unless set), and the displays asked for are kept.
class FakeCaptureContent : public CaptureContent {
 public:
  ShareableContent content;
  std::deque<std::variant<ShareableContent, PlatformError>> answers;
  int requests = 0;
  int accessRequests = 0;

  ShareableContent currentContent() override {
    ++requests;
    if (answers.empty()) return content;
    auto answer = answers.front();
    answers.pop_front();
    if (auto* error = std::get_if<PlatformError>(&answer)) throw *error;
    return std::get<ShareableContent>(answer);
  }
  void requestScreenCaptureAccess() override { ++accessRequests; }
  std::optional<BitmapImage> displayImage;

  std::optional<BitmapImage> displayPicture(uint32_t displayID, int, int) override {
    {
      std::lock_guard lock(picturesMutex_);
      pictureDisplays_.push_back(displayID);
    }
    picturesTaken_.notify_all();
    return displayImage;
  }
  // The displays of the first `count` pictures, once that many were asked for (pictures come on
  // the capture's own thread); fewer when they did not come within `limit`.
  std::vector<uint32_t> awaitPictures(size_t count,
                                      std::chrono::seconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(picturesMutex_);
    picturesTaken_.wait_for(lock, limit, [&] { return pictureDisplays_.size() >= count; });
    return pictureDisplays_;
  }
  size_t picturesAsked() {
    std::lock_guard lock(picturesMutex_);
    return pictureDisplays_.size();
  }
  std::optional<BitmapImage> windowPicture(uint32_t, int, int) override { return std::nullopt; }
  std::vector<int32_t> processFamily(const std::vector<int32_t>& roots) override { return roots; }

 private:
  std::mutex picturesMutex_;
  std::condition_variable picturesTaken_;
  std::vector<uint32_t> pictureDisplays_;
};

}  // namespace quillory::testing
