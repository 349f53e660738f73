#pragma once

#include <functional>
#include <optional>
#include <string>

#include "identification/tavro_window_frames.h"

namespace quillory {

// Pictures of the chosen app's main window, taken without blocking the main thread:
// WindowSnapshotter, or a fake in tests.
class WindowFrameCapture {
 public:
  using Done = std::function<void(std::optional<TavroWindowFrame>)>;

  virtual ~WindowFrameCapture() = default;

  // A snapshot of the app's main window, or none without a bundle identifier or on any
  // failure; `done` runs on the main thread, never inline.
  virtual void captureWindowFrame(std::optional<std::string> bundleID, Done done) = 0;
};

}  // namespace quillory
