#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "capture/audio/pcm_buffer.h"
#include "core/support/date.h"

namespace quillory {

// One recognizer stream as its owner drives it: SpeechTranscriber, or a fake in tests.
//
// Threads: `append` may be called from any thread; `endAudio` and `setAddsPunctuation` are
// posted to the transcriber's queue; every other operation runs there synchronously and
// returns once done. Callbacks come on that queue: set them before the first buffer or start,
// and leave them.
class Transcriber {
 public:
  virtual ~Transcriber() = default;

  std::function<void(const std::string& text, int64_t generation)> onPartial;
  std::function<void(const std::string& text)> onFinal;
  // The task was reopened at its time limit; the line goes on in the next task.
  std::function<void()> onRestart;
  std::function<void(double partialAge, bool force)> onUtteranceEnded;
  std::function<void(const std::string& reason)> onGaveUp;
  // A task is open (true) or not.
  std::function<void(bool live)> onActive;
  std::function<void(const std::string& line)> onDiagnostic;
  std::function<void(const std::string& reason)> onStarved;
  // Every 0.5 s while the watchdog runs.
  std::function<void(Date now)> onPoll;
  std::function<void(const std::string& description)> onIdle;
  std::function<void(const std::string& description)> onFastFailure;
  std::function<void()> onMicEngineStalled;
  std::function<void()> onClash;

  virtual void append(const PCMBuffer& buffer) = 0;
  virtual void start() = 0;
  virtual void stop() = 0;
  virtual void pause() = 0;
  virtual void bufferOnly() = 0;
  virtual void setForcesServer(bool forces) = 0;
  virtual void setReportsClash(bool reports) = 0;
  virtual void setHoldLineOpen(bool hold) = 0;
  virtual void setPrerollSeconds(double seconds) = 0;
  virtual void setContextualStrings(std::vector<std::string> strings) = 0;
  virtual void setIsSecondEngine(bool second) = 0;
  virtual void setReopensAfterFinal(bool reopens) = 0;
  virtual void endAudio() = 0;
  virtual void setAddsPunctuation(bool adds) = 0;
};

}  // namespace quillory
