#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "capture/speech/speech_recognizer.h"

namespace quillory {
class Clock;
}

namespace quillory::testing {

// One scripted delivery of a task: due `at` seconds after the task was made, or after its
// endAudio when `afterEndAudio` is set.
struct ScriptedStep {
  double at = 0;
  bool afterEndAudio = false;
  std::optional<SpeechRecognitionResult> result;
  std::optional<SpeechRecognitionError> error;

  static ScriptedStep partial(double at, std::string text);
  static ScriptedStep finalResult(double at, std::string text);
  static ScriptedStep failure(double at, std::string domain, int64_t code,
                              std::string description = "scripted failure");
  // The recognizer's no-speech end.
  static ScriptedStep noSpeech(double at);
  // Both in one delivery (the result is handled first).
  static ScriptedStep partialAndFailure(double at, std::string text, std::string domain,
                                        int64_t code);
  ScriptedStep afterEnd() const;
};

// What one makeRecognizer call gives, and the task its recognizer then makes.
struct ScriptedRecognizer {
  enum class Make { recognizer, noRecognizer, unavailable, nilTask };
  Make make = Make::recognizer;
  bool supportsOnDevice = true;
  std::vector<ScriptedStep> steps;
};

// What the transcriber did with one task.
struct ScriptedTaskRecord {
  int index = 0;  // 0 for the first task made
  SpeechRequestSettings settings;
  std::vector<PCMBufferPtr> appended;
  bool endedAudio = false;
  bool cancelled = false;
};

// A scripted speech backend. Each makeRecognizer call takes the next script (the default one
// once they run out). Deliveries are made on a thread of the backend, never inside a call of
// the transcriber; steps due at 0 are handed to that thread when the task is made (or when its
// audio ends), later ones when the test calls deliverDue() after moving the clock.
class ScriptedRecognizerFactory final : public SpeechRecognizerFactory {
 public:
  explicit ScriptedRecognizerFactory(const Clock& clock);
  ~ScriptedRecognizerFactory() override;
  ScriptedRecognizerFactory(const ScriptedRecognizerFactory&) = delete;
  ScriptedRecognizerFactory& operator=(const ScriptedRecognizerFactory&) = delete;

  void script(ScriptedRecognizer next);
  void setDefaultScript(ScriptedRecognizer script);

  std::shared_ptr<SpeechRecognizer> makeRecognizer(std::string_view localeID,
                                                   SpeechDiagnosticSink diagnostics) override;

  // Hands every step that is due by now (of tasks not cancelled) to the delivery thread and
  // returns once all of them have been delivered.
  void deliverDue();
  // A delivery to a task whether or not it was cancelled (a late result); returns once made.
  void deliver(int taskIndex, std::optional<SpeechRecognitionResult> result,
               std::optional<SpeechRecognitionError> error);
  // A backend line, sent through the newest recognizer's sink from the delivery thread.
  void reportDiagnostic(std::string line);
  // Returns once the delivery thread has nothing left to deliver; false when that took
  // implausibly long (a broken test, not a timing assumption).
  bool waitUntilDelivered();

  // Deliveries made so far (results, errors and lines).
  int deliveredCount() const;
  int makeCount() const;
  std::vector<std::string> locales() const;
  int taskCount() const;
  ScriptedTaskRecord task(int index) const;
  ScriptedTaskRecord lastTask() const;

 private:
  struct TaskState;
  class Recognizer;
  class Request;
  class Task;
  struct Delivery {
    SpeechResultHandler handler;
    std::optional<SpeechRecognitionResult> result;
    std::optional<SpeechRecognitionError> error;
    SpeechDiagnosticSink sink;
    std::string line;
  };

  std::shared_ptr<SpeechRecognitionTask> makeTask(const ScriptedRecognizer& script,
                                                  std::shared_ptr<Request> request,
                                                  SpeechResultHandler handler);
  void endAudio(TaskState& state);
  void cancel(TaskState& state);
  void appendAudio(TaskState& state, PCMBufferPtr buffer);
  void queueDueLocked();
  void run();

  const Clock& clock_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<ScriptedRecognizer> scripts_;
  ScriptedRecognizer defaultScript_;
  std::vector<std::string> locales_;
  SpeechDiagnosticSink lastSink_;
  std::vector<std::shared_ptr<TaskState>> tasks_;
  std::deque<Delivery> pending_;
  bool delivering_ = false;
  int delivered_ = 0;
  bool quitting_ = false;
  std::thread thread_;
};

}  // namespace quillory::testing
