#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "capture/audio/app_audio_capturer.h"
#include "capture/audio/app_audio_service.h"
#include "capture/audio/bitmap_image.h"
#include "capture/audio/capture_error.h"
#include "capture/audio/capture_content.h"
#include "capture/audio/level_report_gate.h"
#include "capture/audio/pcm_resampler.h"
#include "capture/audio/picture_demand.h"
#include "runtime/clock.h"
#include "runtime/scheduler.h"
#include "runtime/thread_serial_queue.h"

namespace quillory {

// The chosen tavro app's audio (with the apps whose identifiers extend its own after a dot),
// converted to 16 kHz mono float, and a tiny picture of the display that shows its main
// window once a second while pictures are asked for. Created once and kept for the whole run.
class AppAudioCapture final : public AppAudioCapturer {
 public:
  // `main` runs the output-device notice on the main thread.
  AppAudioCapture(CaptureContent& content, AppAudioService& audio, const Clock& clock,
                  Scheduler& main);
  ~AppAudioCapture() override;
  AppAudioCapture(const AppAudioCapture&) = delete;
  AppAudioCapture& operator=(const AppAudioCapture&) = delete;

  // The callbacks (set once, before the first start): onBuffer gets an independent copy on
  // the audio queue; onStopped comes on the sound server's thread when the server went away,
  // a stream failed or the app quit; onOutputDeviceChanged is posted to the main thread.

  // Returns once the stream runs. Throws CaptureError or PlatformError. Callers stop first.
  void start(const std::string& bundleID) override;
  // Returns once the stream has stopped; no callback of it runs afterwards.
  void stop() override;
  void watchOutputDevice() override;
  std::optional<StreamFrame> latestFrame(double maxAge) const override;

  static constexpr int pictureWidth = 320;
  static constexpr int pictureHeight = 180;

 private:
  void handleAudio(const PCMBufferPtr& pcm);
  void handleStop(const PlatformError& error);
  void noteFailure(const std::string& message);
  void takePicture();
  void startPictures();
  void pictureDue();
  void followDisplay(bool now = false);
  void diagnostic(const std::string& line) const;

  CaptureContent& content_;
  AppAudioService& audio_;
  const Clock& clock_;
  Scheduler& main_;
  // Posted notices check it, so none reaches a capture that is gone.
  std::shared_ptr<AppAudioCapture*> self_ = std::make_shared<AppAudioCapture*>(this);

  // Audio queue only (and stop() once the stream is gone).
  PCMResampler resampler_;
  LevelReportGate levels_;
  bool loggedFormat_ = false;
  int64_t buffers_ = 0;
  int64_t conversionFailures_ = 0;

  std::atomic<bool> stopState_{false};
  bool outputWatchInstalled_ = false;  // main thread

  mutable std::mutex streamMutex_;  // guards the stream and what names it
  std::unique_ptr<AppAudioStream> stream_;
  // Streams that ended by themselves; released on the caller's thread, never on the sound
  // server's own.
  std::vector<std::unique_ptr<AppAudioStream>> ended_;
  uint64_t streamGeneration_ = 0;
  std::optional<std::string> captureBundleID_;
  std::optional<uint32_t> captureDisplayID_;
  bool displayFollowInFlight_ = false;

  mutable std::mutex frameMutex_;  // guards the picture and its demand
  std::optional<BitmapImage> latestFrameImage_;
  double latestFrameAt_ = 0;  // monotonic seconds
  // Asked by latestFrame(), so a const read may start the pictures.
  mutable PictureDemand pictureDemand_;

  // Last, so their threads end before the state they touch goes.
  ThreadSerialQueue audioQueue_{"tavro.capture.audio"};
  ThreadSerialQueue displayQueue_{"tavro.capture.display"};
  // latestFrame() starts the pictures on it.
  mutable ThreadSerialQueue videoQueue_{"tavro.capture.video"};
  CancelHandle pictureTimer_;  // video queue only, while pictures are taken
};

// The reason text of an unexpected stop, for the transcript's capture-restarted line.
std::string captureStopReason(const PlatformError& error);

}  // namespace quillory
