#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "capture/audio/platform_error.h"
#include "capture/audio/server_audio.h"

namespace quillory {

// One microphone input session on the default input device; the microphone capture makes a
// fresh one at every start. Tap and notice handlers run on the input's own thread.
class MicInput {
 public:
  virtual ~MicInput() = default;
  // The default input device's native format; an unusable one has rate 0 or no channels.
  // Throws PlatformError when no input can be reached.
  virtual StreamSampleSpec inputFormat() = 0;
  virtual void installTap(uint32_t bufferFrames, StreamSampleSpec format,
                          std::function<void(const ServerAudio&)> tap) = 0;
  virtual void removeTap() = 0;
  // The input's configuration changed: another default device, the stream moved, suspended
  // or lost.
  virtual void observeConfigurationChange(std::function<void()> notice) = 0;
  virtual void removeObserver() = 0;
  // Throws PlatformError when the input does not start.
  virtual void start() = 0;
  virtual bool isRunning() const = 0;
  virtual void stop() = 0;
};

using MicInputFactory = std::function<std::unique_ptr<MicInput>()>;

}  // namespace quillory
