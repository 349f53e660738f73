#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/audio/pcm_buffer.h"

namespace quillory {

// The speech recognizer a transcriber drives, one recognition task at a time. A backend
// implements it; the transcriber only ever sees these types.
//
// Threads: the transcriber calls every operation below from its own serial queue, one at a
// time, and each must return quickly (decoding runs on the backend's own thread). Results are
// delivered on a backend thread, never inline inside recognitionTask, append, endAudio or
// cancel.

// The errors a backend reports are the recognizer's own kinds, so that the transcriber's
// classification holds whatever the backend.
namespace SpeechRecognitionErrors {
inline constexpr std::string_view assistantDomain = "kAFAssistantErrorDomain";
// A task that ended because it heard no words.
inline constexpr int64_t noSpeechCode = 1110;
inline constexpr std::string_view noSpeechDescription = "No speech detected";
}  // namespace SpeechRecognitionErrors

struct SpeechRecognitionResult {
  std::string bestText;  // the best transcription, formatted
  bool isFinal = false;
  bool operator==(const SpeechRecognitionResult&) const = default;
};

struct SpeechRecognitionError {
  std::string domain;
  int64_t code = 0;
  std::string description;
  bool operator==(const SpeechRecognitionError&) const = default;
};

// One delivery of a task: a result, an error, or both (the result is then handled first).
// Called on a backend thread.
using SpeechResultHandler = std::function<void(std::optional<SpeechRecognitionResult>,
                                               std::optional<SpeechRecognitionError>)>;

// A line for the diagnostic log, without the transcriber's label; callable from any thread.
using SpeechDiagnosticSink = std::function<void(const std::string& line)>;

enum class SpeechTaskHint { unspecified, dictation };

struct SpeechRequestSettings {
  bool shouldReportPartialResults = true;
  SpeechTaskHint taskHint = SpeechTaskHint::dictation;
  bool addsPunctuation = false;
  std::vector<std::string> contextualStrings;
  bool requiresOnDeviceRecognition = false;
  bool operator==(const SpeechRequestSettings&) const = default;
};

// Audio for one task: buffers in the target format (16 kHz mono float32 planar), in order.
// The buffers are shared with the transcriber's preroll: read them, never change them.
class SpeechRecognitionRequest {
 public:
  virtual ~SpeechRecognitionRequest() = default;
  virtual const SpeechRequestSettings& settings() const = 0;
  virtual void append(PCMBufferPtr buffer) = 0;
  // No more audio: the task then delivers its final result (or its no-speech error).
  virtual void endAudio() = 0;
};

class SpeechRecognitionTask {
 public:
  virtual ~SpeechRecognitionTask() = default;
  // Stops recognition; idempotent. A delivery already under way may still arrive; the
  // transcriber drops deliveries of tasks it has closed. The handler is never called once the
  // factory that made the task is destroyed.
  virtual void cancel() = 0;
};

class SpeechRecognizer {
 public:
  virtual ~SpeechRecognizer() = default;
  virtual bool isAvailable() const = 0;
  virtual bool supportsOnDeviceRecognition() const = 0;
  virtual std::shared_ptr<SpeechRecognitionRequest> makeRequest(SpeechRequestSettings settings) = 0;
  // A task recognizing the request's audio, or nullptr when none could be made. The request
  // is one this recognizer made.
  virtual std::shared_ptr<SpeechRecognitionTask> recognitionTask(
      std::shared_ptr<SpeechRecognitionRequest> request, SpeechResultHandler handler) = 0;
};

// Makes a fresh recognizer for every task; a backend keeps its expensive state (the decoder)
// in the factory across tasks. Each transcriber is given one at creation.
class SpeechRecognizerFactory {
 public:
  virtual ~SpeechRecognizerFactory() = default;
  // A recognizer for the locale ("en-US"), or nullptr when none can be made. `diagnostics`
  // carries the backend's own lines to the transcriber's log, from any thread, for as long
  // as the recognizer or anything it made is in use.
  virtual std::shared_ptr<SpeechRecognizer> makeRecognizer(std::string_view localeID,
                                                           SpeechDiagnosticSink diagnostics) = 0;
};

}  // namespace quillory
