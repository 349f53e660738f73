#pragma once

namespace quillory {

// What the transcriber does when its recognition task ended with an error. Exactly one of
// `reopen` and `stopThisEngine` is set.
struct TaskEndDecision {
  bool reopen = false;             // open a new task at once ("task ended")
  bool dropOnDevice = false;       // stop requiring on-device recognition from now on
  bool stopThisEngine = false;     // close the task and hand the failure to the session model
  bool finalizeUtterance = false;  // with `reopen`, when partial results had been delivered
  bool operator==(const TaskEndDecision&) const = default;
};

namespace TaskEndPolicy {

inline constexpr float speechLevel = 0.05f;  // mean RMS of recent audio that counts as speech
inline constexpr double speechAge = 3.0;     // seconds; the speech-level test and stuck tasks

// What the transcriber knows about the ended task. Named fields, so the call site reads
// `decide({.quiet = true, .partials = partials, ...})` and no two flags can swap places.
struct Inputs {
  bool quiet = false;           // one of the quiet speech errors
  int partials = 0;             // non-empty partials since the recognizer was started
  int appended = 0;             // audio buffers counted since it was started
  bool wasOnDevice = false;     // the ended task's request required on-device recognition
  bool isSecondEngine = false;  // this is the user's recognizer
  bool noSpeech = false;        // the recognizer ended the task for detecting no speech
  double taskAge = 0;           // seconds
  float level = 0;              // mean level of the recent audio
};

bool isSpeechLevel(float level, double taskAge);
TaskEndDecision decide(const Inputs& inputs);

}  // namespace TaskEndPolicy

}  // namespace quillory
