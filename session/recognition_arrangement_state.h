#pragma once

#include <optional>

#include "core/caption/speaker.h"
#include "core/control/failure_backoff.h"
#include "core/control/me_tap_gate.h"
#include "core/control/voice_gate.h"
#include "core/support/date.h"
#include "runtime/scheduler.h"

namespace quillory {

// How the two recognizers are used in the running session (dual, shared or push-to-talk), the
// push-to-talk flow and the recovery of the user's recognizer: the session model's fields of
// those concerns, main thread only.
struct RecognitionArrangementState {
  // The last onActive report of each transcriber.
  bool tavroLive = false;
  bool micLive = false;
  // The user's recognizer is meant to run all the time (dual and shared).
  bool micSpeechArmed = false;
  // The push-to-talk arrangement runs with a live event tap.
  bool pushToTalkLive = false;

  // Shared arrangement: kept across Stop and Start; saved after an earlier clash on this
  // machine.
  bool sharedMode = false;
  bool savedSharedRecognizer = false;
  VoiceGate voice;
  std::optional<Speaker> sharedOwner;
  std::optional<Date> sharedBackoffUntil;
  bool ignoreNextClash = false;
  FailureBackoff backoff;

  // Push-to-talk flow.
  bool talkHeld = false;
  std::optional<Date> talkDownAt;
  float meHoldPeak = 0;
  MeTapGate::Decision meDrop = MeTapGate::Decision::keep;
  bool tavroPausedForTalk = false;
  CancelHandle talkRelease;

  // The user's recognizer's recovery.
  CancelHandle meReopen;
  int micFailures = 0;
  bool triedReverse = false;
};

// Cancels a pending timed step and forgets it.
inline void cancelPending(CancelHandle& task) {
  if (task) task->cancel();
  task = nullptr;
}

}  // namespace quillory
