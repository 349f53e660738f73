// How the two recognizers are used once a session runs, the push-to-talk flow and the recovery
// of the user's recognizer. For now a running session captions the tavro alone and typed notes
// stand for the user's side: the user's recognizer only keeps its preroll, and the handlers
// below that belong to the dual, shared and push-to-talk arrangements do nothing yet.

#include "capture/speech/transcriber.h"
#include "session/session_model.h"
#include "session/session_status.h"

namespace quillory {

// Start calls it once the capture runs and mic captioning is on; setPushToTalkEnabled calls it
// again while a session runs.
void SessionModel::arrangeRecognition() {
  if (tavroHeldBack_) {
    tavroHeldBack_ = false;
    services_.tavroSpeech->start();
  }
}

void SessionModel::updateLiveFlags(Speaker speaker, bool live) {
  (speaker == Speaker::tavro ? arrangement_.tavroLive : arrangement_.micLive) = live;
  state_.setBothRecognizers(arrangement_.tavroLive && arrangement_.micLive &&
                            !state_.micCaptioningOff());
  if (state_.isCapturing() && !state_.reconnecting() && !state_.waitingForApp() &&
      state_.bothRecognizers()) {
    state_.setStatus(std::string(SessionStatus::bothCaptioning));
  }
}

// Every level report of either capture: the shared arrangement's voice gate.
void SessionModel::sharedRecognizerTick() {}

// Either recognizer's tasks end as soon as they open.
void SessionModel::handleClash() {}

// The user's recognizer closed quietly after no speech.
void SessionModel::handleMeIdle(const std::string& /*reason*/) {}

// The user's recognizer stopped on a failure.
void SessionModel::handleMeFailure(const std::string& /*reason*/) {}

// The tavro's recognizer heard speech-level audio for long without words.
void SessionModel::handleTavroStalled(const std::string& /*reason*/) {}

void SessionModel::resumeTavroRecognition() {
  if (!arrangement_.tavroPausedForTalk || !state_.isCapturing() || stopping_) return;
  arrangement_.tavroPausedForTalk = false;
  log("Tavro recognition resumed.");
  services_.tavroSpeech->start();
}

void SessionModel::endPushToTalkForStop() {
  if (arrangement_.talkRelease) arrangement_.talkRelease->cancel();
  arrangement_.talkRelease = nullptr;
  if (arrangement_.meReopen) arrangement_.meReopen->cancel();
  arrangement_.meReopen = nullptr;
  pushToTalk_.stop();
  arrangement_.talkHeld = false;
  arrangement_.pushToTalkLive = false;
  arrangement_.tavroPausedForTalk = false;
}

}  // namespace quillory
