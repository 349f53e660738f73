// What follows an unexpected end of the app-audio capture: telling the causes apart, restarting
// within the limits, waiting for the tavro app to reopen, and the manual retry. The handlers
// that belong to those capture restarts do nothing yet: an unexpected stop leaves the session
// running without the tavro's audio until Stop.

#include "capture/audio/mic_capturer.h"
#include "core/support/text.h"
#include "session/session_model.h"

namespace quillory {

void SessionModel::retry(Done done) {
  state_.setNeedsRetry(false);
  if (done) done();
}

// The app-audio stream ended without being asked to (the relay delivers it only within the
// session that started the stream).
void SessionModel::handleAudioCaptureStopped(const PlatformError& /*error*/) {}

// The default output device changed.
void SessionModel::handleOutputDeviceChanged() {}

// Start calls it once the capture runs; the watch of the chosen app while it is away.
void SessionModel::startAppWatch() { cancelAppWatch(); }

void SessionModel::cancelAppWatch() {
  if (restarts_.appWatch) restarts_.appWatch->cancel();
  restarts_.appWatch = nullptr;
}

void SessionModel::restartMicInputTap(const std::string& reason) {
  if (!state_.isCapturing() || state_.micCaptioningOff() || stopping_) return;
  log(reason);
  MicCapturer& mic = services_.micCapture;
  try {
    mic.start();
    if (!mic.isRunning()) mic.start();
    log("mic input tap restarted. running=" + Text::flag(mic.isRunning()));
  } catch (const std::exception& error) {
    // Only logged: the status, mic captioning and the user's recognizer stay as they are.
    log(std::string("mic input tap restart failed: ") + error.what());
  }
}

}  // namespace quillory
