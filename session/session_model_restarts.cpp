// What follows an unexpected end of the app-audio capture: telling the causes apart, restarting
// within the limits, waiting for the tavro app to reopen, the output-device change and the
// manual retry; and the microphone's input tap.
//
// A restart is a chain of attempts, each 1.5 s after the cause or the failed attempt before
// it. Only one chain runs: a cause that comes while one is under way writes its line and joins
// it. Stop ends the chain, and a wait that spans Stop and a new Start never touches the new
// session's stream.

#include "capture/audio/app_audio_capture.h"
#include "capture/audio/capture_content.h"
#include "capture/audio/mic_capturer.h"
#include "core/support/text.h"
#include "runtime/scheduler.h"
#include "session/services/running_apps.h"
#include "session/session_model.h"
#include "session/session_status.h"

namespace quillory {

void SessionModel::retry(Done done) {
  state_.setNeedsRetry(false);
  // Without a running session there is no stream to restart and no transcript to write to.
  if (!state_.isCapturing() || stopping_) {
    if (done) done();
    return;
  }
  restarts_.restartAttempts.clear();
  recordCaptureRestart("manual retry");
  if (done) restarts_.whenRestartEnds.push_back(std::move(done));
  restartCapture();
}

// The app-audio stream ended without being asked to (the relay delivers it only within the
// session that started the stream).
void SessionModel::handleAudioCaptureStopped(const PlatformError& error) {
  if (!state_.isCapturing() || stopping_) return;
  if (isScreenCapturePermissionError(error)) {
    state_.setNeedsRetry(true);
    state_.setReconnecting(false);
    state_.setScreenGranted(false);
    state_.setScreenProven(false);
    state_.setStatus(std::string(CaptureRestartStatus::screenRecordingDenied));
    return;
  }
  const std::optional<std::string> bundleID = state_.selectedBundleID();
  if (!bundleID || isAppRunning(services_.runningApps, *bundleID)) {
    recordCaptureRestart(captureStopReason(error));
    state_.setReconnecting(true);
    state_.setNeedsRetry(false);
    state_.setStatus(std::string(CaptureRestartStatus::reconnecting));
    restartCapture();
    return;
  }
  // The app quit: the watch notices its return.
  state_.setWaitingForApp(true);
  state_.setReconnecting(false);
  state_.setStatus(chosenAppDisplayName() + std::string(CaptureRestartStatus::quitWaiting));
}

// The default output device changed.
void SessionModel::handleOutputDeviceChanged() {
  if (!state_.isCapturing() || stopping_) return;
  const Date at = now();
  if (secondsBetween(restarts_.lastOutputRestart, at) <= CaptureRestarts::outputRestartInterval) {
    return;
  }
  restarts_.lastOutputRestart = at;
  recordCaptureRestart("Output device changed");
  state_.setReconnecting(true);
  state_.setStatus(std::string(CaptureRestartStatus::reconnecting));
  restartCapture();
}

// Begins a restart unless one is under way, which this cause then joins.
void SessionModel::restartCapture() {
  if (restarts_.restartUnderWay) return;
  attemptCaptureRestart();
}

// One attempt of the restart chain: counted against the allowance now, made 1.5 s later.
void SessionModel::attemptCaptureRestart() {
  if (!state_.isCapturing() || stopping_) return endCaptureRestart();
  const std::optional<std::string> selected = state_.selectedBundleID();
  if (!selected) {
    // Nothing to capture until an app is chosen; Retry then restarts with the choice.
    state_.setReconnecting(false);
    state_.setNeedsRetry(true);
    state_.setStatus(std::string(SessionStatus::chooseAppFirst));
    return endCaptureRestart();
  }
  const Date at = now();
  restarts_.restartAttempts = CaptureRestarts::attemptsWithinWindow(restarts_.restartAttempts, at);
  if (restarts_.restartAttempts.size() >= CaptureRestarts::maxAttempts) {
    state_.setReconnecting(false);
    state_.setNeedsRetry(true);
    state_.setStatus(std::string(CaptureRestartStatus::couldNotRestart));
    return endCaptureRestart();
  }
  restarts_.restartAttempts.push_back(at);
  restarts_.restartUnderWay = true;
  restarts_.restartWait =
      afterSeconds(CaptureRestarts::restartDelay, [bundleID = *selected](SessionModel& model) {
        model.replaceCaptureStream(bundleID);
      });
}

void SessionModel::replaceCaptureStream(const std::string& bundleID) {
  restarts_.restartWait = nullptr;
  if (!state_.isCapturing() || stopping_) return endCaptureRestart();
  AppAudioCapturer& appAudio = services_.appAudio;
  appAudio.stop();
  log("audio capture restarting bundle=" + bundleID + " " + environmentSummary());
  try {
    appAudio.start(bundleID);
  } catch (const std::exception& error) {
    log("audio capture restart failed bundle=" + bundleID + " " + error.what());
    state_.setStatus(std::string(CaptureRestartStatus::reconnecting));
    // A further attempt of the same chain; it writes no line of its own.
    return attemptCaptureRestart();
  }
  log("audio capture restarted bundle=" + bundleID);
  // Installed once per run; a listener that failed to install is tried again.
  appAudio.watchOutputDevice();
  state_.setReconnecting(false);
  state_.setNeedsRetry(false);
  state_.setWaitingForApp(false);
  state_.setScreenProven(true);
  if (state_.bothRecognizers()) {
    state_.setStatus(std::string(SessionStatus::bothCaptioning));
  } else if (state_.micCaptioningOff()) {
    state_.setStatus(std::string(SessionStatus::listeningMicOff));
  } else {
    state_.setStatus(std::string(SessionStatus::listening));
  }
  endCaptureRestart();
  // The capture runs again, so the sound server is reachable: a microphone whose input tap
  // could not be restarted meanwhile (the server was away) comes back with it. Nothing else
  // would restart it while the user's recognizer keeps its task open.
  if (!services_.micCapture.isRunning()) {
    restartMicInputTap("mic input tap restart with the restarted capture");
  }
}

void SessionModel::endCaptureRestart() {
  cancelPending(restarts_.restartWait);
  restarts_.restartUnderWay = false;
  auto waiting = std::move(restarts_.whenRestartEnds);
  restarts_.whenRestartEnds.clear();
  for (auto& done : waiting) done();
}

void SessionModel::recordCaptureRestart(const std::string& reason) {
  applyLogEvents(captions_.captureRestarted(now(), reason), std::nullopt);
}

// Start calls it once the capture runs: looks for the chosen app every 2 s while the session
// runs, so that its quitting and its return are noticed even when the stream says nothing.
void SessionModel::startAppWatch() {
  cancelAppWatch();
  scheduleAppWatchStep();
}

void SessionModel::scheduleAppWatchStep() {
  restarts_.appWatch = afterSeconds(CaptureRestarts::appWatchInterval, [](SessionModel& model) {
    model.checkChosenAppReopened();
    model.scheduleAppWatchStep();
  });
}

void SessionModel::cancelAppWatch() {
  cancelPending(restarts_.appWatch);
}

// Stop's part: the restart under way ends without another attempt.
void SessionModel::cancelCaptureRestart() {
  endCaptureRestart();
}

void SessionModel::checkChosenAppReopened() {
  const std::optional<std::string> bundleID = state_.selectedBundleID();
  if (!state_.isCapturing() || stopping_ || !bundleID) return;
  const bool running = isAppRunning(services_.runningApps, *bundleID);
  if (running && state_.waitingForApp()) {
    state_.setWaitingForApp(false);
    state_.setStatus(std::string(CaptureRestartStatus::reconnecting));
    recordCaptureRestart(chosenAppDisplayName() + " reopened");
    restarts_.restartAttempts.clear();
    restartCapture();
  } else if (!running && !state_.waitingForApp()) {
    state_.setWaitingForApp(true);
    state_.setReconnecting(false);
    state_.setStatus(chosenAppDisplayName() + std::string(CaptureRestartStatus::quitWaiting));
    services_.appAudio.stop();
  }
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
