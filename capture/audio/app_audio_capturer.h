#pragma once

#include <functional>
#include <optional>
#include <string>

#include "capture/audio/bitmap_image.h"
#include "capture/audio/pcm_buffer.h"
#include "capture/audio/platform_error.h"

namespace quillory {

struct StreamFrame {
  BitmapImage image;
  double age = 0;  // seconds
};

// The chosen app's audio as its owner drives it: AppAudioCapture, or a fake in tests. The
// callbacks are set once, before the first start.
class AppAudioCapturer {
 public:
  virtual ~AppAudioCapturer() = default;

  std::function<void(const PCMBufferPtr&)> onBuffer;  // 16 kHz mono float; audio queue
  std::function<void(float)> onLevel;                 // at most every 0.08 s; audio queue
  // A running stream ended without stop(); once per stream, on a thread of the capture.
  std::function<void(const PlatformError&)> onStopped;
  // The default output device changed; on the main thread.
  std::function<void()> onOutputDeviceChanged;
  std::function<void(const std::string&)> onDiagnostic;

  // Returns once the stream runs; throws an exception whose what() is the status text.
  virtual void start(const std::string& bundleID) = 0;
  // Returns once the stream has stopped; harmless without one.
  virtual void stop() = 0;
  // Installs the output-device listener once per run (tried again after a failure).
  virtual void watchOutputDevice() = 0;
  // The latest tiny picture of the display, when it is at most maxAge seconds old.
  virtual std::optional<StreamFrame> latestFrame(double maxAge) const = 0;
};

}  // namespace quillory
