#pragma once

#include <functional>
#include <memory>

#include "capture/audio/mic_input.h"

namespace quillory::testing {

// What the fake microphone inputs do, shared by every input the capture makes.
struct FakeInputScript {
  StreamSampleSpec format{StreamSampleFormat::float32, 48000, 1};
  bool formatThrows = false;
  bool startThrows = false;
  bool makeThrows = false;
  std::function<void()> duringStart;  // runs inside start(), while the capture is updating
  int made = 0;
  std::function<void(const ServerAudio&)> tap;
  std::function<void()> notice;
};

class FakeMicInput final : public MicInput {
 public:
  explicit FakeMicInput(FakeInputScript& script) : script_(script) {}
  StreamSampleSpec inputFormat() override {
    if (script_.formatThrows) throw PlatformError("PulseAudio", 6, "Couldn't connect.");
    return script_.format;
  }
  void installTap(uint32_t, StreamSampleSpec,
                  std::function<void(const ServerAudio&)> tap) override {
    script_.tap = std::move(tap);
  }
  void removeTap() override { script_.tap = nullptr; }
  void observeConfigurationChange(std::function<void()> notice) override {
    script_.notice = std::move(notice);
  }
  void removeObserver() override { script_.notice = nullptr; }
  void start() override {
    if (script_.duringStart) script_.duringStart();
    if (script_.startThrows) throw PlatformError("PulseAudio", 5, "No such entity.");
    running_ = true;
  }
  bool isRunning() const override { return running_; }
  void stop() override { running_ = false; }

 private:
  FakeInputScript& script_;
  bool running_ = false;
};

// The factory a MicCapture takes: a fresh fake input on the script at every start.
inline MicInputFactory fakeMicInputs(FakeInputScript& script) {
  return [&script]() -> std::unique_ptr<MicInput> {
    ++script.made;
    if (script.makeThrows) throw PlatformError("PulseAudio", 6, "Connection refused");
    return std::make_unique<FakeMicInput>(script);
  };
}

}  // namespace quillory::testing
