// How the two recognizers are used once a session runs. Push-to-talk: the tavro's runs
// on-device all the time and the user's opens on the server only while the key is held.
// Dual: both run all the time. Shared: one recognizer at a time, handed between the two sides
// by a voice gate on their levels; it is chosen after the two clashed and then kept.

#include <cstdio>
#include <utility>

#include "capture/speech/transcriber.h"
#include "core/control/push_to_talk_timing.h"
#include "core/control/shared_recognizer_step.h"
#include "core/support/key_value_store.h"
#include "core/support/text.h"
#include "session/session_model.h"
#include "session/session_settings.h"
#include "session/session_status.h"

namespace quillory {

namespace {

constexpr double sharedMePreroll = 0.8;

// "0.25", "0.5", "1.0", "2.0": the shortest form, with at least one decimal.
std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  std::string out(text);
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

}  // namespace

CancelHandle SessionModel::afterSeconds(double seconds,
                                        std::function<void(SessionModel&)> work) {
  return services_.main.after(
      seconds, [alive = std::weak_ptr<SessionModel*>(alive_), work = std::move(work)] {
        if (auto model = alive.lock()) work(**model);
      });
}

void SessionModel::prepareRecognizersForSession() {
  // The tavro's server mode (the ladder's swap) and the clash reports of an earlier dual or
  // shared session would otherwise carry into this one, also when this one is not arranged
  // at all (mic captioning off) and the tavro runs alone.
  Transcriber& tavro = *services_.tavroSpeech;
  Transcriber& me = *services_.micSpeech;
  tavro.setForcesServer(false);
  tavro.setReportsClash(false);
  tavro.setHoldLineOpen(false);
  me.setReportsClash(false);
  me.setHoldLineOpen(false);
}

// Start calls it once the capture runs and mic captioning is on; setPushToTalkEnabled calls it
// again while a session runs.
void SessionModel::arrangeRecognition() {
  RecognitionArrangementState& a = arrangement_;
  Transcriber& tavro = *services_.tavroSpeech;
  Transcriber& me = *services_.micSpeech;
  // From here on the arrangement decides when the tavro's recognizer runs.
  tavroHeldBack_ = false;

  cancelPending(a.talkRelease);
  cancelPending(a.meReopen);
  a.talkHeld = false;
  a.sharedBackoffUntil.reset();
  pushToTalk_.stop();
  // A press dropped inside its release tail (a Stop or this re-arrangement cancelled the tail):
  // when its task has closed already no close report will end the drop, and it would take the
  // first utterance of this arrangement, or of the next session, with it.
  if (a.meDrop != MeTapGate::Decision::keep && !a.micLive) a.meDrop = MeTapGate::Decision::keep;

  const bool wasShared = std::exchange(a.sharedMode, false);
  const bool wasPaused = std::exchange(a.tavroPausedForTalk, false);
  me.bufferOnly();
  me.setReportsClash(false);
  tavro.setReportsClash(false);
  if (wasShared) tavro.bufferOnly();
  refreshPermissions();

  if (state_.pushToTalkEnabled()) {
    auto post = later();
    pushToTalk_.onDown = [post] { post([](SessionModel& model) { model.handleTalkDown(); }); };
    pushToTalk_.onUp = [post] { post([](SessionModel& model) { model.handleTalkUp(); }); };
    pushToTalk_.setBinding(state_.pushToTalkKey());
    log(pushToTalk_.start());
    const std::string label = state_.pushToTalkKey().displayLabel();
    log("push-to-talk event tap " + std::string(pushToTalk_.isRunning() ? "success" : "failed") +
        " key=" + label);
    if (pushToTalk_.isRunning()) {
      a.pushToTalkLive = true;
      a.micSpeechArmed = false;
      me.setReopensAfterFinal(false);
      me.setForcesServer(true);
      me.setPrerollSeconds(PushToTalkTiming::mePreroll);
      me.setHoldLineOpen(false);
      tavro.setHoldLineOpen(false);
      me.bufferOnly();
      tavro.setForcesServer(false);
      if (wasShared || wasPaused) tavro.start();
      log("Push-to-talk: " + label +
          " via Input Monitoring. Me recognizer opens only while the key is held. Tavro stays "
          "on-device.");
      return;
    }
    pushToTalk_.stop();
    log("Input Monitoring event tap was not created. Me stays always-on. 1110 is idle, not a "
        "reason to turn the mic off.");
  }

  a.pushToTalkLive = false;
  if (a.savedSharedRecognizer) {
    enterSharedArrangement(wasShared ? "staying on one recognizer for this session"
                                     : "saved after an earlier clash on this Mac");
  } else if (wasShared) {
    enterSharedArrangement("staying on one recognizer for this session");
  } else {
    if (wasPaused) {
      tavro.setForcesServer(false);
      tavro.start();
    }
    enterDualArrangement();
  }
}

void SessionModel::enterDualArrangement() {
  if (!state_.isCapturing() || state_.micCaptioningOff() || !state_.micGranted()) return;
  Transcriber& tavro = *services_.tavroSpeech;
  Transcriber& me = *services_.micSpeech;
  arrangement_.micSpeechArmed = true;
  me.setReopensAfterFinal(true);
  me.setForcesServer(true);
  tavro.setReportsClash(true);
  me.setReportsClash(true);
  me.setHoldLineOpen(false);
  tavro.setHoldLineOpen(false);
  log("Me mode always-on, server. Tavro stays on-device. A clash switches to one recognizer at "
      "a time.");
  me.start();
}

void SessionModel::enterSharedArrangement(const std::string& reason) {
  RecognitionArrangementState& a = arrangement_;
  Transcriber& tavro = *services_.tavroSpeech;
  Transcriber& me = *services_.micSpeech;
  a.sharedMode = true;
  a.ignoreNextClash = true;
  a.savedSharedRecognizer = true;
  services_.settings.setValue(SettingsKeys::alwaysOnSharedRecognizer, true);
  a.backoff = FailureBackoff();
  a.sharedBackoffUntil.reset();
  a.voice = VoiceGate();
  a.sharedOwner.reset();
  a.micSpeechArmed = true;
  // A reopening the dual arrangement had pending would open the user's recognizer beside the
  // gate's owner: the very clash this arrangement avoids.
  cancelPending(a.meReopen);

  me.setReopensAfterFinal(true);
  tavro.setReopensAfterFinal(true);
  tavro.setReportsClash(true);
  me.setReportsClash(true);
  me.setPrerollSeconds(sharedMePreroll);
  me.setHoldLineOpen(true);
  tavro.setHoldLineOpen(true);
  tavro.bufferOnly();
  me.bufferOnly();
  log("Always-on arrangement: one recognizer, gated by voice activity. " + reason +
      ". Tavro wins when both sides are speaking.");
  sharedRecognizerTick();
}

// Every level report of either capture: the shared arrangement's voice gate.
void SessionModel::sharedRecognizerTick() {
  RecognitionArrangementState& a = arrangement_;
  if (!a.sharedMode || !state_.isCapturing() || a.pushToTalkLive || stopping_) return;
  const Date at = now();
  if (a.sharedBackoffUntil && at < *a.sharedBackoffUntil) return;
  // With mic captioning off the user is not heard: the gate must not hand them the recognizer.
  const float meLevel = state_.micCaptioningOff() ? 0.0f : state_.micLevel();
  const std::optional<Speaker> owner = a.voice.update(at, state_.tavroLevel(), meLevel).current;
  if (owner == a.sharedOwner) return;

  Transcriber& tavro = *services_.tavroSpeech;
  Transcriber& me = *services_.micSpeech;
  switch (SharedRecognizerStep::release(a.sharedOwner)) {
    case SharedRecognizerAction::releaseTavro: tavro.bufferOnly(); break;
    case SharedRecognizerAction::releaseMe: me.bufferOnly(); break;
    default: break;
  }
  a.sharedOwner = owner;
  switch (SharedRecognizerStep::start(owner)) {
    case SharedRecognizerAction::startMe:
      me.setForcesServer(true);
      me.start();
      log("recognizer owned by Me");
      break;
    case SharedRecognizerAction::startTavro:
      tavro.setForcesServer(false);
      tavro.start();
      log("recognizer owned by Tavro");
      break;
    default: log("recognizer idle. Neither side is speaking."); break;
  }
}

// Either recognizer's tasks end as soon as they open.
void SessionModel::handleClash() {
  RecognitionArrangementState& a = arrangement_;
  if (!state_.isCapturing() || a.pushToTalkLive || stopping_) return;
  if (!a.sharedMode) {
    enterSharedArrangement("both recognizers were ending as soon as they opened");
    return;
  }
  // The report that caused the switch, or the other recognizer's report of the same clash.
  if (a.ignoreNextClash) {
    a.ignoreNextClash = false;
    return;
  }
  const FailureBackoff::Step step = a.backoff.next();
  if (step.shouldLog) log("recognition backoff " + seconds(step.delay) + "s");
  a.sharedBackoffUntil = addingSeconds(now(), step.delay);
  services_.tavroSpeech->bufferOnly();
  services_.micSpeech->bufferOnly();
  a.sharedOwner.reset();
}

void SessionModel::updateLiveFlags(Speaker speaker, bool live) {
  (speaker == Speaker::tavro ? arrangement_.tavroLive : arrangement_.micLive) = live;
  state_.setBothRecognizers(arrangement_.tavroLive && arrangement_.micLive &&
                            !state_.micCaptioningOff());
  // Only a listening text gives way: a failure ("Couldn't restart capture.", the Screen
  // Recording refusal, a write failure) stays readable while the recognizers reopen tasks.
  if (state_.isCapturing() && !state_.reconnecting() && !state_.waitingForApp() &&
      state_.bothRecognizers() && Text::startsWith(state_.status(), SessionStatus::listening)) {
    state_.setStatus(std::string(SessionStatus::bothCaptioning));
  }
}

}  // namespace quillory
