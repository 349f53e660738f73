#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "capture/audio/app_audio_service.h"

namespace quillory::testing {

// A sound server whose streams deliver and end when the test says so, on the test's thread.
class FakeAppAudioService final : public AppAudioService {
 public:
  struct Stream final : AppAudioStream {
    Stream(FakeAppAudioService& service, AppAudioHandlers handlers);
    ~Stream() override;
    void start() override;
    void stop() override;
    FakeAppAudioService& service;
    AppAudioHandlers handlers;
  };

  std::unique_ptr<AppAudioStream> makeStream(AppAudioTarget target,
                                             AppAudioHandlers handlers) override;
  void watchOutputDevice(std::function<void()> onChanged) override;

  // 48 kHz stereo float, interleaved.
  void play(const std::vector<float>& interleavedStereo);
  // Bytes that are no audio of any format.
  void playGarbage();
  // The stream ends by itself (the connection was lost).
  void end();

  AppAudioTarget target;
  AppAudioHandlers handlers;
  std::function<void()> onChanged;
  Stream* live = nullptr;
  bool failStart = false;
  bool failWatch = false;
  // As the server does: a stop's own end notification arrives while the stop runs.
  bool endOnStop = false;
  int watchCalls = 0;
  int streamsAlive = 0;
};

}  // namespace quillory::testing
