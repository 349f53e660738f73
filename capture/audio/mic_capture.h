#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "capture/audio/capture_error.h"
#include "capture/audio/level_report_gate.h"
#include "capture/audio/mic_input.h"
#include "capture/audio/pcm_resampler.h"
#include "runtime/clock.h"
#include "runtime/scheduler.h"

namespace quillory {

// The user's microphone: a fresh input on the default device at every start, converted to
// 16 kHz mono float and metered. Created once and kept for the whole run; start() and stop()
// are called from the main thread.
class MicCapture {
 public:
  static constexpr uint32_t tapBufferFrames = 2048;

  // `main` runs the configuration-change notice on the main thread.
  MicCapture(MicInputFactory makeInput, const Clock& clock, Scheduler& main);
  ~MicCapture();
  MicCapture(const MicCapture&) = delete;
  MicCapture& operator=(const MicCapture&) = delete;

  // Set once, before the first start.
  std::function<void(const PCMBufferPtr&)> onBuffer;  // the input's thread
  std::function<void(float)> onLevel;                 // the input's thread
  // The input's configuration changed while no start or stop was under way; posted to the
  // main thread, where the owner may start again.
  std::function<void()> onConfigurationChange;
  std::function<void(const std::string&)> onDiagnostic;

  // Throws CaptureError or the input's PlatformError. Does nothing while a start or stop runs.
  void start();
  void stop();
  // The input reported running after the last successful start, and no notice since found it
  // gone.
  bool isRunning() const { return isRunning_; }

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
