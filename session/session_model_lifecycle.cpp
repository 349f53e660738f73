#include "capture/audio/app_audio_capturer.h"
#include "capture/audio/mic_capturer.h"
#include "capture/speech/transcriber.h"
#include "core/caption/speaker.h"
#include "core/support/text.h"
#include "identification/tavro_profile_texts.h"
#include "session/main_hop.h"
#include "session/services/running_apps.h"
#include "session/session_model.h"
#include "session/session_status.h"

namespace quillory {

namespace {

void finished(const SessionOperations::Done& done) {
  if (done) done();
}

}  // namespace

void SessionModel::start(Done done) {
  if (state_.isCapturing() || state_.isBusy()) return finished(done);
  refreshApps();
  // The app read here is the one this start uses, even if the choice changes meanwhile.
  const std::optional<std::string> bundleID = state_.selectedBundleID();
  if (!bundleID) {
    state_.setStatus(std::string(SessionStatus::chooseAppFirst));
    return finished(done);
  }
  if (!isAppRunning(services_.runningApps, *bundleID)) {
    state_.setStatus(TavroLaunchStatus::notRunningMessage(chosenAppDisplayName()));
    return finished(done);
  }
  state_.setIsBusy(true);
  // An answered permission continues at once; one the user is asked for continues once they
  // answered (the requests run what follows only while the model exists).
  requestSpeech([this, bundleID = *bundleID, done = std::move(done)] {
    if (!state_.speechGranted()) {
      state_.setStatus(std::string(SessionStatus::speechRecognitionOff));
      state_.setIsBusy(false);
      return finished(done);
    }
    // Its answer does not stop the start: the microphone step reads micGranted.
    requestMicrophone([this, bundleID, done] { finishStart(bundleID, done); });
  });
}

void SessionModel::finishStart(const std::string& bundleID, Done done) {
  if (!beginSession()) {
    state_.setIsBusy(false);
    return finished(done);
  }
  prepareRecognizersForSession();
  Transcriber& tavro = *services_.tavroSpeech;
  // With the shared arrangement saved and push-to-talk off, the arrangement decides later who
  // is heard.
  tavroHeldBack_ = arrangement_.savedSharedRecognizer && !state_.pushToTalkEnabled();
  if (tavroHeldBack_) {
    services_.micSpeech->setPrerollSeconds(0.8);
  } else {
    tavro.start();
  }
  startMicrophone();

  log("audio capture starting bundle=" + bundleID + " " + environmentSummary());
  try {
    services_.appAudio.start(bundleID);
  } catch (const std::exception& error) {
    return failStart(bundleID, error.what(), std::move(done));
  }

  log("audio capture started bundle=" + bundleID);
  state_.setScreenProven(true);
  state_.setScreenGranted(true);
  services_.appAudio.watchOutputDevice();
  state_.setIsCapturing(true);
  // A microphone failure stays readable in place of the listening text.
  if (!Text::startsWith(state_.status(), "Microphone")) {
    state_.setStatus(std::string(state_.micCaptioningOff() ? SessionStatus::listeningMicOff
                                                           : SessionStatus::listening));
  }
  startAppWatch();
  prepareDetection();
  startDetectWatch();
  if (!state_.micCaptioningOff()) {
    arrangeRecognition();
  } else if (tavroHeldBack_) {
    tavroHeldBack_ = false;
    tavro.start();
  }
  state_.setIsBusy(false);
  finished(done);
}

void SessionModel::startMicrophone() {
  MicCapturer& mic = services_.micCapture;
  if (!state_.micGranted()) {
    state_.setMicCaptioningOff(true);
    log("microphone permission is off. Mic captions will not start.");
    return;
  }
  log("mic capture starting " + environmentSummary());
  try {
    mic.start();
    // A first start can leave the engine stopped while it settles on a format.
    if (!mic.isRunning()) mic.start();
    log("mic engine running=" + Text::flag(mic.isRunning()));
  } catch (const std::exception& error) {
    state_.setMicCaptioningOff(true);
    log(std::string("mic capture failed: ") + error.what());
    state_.setStatus(std::string(SessionStatus::microphoneDidNotStart) + error.what());
  }
}

void SessionModel::failStart(const std::string& bundleID, const std::string& description,
                             Done done) {
  log("audio capture failed bundle=" + bundleID + " " + description);
  services_.tavroSpeech->stop();
  services_.micSpeech->stop();
  services_.micCapture.stop();
  applyLogEvents(captions_.stop(now()), std::nullopt);
  writer_.closeSession();
  // What the stopped components still report belongs to no session.
  endSessionGeneration();
  state_.setStatus(description);
  state_.setIsBusy(false);
  finished(done);
}

bool SessionModel::beginSession() {
  hop_->beginGeneration();
  state_.setWaitingForApp(false);
  state_.setNeedsRetry(false);
  state_.setReconnecting(false);
  state_.setMicCaptioningOff(false);
  arrangement_.micSpeechArmed = false;
  arrangement_.micFailures = 0;
  arrangement_.triedReverse = false;
  arrangement_.talkHeld = false;
  arrangement_.pushToTalkLive = false;
  arrangement_.tavroPausedForTalk = false;
  restarts_.restartAttempts.clear();
  captions_ = CaptionSession();
  committed_.clear();
  state_.setLines({});
  identification_.beginSession();

  const Date start = now();
  if (state_.tavroChoice() == "auto") {
    adoptTavroName(std::string(TavroCaptionName::defaultName), /*detected=*/true);
  }
  const std::string name =
      SpeakerLabel::displayName(state_.tavroName(), TavroCaptionName::defaultName);
  std::filesystem::path file;
  try {
    file = writer_.beginSession(name, start, services_.build.version, services_.build.buildNumber);
  } catch (const std::exception& error) {
    state_.setStatus(std::string(SessionStatus::transcriptNotOpened) + error.what());
    log(std::string("transcript file failed: ") + error.what());
    return false;
  }
  applyLogEvents(captions_.sessionStarted(start), std::nullopt);
  log("session live app=" + state_.selectedBundleID().value_or("none") +
      " screen=" + Text::flag(state_.screenGranted() || state_.screenProven()) +
      " mic=" + Text::flag(state_.micGranted()) + " speech=" + Text::flag(state_.speechGranted()));
  log("display names tavro=\"" + name + "\" me=\"" +
      SpeakerLabel::displayName(state_.userName(), "Me") + "\"");
  log("transcript file " + file.filename().string());
  updateVocabulary();
  log("custom words " + std::to_string(vocabulary().size()));
  log("addsPunctuation=" + Text::flag(state_.betaAutoPunctuation()));
  return true;
}

void SessionModel::stop(Done done) {
  if (!state_.isCapturing() || stopping_) return finished(done);
  stopping_ = true;
  cancelAppWatch();
  cancelCaptureRestart();
  stopDetection();
  endPushToTalkForStop();
  services_.tavroSpeech->stop();
  services_.micSpeech->stop();
  services_.micCapture.stop();
  services_.appAudio.stop();
  // What the components reported before they stopped (the last words among it) belongs to
  // this session: deliver it before the lines are finalized.
  hop_->drain();

  state_.setIsCapturing(false);
  state_.setReconnecting(false);
  state_.setWaitingForApp(false);
  state_.setTavroLevel(0);
  state_.setMicLevel(0);
  state_.setBothRecognizers(false);
  arrangement_.tavroLive = false;
  arrangement_.micLive = false;
  clearSnapshotSuggestion();

  const Date at = now();
  const bool lastLinesWritten = applyLogEvents(captions_.stop(at), std::nullopt);
  writer_.endSession(at);
  refreshLines();
  endSessionGeneration();
  // Lines that could not be saved leave their failure standing.
  if (lastLinesWritten) state_.setStatus(std::string(SessionStatus::stopped));
  stopping_ = false;
  finished(done);
}

void SessionModel::finishOpenTranscript() {
  if (!writer_.sessionURL()) return;
  if (!state_.isCapturing()) {
    // A start that opened its transcript but never captured leaves no stop time.
    writer_.closeSession();
    return;
  }
  const Date at = now();
  applyLogEvents(captions_.stop(at), std::nullopt);
  state_.setIsCapturing(false);
  writer_.endSession(at);
}

void SessionModel::endSessionGeneration() { hop_->beginGeneration(); }

}  // namespace quillory
