#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "capture/audio/mic_input.h"

namespace quillory::testing {

// What the fake microphone inputs do, shared by every input the capture makes.
struct FakeInputScript {
  StreamSampleSpec format{StreamSampleFormat::float32, 48000, 1};
  bool formatThrows = false;
  bool startThrows = false;
  bool makeThrows = false;
  std::function<void()> duringStart;  // runs inside start(), while the capture is updating
  // Runs once, right after the input next answered whether it runs.
  std::function<void()> afterRunningCheck;
  int made = 0;
  std::function<void(const ServerAudio&)> tap;
  std::function<void()> notice;
  // The latest input goes away, as when the sound server dies: it stops and gives its notice.
  std::function<void()> lose;
};

class FakeMicInput final : public MicInput {
 public:
  explicit FakeMicInput(FakeInputScript& script) : script_(script) {
    script_.lose = [this] {
      running_ = false;
      if (script_.notice) script_.notice();
    };
  }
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
    if (script_.startThrows) throw PlatformError("PulseAudio", 5, "No such entity.");
    running_ = true;
    if (script_.duringStart) script_.duringStart();
  }
  bool isRunning() const override {
    const bool running = running_;
    if (auto after = std::exchange(script_.afterRunningCheck, nullptr)) after();
    return running;
  }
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
