/*
 * Records each capture request, then answers it through the scheduler after the delay or parks its
 * callback until the test answers by hand.
 */
#include "tests/support/identification/fake_window_frames.h"

#include <utility>

namespace quillory::testing {

void FakeWindowFrames::captureWindowFrame(std::optional<std::string> bundleID, Done done) {
  requests.push_back(std::move(bundleID));
  requestTimes.push_back(main_.monotonicSeconds());
  if (hold) {
    held_.push_back(std::move(done));
    return;
  }
  main_.after(delay, [done = std::move(done), frame = picture]() mutable { done(std::move(frame)); });
}

void FakeWindowFrames::answer(std::optional<TavroWindowFrame> frame) {
  if (held_.empty()) return;
  Done done = std::move(held_.front());
  // Removed before the call, so a callback that captures again finds the queue already up to date.
  held_.pop_front();
  done(std::move(frame));
}

TavroWindowFrame windowFrame(BitmapImage image, std::string windowID, bool obscured) {
  TavroWindowFrame frame;
  // The size is read before the image is moved away.
  frame.width = image.width;
  frame.height = image.height;
  frame.image = std::move(image);
  frame.windowID = std::move(windowID);
  frame.age = 0;
  frame.isObscured = obscured;
  return frame;
}

}  // namespace quillory::testing
