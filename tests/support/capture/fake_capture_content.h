#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <variant>
#include <vector>

#include "capture/audio/capture_content.h"

namespace quillory::testing {

// The screen-capture service on plain values: `content` answers every request, unless
// scripted `answers` (a content or an error each) are waiting, which go first, one a request.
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
  std::optional<BitmapImage> displayPicture(uint32_t, int, int) override { return std::nullopt; }
  std::optional<BitmapImage> windowPicture(uint32_t, int, int) override { return std::nullopt; }
  std::vector<int32_t> processFamily(const std::vector<int32_t>& roots) override { return roots; }
};

}  // namespace quillory::testing
