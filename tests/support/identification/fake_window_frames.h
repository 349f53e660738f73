#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "identification/window_frame_capture.h"

#include "runtime/manual_scheduler.h"

namespace quillory::testing {

// Window captures on virtual time. Each capture answers with what `picture` is when it begins,
// `delay` seconds later on the main scheduler; while `hold` is set captures wait for answer().
class FakeWindowFrames final : public WindowFrameCapture {
 public:
  explicit FakeWindowFrames(ManualScheduler& main) : main_(main) {}

  std::optional<TavroWindowFrame> picture;
  double delay = 0;
  bool hold = false;
  // The bundle identifier of every capture asked for, in order, and when (monotonic seconds).
  std::vector<std::optional<std::string>> requests;
  std::vector<double> requestTimes;

  void captureWindowFrame(std::optional<std::string> bundleID, Done done) override;

  // Answers the oldest held capture.
  void answer(std::optional<TavroWindowFrame> frame);
  size_t held() const { return held_.size(); }

 private:
  ManualScheduler& main_;
  std::deque<Done> held_;
};

// A window snapshot of the picture, as the snapshotter makes one.
TavroWindowFrame windowFrame(BitmapImage image, std::string windowID = "4242",
                             bool obscured = false);

}  // namespace quillory::testing
