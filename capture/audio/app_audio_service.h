#pragma once

#include <functional>
#include <memory>

#include "capture/audio/platform_error.h"
#include "capture/audio/server_audio.h"

namespace quillory {

// One recording of the chosen app's audio: every stream that its processes play, mixed into
// one 48 kHz stereo float stream. Handlers run on the sound server's thread.
class AppAudioStream {
 public:
  virtual ~AppAudioStream() = default;
  // Starts recording; returns once it runs. Throws PlatformError.
  virtual void start() = 0;
  // Stops recording; no handler runs once it returns. Never called from a handler.
  virtual void stop() = 0;
};

// Who the app is: asked again whenever the server reports a new stream, since apps play
// from child processes they start later.
struct AppAudioTarget {
  std::function<bool(int pid)> ownsProcess;
  std::function<bool()> isRunning;
};

struct AppAudioHandlers {
  std::function<void(const ServerAudio&)> onAudio;
  // The recording ended without stop(): the connection was lost, a stream failed or the app
  // quit. Called at most once per stream.
  std::function<void(const PlatformError&)> onEnded;
};

// The sound server as the app-audio capture needs it.
class AppAudioService {
 public:
  virtual ~AppAudioService() = default;
  virtual std::unique_ptr<AppAudioStream> makeStream(AppAudioTarget target,
                                                     AppAudioHandlers handlers) = 0;
  // Calls onChanged (on the server's thread) at every change of the default output device.
  // Throws PlatformError when the watch cannot be set up.
  virtual void watchOutputDevice(std::function<void()> onChanged) = 0;
};

}  // namespace quillory
