#pragma once

#include <memory>

#include "capture/audio/app_audio_service.h"

namespace quillory {

// The chosen app's audio from the PulseAudio (or pipewire-pulse) server: each of its sink
// inputs is recorded from its sink's monitor, restricted to that one input, and the recordings
// are mixed. One connection serves every stream and the output-device watch; after a loss the
// next start or watch connects again.
class PulseAppAudioService final : public AppAudioService {
 public:
  PulseAppAudioService();
  ~PulseAppAudioService() override;

  std::unique_ptr<AppAudioStream> makeStream(AppAudioTarget target,
                                             AppAudioHandlers handlers) override;
  void watchOutputDevice(std::function<void()> onChanged) override;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace quillory
