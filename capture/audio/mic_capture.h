#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "capture/audio/capture_error.h"
#include "capture/audio/level_report_gate.h"
#include "capture/audio/mic_capturer.h"
#include "capture/audio/mic_input.h"
#include "capture/audio/pcm_resampler.h"
#include "runtime/clock.h"
#include "runtime/scheduler.h"

namespace quillory {

// The user's microphone: a fresh input on the default device at every start, converted to
// 16 kHz mono float and metered. Created once and kept for the whole run; start() and stop()
// are called from the main thread.
class MicCapture final : public MicCapturer {
 public:
  static constexpr uint32_t tapBufferFrames = 2048;

  // `main` runs the configuration-change notice on the main thread.
  MicCapture(MicInputFactory makeInput, const Clock& clock, Scheduler& main);
  ~MicCapture() override;
  MicCapture(const MicCapture&) = delete;
  MicCapture& operator=(const MicCapture&) = delete;

  // The callbacks (set once, before the first start): onBuffer and onLevel come on the
  // input's thread; onConfigurationChange is posted to the main thread, where the owner may
  // start again.

  // Throws CaptureError or the input's PlatformError. Does nothing while a start or stop runs.
  void start() override;
  void stop() override;
  // The input reported running after the last successful start, and no notice since found it
  // gone.
  bool isRunning() const override { return isRunning_; }

 private:
  void handleTap(const PCMBufferPtr& buffer);
  void handleConfigurationChange();
  void tearDownInput();
  // Everything of a start up to the input's own start; gives the input's format.
  StreamSampleSpec startInput();
  void diagnostic(const std::string& line) const;

  MicInputFactory makeInput_;
  Scheduler& main_;
  // Posted notices check it, so none reaches a capture that is gone.
  std::shared_ptr<MicCapture*> self_ = std::make_shared<MicCapture*>(this);
  std::atomic<bool> isRunning_{false};
  std::unique_ptr<MicInput> engine_;
  PCMResampler resampler_;
  LevelReportGate levels_;
  bool configObserved_ = false;
  bool tapped_ = false;
  std::atomic<bool> updating_{false};
  bool loggedFirstBuffer_ = false;
  bool loggedConvertFailure_ = false;
};

}  // namespace quillory
