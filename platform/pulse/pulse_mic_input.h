#pragma once

#include <memory>

#include "capture/audio/mic_input.h"

namespace quillory {

// The default PulseAudio source, recorded in its native format. Each instance has a connection
// of its own, opened by inputFormat() and closed by stop(), so a fresh input per start leaves
// nothing behind.
class PulseMicInput final : public MicInput {
 public:
  PulseMicInput();
  ~PulseMicInput() override;

  StreamSampleSpec inputFormat() override;
  void installTap(uint32_t bufferFrames, StreamSampleSpec format,
                  std::function<void(const ServerAudio&)> tap) override;
  void removeTap() override;
  void observeConfigurationChange(std::function<void()> notice) override;
  void removeObserver() override;
  void start() override;
  bool isRunning() const override;
  void stop() override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

MicInputFactory pulseMicInputFactory();

}  // namespace quillory
