#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/audio/pcm_buffer.h"
#include "capture/speech/speech_recognizer.h"
#include "capture/speech/transcriber.h"
#include "core/control/preroll_buffer.h"
#include "core/control/recognition_clock.h"
#include "core/support/date.h"
#include "runtime/scheduler.h"

namespace quillory {

class Clock;
class SerialQueue;

template <>
struct PrerollFrameCount<PCMBufferPtr> {
  int64_t operator()(const PCMBufferPtr& buffer) const {
    return buffer ? buffer->frameLength() : 0;
  }
};

// The recognizer's errors that only mean it heard nothing worth words.
bool isQuietSpeechError(const SpeechRecognitionError& error);

// Recognizes one audio stream, one recognition task at a time, on a serial queue of its own.
//
// Threads as Transcriber says: `append` measures and copies on the caller's thread, then
// posts. Callbacks are called on the queue (only the clone-failure line on the caller of
// `append`) and must not wait for the thread that drives the transcriber.
class SpeechTranscriber final : public Transcriber,
                                public std::enable_shared_from_this<SpeechTranscriber> {
 public:
  using QueueMaker = std::function<std::shared_ptr<SerialQueue>(const std::string& label)>;

  // The queue is made with the label "tavro.speech." + label; recognizers come from
  // `recognizers`, one per task. `clock` must outlive the transcriber.
  static std::shared_ptr<SpeechTranscriber> create(
      std::string label, double prerollSeconds,
      std::shared_ptr<SpeechRecognizerFactory> recognizers, const Clock& clock,
      const QueueMaker& makeQueue);
  ~SpeechTranscriber() override;
  SpeechTranscriber(const SpeechTranscriber&) = delete;
  SpeechTranscriber& operator=(const SpeechTranscriber&) = delete;

  const std::string& label() const { return label_; }
  const std::string& queueLabel() const;

  void start() override;
  void append(const PCMBuffer& buffer) override;
  void stop() override;
  void pause() override;
  void bufferOnly() override;
  void setForcesServer(bool forces) override;
  void setReportsClash(bool reports) override;
  void setHoldLineOpen(bool hold) override;
  void setPrerollSeconds(double seconds) override;
  void setContextualStrings(std::vector<std::string> strings) override;
  void setIsSecondEngine(bool second) override;
  void setReopensAfterFinal(bool reopens) override;

  void endAudio() override;
  void setAddsPunctuation(bool adds) override;

 private:
  struct Passkey {};
  class Inbox;

 public:
  SpeechTranscriber(Passkey, std::string label, double prerollSeconds,
                    std::shared_ptr<SpeechRecognizerFactory> recognizers, const Clock& clock,
                    const QueueMaker& makeQueue);

 private:
  void runOnQueue(const std::function<void()>& work);
  void post(std::function<void(SpeechTranscriber&)> work);
  void log(const std::string& text) const;
  Date now() const;

  void receive(PCMBufferPtr copy, float level);
  void apply(const RecognitionClock::Effects& effects);
  void closeTask(int64_t generation, bool replacing);
  void openTask(int64_t generation, RecognitionClock::Reason reason);
  void failOpen(int64_t generation, const std::string& line);
  SpeechResultHandler resultHandler(int64_t generation, bool onDevice);
  void startWatchdog();
  void cancelWatchdog();
  void poll(Date at);
  double partialAge() const;
  float meanLevel() const;
  void checkDeaf(Date at);
  void checkMicStall(Date at);
  void giveUp(const std::string& reason);

  void handleResult(int64_t generation, const std::optional<SpeechRecognitionResult>& result,
                    const std::optional<SpeechRecognitionError>& error, bool onDevice);
  void handleNoSpeech(int64_t generation, const SpeechRecognitionError& error, bool onDevice);
  void handleTaskDied(int64_t generation, const SpeechRecognitionError& error, bool quiet,
                      double age, bool onDevice);
  bool checkClash(double elapsed, float level);
  void reopenAfterError(int64_t generation);

  // Declared first so that it goes last: nothing may post to a queue that is gone.
  std::shared_ptr<SerialQueue> queue_;
  std::shared_ptr<Inbox> inbox_;
  std::shared_ptr<SpeechRecognizerFactory> recognizers_;
  const Clock& systemClock_;

  bool reportsClash_ = false;
  int fastFailures_ = 0;
  bool isSecondEngine_ = false;
  bool reopensAfterFinal_ = true;
  bool forcesServer_ = false;
  std::vector<std::string> contextualStrings_;
  std::string label_;
  RecognitionClock clock_;
  std::shared_ptr<SpeechRecognizer> recognizer_;
  std::shared_ptr<SpeechRecognitionRequest> request_;
  std::shared_ptr<SpeechRecognitionTask> task_;
  bool preferOnDevice_ = true;
  bool gaveUp_ = false;
  CancelHandle watchdog_;
  PrerollBuffer<PCMBufferPtr> preroll_;
  int64_t prerollFrames_ = 0;
  bool holdLineOpen_ = false;
  bool commitOnClose_ = true;
  Date taskOpenedAt_;
  std::optional<Date> lastPartialAt_;
  int partials_ = 0;
  int finals_ = 0;
  int appended_ = 0;
  float recentLevelSum_ = 0;
  int recentBuffers_ = 0;
  bool loggedFormat_ = false;
  int droppedWhileClosed_ = 0;
  int recoveries_ = 0;
  int bufferReportTicks_ = 0;
  bool restartedForSilence_ = false;
  bool addsPunctuation_ = false;
  // Consecutive error ends within ClashDetector::fastTaskAge of their open; from the second
  // one on, the reopen waits for the watchdog's next tick, so a backend that fails every task
  // at once cannot spin the queue.
  int quickEnds_ = 0;
};

}  // namespace quillory
