// The push-to-talk flow: a press pauses the tavro's recognizer and opens a user task on the
// server; a release lets the user's audio run on for a short tail, ends it, waits a bounded
// time for the task to close and resumes the tavro. Presses too short or too quiet to be
// speech leave no caption.
//
//   idle --down--> held --up--> tail (0.7 s) --> ending (at most 1.5 s) --> idle
//   A press in the tail or while ending goes straight back to held; the tavro stays paused.

#include "capture/speech/transcriber.h"
#include "core/control/me_tap_gate.h"
#include "core/control/push_to_talk_timing.h"
#include "core/support/text.h"
#include "session/session_model.h"

namespace quillory {

namespace {

// From the end of the user's audio to the forced resumption of the tavro.
constexpr double meCloseTimeout = 1.5;

}  // namespace

void SessionModel::handleTalkDown() {
  RecognitionArrangementState& a = arrangement_;
  if (!state_.isCapturing() || !a.pushToTalkLive || state_.micCaptioningOff()) return;
  const std::string label = state_.pushToTalkKey().displayLabel();
  log(label + " down");
  cancelPending(a.talkRelease);
  cancelPending(a.meReopen);
  a.talkHeld = true;
  a.talkDownAt = now();
  a.meHoldPeak = 0;
  // A dropped tap's task still open in its tail may have results on their way here; the start
  // below closes that task, and its close report, which comes before anything of the new task,
  // discards them and ends the drop.
  if (!a.micLive) a.meDrop = MeTapGate::Decision::keep;
  a.tavroPausedForTalk = true;
  log("Pausing Tavro recognition while " + label + " is held.");
  services_.tavroSpeech->pause();
  Transcriber& me = *services_.micSpeech;
  me.setReopensAfterFinal(false);
  me.setForcesServer(true);
  me.start();
  log("Me task opened. mode server. preroll " + Text::fixed(PushToTalkTiming::mePreroll, 1) +
      "s");
}

void SessionModel::handleTalkUp() {
  RecognitionArrangementState& a = arrangement_;
  if (!a.pushToTalkLive) return;
  log(state_.pushToTalkKey().displayLabel() + " up");
  a.talkHeld = false;
  const double held = a.talkDownAt ? secondsBetween(*a.talkDownAt, now()) : 0.0;
  const MeTapGate::Decision decision = MeTapGate::decide(held, a.meHoldPeak);
  if (const auto message = MeTapGate::message(decision)) {
    a.meDrop = decision;
    log(std::string(*message));
    captions_.resetTrack(Speaker::me);
    refreshLines();
  }
  cancelPending(a.meReopen);
  cancelPending(a.talkRelease);
  a.talkRelease = afterSeconds(PushToTalkTiming::releaseTail,
                               [](SessionModel& model) { model.endMeAudioAfterTail(); });
}

void SessionModel::endMeAudioAfterTail() {
  RecognitionArrangementState& a = arrangement_;
  a.talkRelease = nullptr;
  log(state_.pushToTalkKey().displayLabel() + " tail elapsed. Ending Me audio.");
  if (a.meDrop != MeTapGate::Decision::keep) {
    captions_.resetTrack(Speaker::me);
    refreshLines();
    if (!a.micLive) {
      a.meDrop = MeTapGate::Decision::keep;
      resumeTavroRecognition();
      return;
    }
  } else if (!a.micLive) {
    // The user's task closed already: what it heard is the line.
    applyLogEvents(captions_.finalize(Speaker::me, now()), std::nullopt);
    refreshLines();
    resumeTavroRecognition();
    return;
  }
  // The recognizer delivers its final result; the task's close report then commits the line
  // and resumes the tavro, or the close timeout does.
  services_.micSpeech->endAudio();
  a.talkRelease = afterSeconds(meCloseTimeout,
                               [](SessionModel& model) { model.resumeAfterMeCloseTimeout(); });
}

void SessionModel::resumeAfterMeCloseTimeout() {
  RecognitionArrangementState& a = arrangement_;
  a.talkRelease = nullptr;
  if (a.talkHeld || !a.tavroPausedForTalk) return;
  if (a.meDrop != MeTapGate::Decision::keep) {
    a.meDrop = MeTapGate::Decision::keep;
    resumeTavroRecognition();
    return;
  }
  log("Me task did not close after " + state_.pushToTalkKey().displayLabel() +
      ". Resuming Tavro.");
  applyLogEvents(captions_.finalize(Speaker::me, now()), std::nullopt);
  refreshLines();
  resumeTavroRecognition();
}

void SessionModel::resumeTavroRecognition() {
  if (!arrangement_.tavroPausedForTalk || !state_.isCapturing() || stopping_) return;
  arrangement_.tavroPausedForTalk = false;
  log("Tavro recognition resumed.");
  services_.tavroSpeech->start();
}

void SessionModel::endPushToTalkForStop() {
  cancelPending(arrangement_.talkRelease);
  cancelPending(arrangement_.meReopen);
  pushToTalk_.stop();
  arrangement_.talkHeld = false;
  arrangement_.pushToTalkLive = false;
  arrangement_.tavroPausedForTalk = false;
}

}  // namespace quillory
