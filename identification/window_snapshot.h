#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "identification/tavro_window_frames.h"
#include "identification/window_frame_capture.h"

namespace quillory {

class CaptureContent;
class Scheduler;
class SerialQueue;

namespace WindowSnapshot {

// A picture of the app's main window (its own pixels, one pixel per point of its listed size),
// marked obscured when another window of the app covers it. None for a blank identifier and on
// every failure: no content, no eligible main window, the window gone before the picture, a
// failed capture. Blocks for as long as the capture takes (bounded by the content service).
std::optional<TavroWindowFrame> snapshotTavroWindow(CaptureContent& content,
                                                    std::string_view bundleID);

}  // namespace WindowSnapshot

// Takes window snapshots off the main thread: the capture runs on the worker queue and its
// result is handed back on the main thread, so a slow or hung display never stalls the
// windows. Captures run one after another; each gets its own answer.
class WindowSnapshotter final : public WindowFrameCapture {
 public:
  // The content and the main scheduler outlive every capture posted to the worker.
  WindowSnapshotter(CaptureContent& content, SerialQueue& worker, Scheduler& main)
      : content_(content), worker_(worker), main_(main) {}

  // A snapshot of the chosen app's main window, or none without a bundle identifier (or a
  // blank one) or on any failure; `done` runs on the main thread, never inline.
  void captureWindowFrame(std::optional<std::string> bundleID, Done done) override;

 private:
  CaptureContent& content_;
  SerialQueue& worker_;
  Scheduler& main_;
};

}  // namespace quillory
