// The user's recognizer stops on its own when it goes idle or fails; the tavro's reports a
// stall. In the dual arrangement both climb one ladder: retries after 2, 5 and 10 s, one swap
// of modes (the tavro on the server, the user on-device), the same retries again, then mic
// captioning off for the session while the tavro captions go on. Push-to-talk and the shared
// arrangement reopen the user's recognizer by themselves (the next press, the voice gate).

#include <algorithm>
#include <string>

#include "capture/speech/transcriber.h"
#include "core/control/mic_retry.h"
#include "core/control/push_to_talk_timing.h"
#include "session/session_model.h"

namespace quillory {

namespace {

std::string wholeSeconds(double delay) { return std::to_string(static_cast<int>(delay)); }

}  // namespace

void SessionModel::reopenMe(double delay) {
  cancelPending(arrangement_.meReopen);
  arrangement_.meReopen = afterSeconds(delay, [](SessionModel& model) {
    model.arrangement_.meReopen = nullptr;
    // Dropped when the session ended, push-to-talk became live or mic captioning went off
    // meanwhile. The recognizer keeps its server or on-device setting.
    if (model.state_.isCapturing() && !model.arrangement_.pushToTalkLive &&
        !model.state_.micCaptioningOff()) {
      model.services_.micSpeech->start();
    }
  });
}

void SessionModel::handleMeIdle(const std::string& reason) {
  RecognitionArrangementState& a = arrangement_;
  log("Me idle: " + reason + ". Mic captioning stays available.");
  // A report that Stop's drain delivers: Stop has stopped both recognizers, and nothing here
  // may open one again.
  if (!state_.isCapturing() || stopping_ || state_.micCaptioningOff()) return;
  if (a.talkHeld) {
    log("Me idle " + state_.pushToTalkKey().displayLabel() +
        " is held. Reopening the Me task in 0.5s.");
    cancelPending(a.meReopen);
    a.meReopen = afterSeconds(PushToTalkTiming::mePreroll, [](SessionModel& model) {
      model.arrangement_.meReopen = nullptr;
      if (!model.arrangement_.talkHeld || !model.state_.isCapturing()) return;
      model.services_.micSpeech->setForcesServer(true);
      model.services_.micSpeech->start();
    });
    return;
  }
  if (a.pushToTalkLive || a.sharedMode) return;
  // Idle reopenings never give up, but they move the same count as failures.
  a.micFailures += 1;
  const double delay = MicRetry::delay(std::min(a.micFailures, 3)).value_or(MicRetry::delays[2]);
  log("Me idle reopen in " + wholeSeconds(delay) + "s.");
  reopenMe(delay);
}

void SessionModel::handleMeFailure(const std::string& reason) {
  RecognitionArrangementState& a = arrangement_;
  log("Me failed: " + reason);
  if (!state_.isCapturing() || stopping_ || state_.micCaptioningOff()) return;
  if (a.pushToTalkLive) {
    log("Me failure during push-to-talk does not turn captioning off. Next key press tries "
        "again.");
    if (!a.talkHeld) resumeTavroRecognition();
    return;
  }
  if (a.sharedMode) return;

  Transcriber& tavro = *services_.tavroSpeech;
  Transcriber& me = *services_.micSpeech;
  a.micFailures += 1;
  if (const auto delay = MicRetry::delay(a.micFailures)) {
    log("Retrying Me in " + wholeSeconds(*delay) + "s. " + reason);
    reopenMe(*delay);
    return;
  }
  if (!a.triedReverse) {
    a.triedReverse = true;
    a.micFailures = 0;
    log("Switching arrangement: Tavro server, Me on-device. " + reason);
    tavro.setForcesServer(true);
    me.setForcesServer(false);
    tavro.start();
    reopenMe(MicRetry::delays[0]);
    return;
  }
  state_.setMicCaptioningOff(true);
  a.micSpeechArmed = false;
  a.micLive = false;
  state_.setBothRecognizers(false);
  me.stop();
  state_.setStatus("Mic captioning is off. " + reason);
  log("Mic captioning off after retries. " + reason);
  tavro.setForcesServer(false);
  tavro.start();
}

void SessionModel::handleTavroStalled(const std::string& reason) {
  log(reason);
  log("Tavro stalled. Me is not turned off for this. It retries, and a real failure shows in the "
      "status.");
  const RecognitionArrangementState& a = arrangement_;
  if (state_.isCapturing() && !state_.micCaptioningOff() && a.micSpeechArmed &&
      !a.pushToTalkLive) {
    handleMeFailure("Tavro stalled: " + reason);
  }
}

}  // namespace quillory
