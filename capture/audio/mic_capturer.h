#pragma once

#include <functional>
#include <string>

#include "capture/audio/pcm_buffer.h"

namespace quillory {

// The user's microphone as its owner drives it: MicCapture, or a fake in tests. The callbacks
// are set once, before the first start.
class MicCapturer {
 public:
  virtual ~MicCapturer() = default;

  std::function<void(const PCMBufferPtr&)> onBuffer;  // 16 kHz mono float; the input's thread
  std::function<void(float)> onLevel;                 // at most every 0.08 s
  // The input's configuration changed while no start or stop was under way; main thread.
  std::function<void()> onConfigurationChange;
  std::function<void(const std::string&)> onDiagnostic;

  // Throws an exception whose what() describes the failure. Does nothing while a start or
  // stop runs.
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual bool isRunning() const = 0;
};

}  // namespace quillory
