/*
 * Feeds a stream of audio through a series of recognition tasks. State is worked on in one serial
 * queue: control calls run there synchronously, audio and backend deliveries are posted to it.
 * clock_ decides when tasks open and close, and apply() carries its effects out through
 * closeTask() and openTask(). Each delivery names its task's generation and is dropped once that
 * is no longer current. The preroll keeps recent audio for the next task to start with. A watchdog
 * ticks the clock and looks for tasks that hear speech but yield no words; failures lead to a new
 * task, a callback or giveUp().
 */
#include "capture/speech/speech_transcriber.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>

#include "core/control/clash_detector.h"
#include "core/control/task_end_policy.h"
#include "core/control/task_rotation.h"
#include "core/support/text.h"
#include "runtime/clock.h"
#include "runtime/serial_queue.h"

namespace quillory {

namespace {

// In seconds, as is micStallAge. checkMicStall() counts these ticks, so changing the interval
// changes how often it logs.
constexpr double watchdogInterval = 0.5;
constexpr double framesPerSecond = 16000;
constexpr double micStallAge = 1.5;
constexpr int recoveryLimit = 4;
constexpr const char* recognizerLocale = "en-US";
constexpr const char* unavailableReason =
    "Speech recognition isn't available, so mic captioning is off. Typed notes still work.";
constexpr const char* deafReason =
    "No captions after repeated recognition restarts. See diagnostics.";

std::string boolText(bool value) {
  return value ? "true" : "false";
}

// Seconds times frames per second, cut towards zero; NaN counts as nothing.
int64_t framesFor(double seconds) {
  // 2.5 s gives 40000 frames. NaN has to be caught before the clamp, which cannot order it, and
  // the clamp keeps huge or infinite values from overflowing the integer cast.
  const double frames = std::trunc(seconds * framesPerSecond);
  if (std::isnan(frames)) return 0;
  constexpr double limit = static_cast<double>(std::numeric_limits<int32_t>::max());
  return static_cast<int64_t>(std::clamp(frames, -limit, limit));
}

std::string errorName(const SpeechRecognitionError& error) {
  return error.domain + " " + std::to_string(error.code);
}

}  // namespace

bool isQuietSpeechError(const SpeechRecognitionError& error) {
  // These three codes count as quiet in any domain, while 203 does so only in the assistant
  // domain. For a task that died, the answer goes to TaskEndPolicy.
  if (error.code == 216 || error.code == 301 || error.code == 1110) return true;
  return error.code == 203 && error.domain == SpeechRecognitionErrors::assistantDomain;
}

// Where backend threads post deliveries: closed when the transcriber goes, so that a late
// delivery never reaches a queue that is being torn down.
class SpeechTranscriber::Inbox {
 public:
  explicit Inbox(SerialQueue* queue) : queue_(queue) {}
  void post(std::function<void()> work) {
    // Held while queueing, so close() cannot return in the middle of a post; work posted after
    // that is discarded.
    std::lock_guard lock(mutex_);
    if (queue_) queue_->async(std::move(work));
  }
  void close() {
    std::lock_guard lock(mutex_);
    queue_ = nullptr;
  }

 private:
  std::mutex mutex_;
  // Borrowed from the transcriber; null once closed.
  SerialQueue* queue_;
};

std::shared_ptr<SpeechTranscriber> SpeechTranscriber::create(
    std::string label, double prerollSeconds, std::shared_ptr<SpeechRecognizerFactory> recognizers,
    const Clock& clock, const QueueMaker& makeQueue) {
  // The object has to be owned by a shared_ptr: post() calls shared_from_this(), and the backend
  // and watchdog callbacks hold weak pointers to it.
  return std::make_shared<SpeechTranscriber>(Passkey{}, std::move(label), prerollSeconds,
                                             std::move(recognizers), clock, makeQueue);
}

// Members are initialised in their declared order, so queue_ must be declared before inbox_, which
// takes its pointer, and before label_, which moves the name away.
SpeechTranscriber::SpeechTranscriber(Passkey, std::string label, double prerollSeconds,
                                     std::shared_ptr<SpeechRecognizerFactory> recognizers,
                                     const Clock& clock, const QueueMaker& makeQueue)
    : queue_(makeQueue("tavro.speech." + label)),
      inbox_(std::make_shared<Inbox>(queue_.get())),
      recognizers_(std::move(recognizers)),
      systemClock_(clock),
      label_(std::move(label)),
      preroll_(framesFor(prerollSeconds)),
      prerollFrames_(framesFor(prerollSeconds)),
      taskOpenedAt_(clock.now()) {}

SpeechTranscriber::~SpeechTranscriber() {
  // Closed first, so that a delivery set off by the cancel() below no longer finds the queue.
  inbox_->close();
  if (watchdog_) watchdog_->cancel();
  if (task_) task_->cancel();
}

const std::string& SpeechTranscriber::queueLabel() const {
  return queue_->label();
}

void SpeechTranscriber::runOnQueue(const std::function<void()>& work) {
  // Callbacks fired on the queue may call control operations, which then run inline; waiting for
  // the queue from within itself would not end.
  if (queue_->isCurrent()) {
    work();
  } else {
    queue_->sync(work);
  }
}

void SpeechTranscriber::post(std::function<void(SpeechTranscriber&)> work) {
  queue_->asyncWeak(shared_from_this(), std::move(work));
}

void SpeechTranscriber::log(const std::string& text) const {
  if (onDiagnostic) onDiagnostic(label_ + ": " + text);
}

Date SpeechTranscriber::now() const {
  return systemClock_.now();
}

// Control operations

void SpeechTranscriber::start() {
  runOnQueue([&] {
    // A preference for on-device recognition that a recovery has dropped is not restored here;
    // setForcesServer(false) restores it.
    if (forcesServer_) preferOnDevice_ = false;
    gaveUp_ = false;
    fastFailures_ = 0;
    partials_ = 0;
    finals_ = 0;
    appended_ = 0;
    droppedWhileClosed_ = 0;
    bufferReportTicks_ = 0;
    restartedForSilence_ = false;
    // Recoveries and the recent levels of an earlier session say nothing about this one; kept,
    // they would make the first recovery of a new session give up at once.
    recoveries_ = 0;
    recentLevelSum_ = 0;
    recentBuffers_ = 0;
    quickEnds_ = 0;
    apply(clock_.start(now()));
    // Opening the first task may already have ended in giveUp(), so the flag is read again: no
    // watchdog is started then, and onActive reports false.
    if (!gaveUp_) startWatchdog();
    if (onActive) onActive(!gaveUp_);
  });
}

void SpeechTranscriber::stop() {
  runOnQueue([&] {
    cancelWatchdog();
    preroll_.clear();
    // Makes receive() and poll() ignore whatever is still queued, until start() or bufferOnly()
    // clears it.
    gaveUp_ = true;
    apply(clock_.stop());
    if (onActive) onActive(false);
    log("stopped. partials=" + std::to_string(partials_) + " finals=" + std::to_string(finals_) +
        " appended=" + std::to_string(appended_));
  });
}

void SpeechTranscriber::pause() {
  runOnQueue([&] {
    cancelWatchdog();
    gaveUp_ = true;
    // Unlike bufferOnly(), a pause throws away the audio held so far, so a later start() does not
    // replay it.
    preroll_.clear();
    apply(clock_.stop());
    if (onActive) onActive(false);
    log("paused");
  });
}

void SpeechTranscriber::bufferOnly() {
  runOnQueue([&] {
    cancelWatchdog();
    // With the flag clear and the clock stopped, receive() stores audio in the preroll and returns
    // before feeding a task. A later start() can then open with words spoken before it.
    gaveUp_ = false;
    apply(clock_.stop());
    if (onActive) onActive(false);
    log("buffer only. preroll=" +
        Text::fixed(static_cast<double>(prerollFrames_) / framesPerSecond, 1) + "s");
  });
}

void SpeechTranscriber::setForcesServer(bool forces) {
  runOnQueue([&] {
    // Read when a task opens; one already running keeps the mode it was opened with. The same
    // holds for the contextual strings.
    forcesServer_ = forces;
    preferOnDevice_ = !forces;
  });
}

void SpeechTranscriber::setReportsClash(bool reports) {
  runOnQueue([&] { reportsClash_ = reports; });
}

void SpeechTranscriber::setHoldLineOpen(bool hold) {
  // Matters only together with reopensAfterFinal_: finals and no-speech ends then swap the task
  // without ending the utterance.
  runOnQueue([&] { holdLineOpen_ = hold; });
}

void SpeechTranscriber::setPrerollSeconds(double seconds) {
  runOnQueue([&] {
    // A negative length counts as no preroll at all.
    const int64_t frames = std::max<int64_t>(0, framesFor(seconds));
    prerollFrames_ = frames;
    preroll_.setCapacityFrames(frames);
    preroll_.trim();
  });
}

void SpeechTranscriber::setContextualStrings(std::vector<std::string> strings) {
  runOnQueue([&] { contextualStrings_ = std::move(strings); });
}

void SpeechTranscriber::setIsSecondEngine(bool second) {
  runOnQueue([&] { isSecondEngine_ = second; });
}

void SpeechTranscriber::setReopensAfterFinal(bool reopens) {
  runOnQueue([&] { reopensAfterFinal_ = reopens; });
}

// Posted operations

void SpeechTranscriber::append(const PCMBuffer& buffer) {
  // Level and copy are taken on the caller's thread, while its buffer can still be read; the queue
  // sees only the copy.
  const float level = rmsLevel(buffer);
  PCMBufferPtr copy = clonePCMBuffer(buffer);
  if (!copy) {
    // Logged from the caller's thread, so onDiagnostic may run outside the queue.
    log("clone failed for " + formatDescription(buffer.format()));
    return;
  }
  post([copy = std::move(copy), level](SpeechTranscriber& self) { self.receive(copy, level); });
}

void SpeechTranscriber::endAudio() {
  // Posted behind the buffers appended earlier, so the request receives those before it learns
  // that the audio is over.
  post([](SpeechTranscriber& self) {
    if (self.request_) {
      self.request_->endAudio();
      self.log("endAudio");
    } else {
      self.log("endAudio skipped. no Me task");
    }
  });
}

void SpeechTranscriber::setAddsPunctuation(bool adds) {
  post([adds](SpeechTranscriber& self) {
    if (adds == self.addsPunctuation_) return;
    self.addsPunctuation_ = adds;
    self.log("addsPunctuation=" + boolText(adds));
    // Punctuation is fixed when a request is made. Reporting the running task as ended lets the
    // clock replace it with one that has the new setting.
    if (self.clock_.running() && self.clock_.taskGeneration()) {
      self.apply(self.clock_.taskEnded(*self.clock_.taskGeneration(), self.now()));
    }
  });
}

// The audio path, on the queue

void SpeechTranscriber::receive(PCMBufferPtr copy, float level) {
  if (gaveUp_) return;
  const uint32_t frames = copy->frameLength();
  // Each buffer enters the preroll, even when a task takes it directly: after a rotation the new
  // task is given the tail again, including audio the old one heard.
  const uint64_t id = preroll_.append(copy, frames);
  if (!loggedFormat_) {
    loggedFormat_ = true;
    log("first buffer " + formatDescription(copy->format()) + " rms=" + Text::fixed(level, 4) +
        " frames=" + std::to_string(frames));
  }
  // In the buffer-only state the audio ends here, kept but not marked as fed.
  if (!clock_.running()) return;
  ++appended_;
  recentLevelSum_ += level;
  ++recentBuffers_;
  if (appended_ == 50 || appended_ % 200 == 0) {
    log("appended=" + std::to_string(appended_) + " partials=" + std::to_string(partials_) +
        " request=" + (request_ ? "open" : "nil"));
  }
  if (task_ && request_) {
    request_->append(std::move(copy));
    // Keeps this buffer out of unfedItems(), so a task opened after an error does not hear it
    // twice.
    preroll_.markFed(id);
  } else {
    ++droppedWhileClosed_;
    // Two lines per session are enough to show a gap without flooding the log. The buffer stays
    // unfed in the preroll, where the next openTask() can pick it up.
    if (droppedWhileClosed_ == 1 || droppedWhileClosed_ == 30) {
      log("audio with no recognition request (" + std::to_string(droppedWhileClosed_) + ")");
    }
  }
}

// Tasks

void SpeechTranscriber::apply(const RecognitionClock::Effects& effects) {
  // Looked up before any effect is carried out, because closeTask() must know whether a
  // replacement follows: it drops request_ only when none does.
  const bool opens = std::any_of(effects.begin(), effects.end(), [](const auto& effect) {
    return std::holds_alternative<RecognitionClock::Open>(effect);
  });
  for (const auto& effect : effects) {
    if (const auto* close = std::get_if<RecognitionClock::Close>(&effect)) {
      closeTask(close->generation, opens);
    } else if (const auto* open = std::get_if<RecognitionClock::Open>(&effect)) {
      // Rotations at the task limit are announced; reopenings after errors or finals are not.
      if (isTaskLimit(open->reason) && onRestart) onRestart();
      log("task " + std::to_string(open->generation) + " opening (" +
          std::string(toText(open->reason)) + ")");
      openTask(open->generation, open->reason);
    }
  }
}

void SpeechTranscriber::closeTask(int64_t generation, bool replacing) {
  const double age = partialAge();
  // task_ is emptied before onUtteranceEnded and cancel() run, so nothing they set off finds the
  // closing task still in place.
  std::shared_ptr<SpeechRecognitionTask> closing = std::move(task_);
  task_ = nullptr;
  if (!replacing) request_ = nullptr;
  // A task that lived, however it ended (rotation, final result, a late error), breaks a row
  // of fast ends: an isolated fast end long after another is no clash and reopens at once.
  if (closing && secondsBetween(taskOpenedAt_, now()) >= ClashDetector::fastTaskAge) {
    fastFailures_ = 0;
    quickEnds_ = 0;
  }
  // commitOnClose_ is false only while a held line passes from one task to the next; in any other
  // close the utterance ends with its task.
  if (commitOnClose_ && onUtteranceEnded) onUtteranceEnded(age, true);
  if (closing) closing->cancel();
  log("task " + std::to_string(generation) + " closed partialAge=" + Text::fixed(age, 2) +
      "s force=true");
}

void SpeechTranscriber::failOpen(int64_t generation, const std::string& line) {
  clock_.markOpenFailed(generation);
  log(line);
}

// Builds recognizer, request and task in turn, then feeds the preroll. Each early return goes
// through failOpen(), so the clock learns that this generation has no task.
void SpeechTranscriber::openTask(int64_t generation, RecognitionClock::Reason reason) {
  // The backend may log from any thread, so its lines go through the inbox to the queue. The weak
  // pointer keeps the recognizer, which this object owns, from owning it in return.
  recognizer_ = recognizers_->makeRecognizer(
      recognizerLocale, [inbox = inbox_, weak = weak_from_this()](const std::string& line) {
        inbox->post([weak, line] {
          if (auto self = weak.lock()) self->log(line);
        });
      });
  if (!recognizer_) {
    failOpen(generation, "English (US) speech recognizer could not be created");
    // A second engine stays off until it is started again; for the first, what happens next is
    // left to the clock.
    if (isSecondEngine_) giveUp(unavailableReason);
    return;
  }
  const bool onDeviceSupported = recognizer_->supportsOnDeviceRecognition();
  if (!recognizer_->isAvailable()) {
    failOpen(generation,
             "speech recognizer is unavailable. onDeviceSupported=" + boolText(onDeviceSupported));
    if (isSecondEngine_) giveUp(unavailableReason);
    return;
  }

  SpeechRequestSettings settings;
  settings.shouldReportPartialResults = true;
  settings.taskHint = SpeechTaskHint::dictation;
  settings.addsPunctuation = addsPunctuation_;
  settings.contextualStrings = contextualStrings_;
  // All three conditions must hold. Once checkDeaf() or handleTaskDied() has cleared the
  // preference, the next task may use the server even where on-device recognition is supported.
  settings.requiresOnDeviceRecognition = !forcesServer_ && preferOnDevice_ && onDeviceSupported;
  const bool onDevice = settings.requiresOnDeviceRecognition;
  auto request = recognizer_->makeRequest(std::move(settings));
  log(std::string("mode ") + (onDevice ? "on-device" : "server") + " available=" +
      boolText(recognizer_->isAvailable()) + " onDeviceSupported=" + boolText(onDeviceSupported) +
      " contextualStrings=" + std::to_string(contextualStrings_.size()) +
      " addsPunctuation=" + boolText(addsPunctuation_));

  // After a rotation the new task hears the end of what the old one heard, so that a word cut
  // at the switch is not lost; otherwise it hears what no task has heard yet.
  const auto chosen = isTaskLimit(reason) ? preroll_.tail(TaskRotation::rotationPrerollFrames)
                                          : preroll_.unfedItems();
  // partialAge() counts from here until the first partial, so the old task's partial time is
  // cleared along with it.
  taskOpenedAt_ = now();
  lastPartialAt_ = std::nullopt;
  // Both counts run on through rotations and reopenings, so TaskEndPolicy judges the session so
  // far and not just the last task.
  if (reason == RecognitionClock::Reason::sessionStart) {
    partials_ = 0;
    appended_ = 0;
  }
  request_ = nullptr;
  task_ = request ? recognizer_->recognitionTask(request, resultHandler(generation, onDevice))
                  : nullptr;
  if (!task_) {
    failOpen(generation, "recognitionTask returned nil");
    return;
  }
  // Set only once the task exists: receive() wants both before it feeds audio directly.
  request_ = std::move(request);
  if (!chosen.empty()) {
    preroll_.markFed(chosen.back().id);
    // Feeding happens within one step on the queue, so no live buffer can get to the request ahead
    // of this older audio.
    for (const auto& item : chosen) request_->append(item.value);
  }
  log("accepting audio. own recognizer, queue=" + queue_->label() +
      ", prerollBuffers=" + std::to_string(chosen.size()));
}

SpeechResultHandler SpeechTranscriber::resultHandler(int64_t generation, bool onDevice) {
  // Runs on a backend thread and therefore only posts. The generation lets handleResult() drop
  // late deliveries, and onDevice keeps the mode this task was opened with, since the preference
  // may have changed by the time it ends.
  return [inbox = inbox_, weak = weak_from_this(), generation, onDevice](
             std::optional<SpeechRecognitionResult> result,
             std::optional<SpeechRecognitionError> error) {
    inbox->post([weak, generation, onDevice, result = std::move(result), error = std::move(error)] {
      if (auto self = weak.lock()) self->handleResult(generation, result, error, onDevice);
    });
  };
}

// The watchdog

void SpeechTranscriber::startWatchdog() {
  // Keeps a second start() without a stop() from leaving two timers running.
  cancelWatchdog();
  watchdog_ = queue_->repeating(watchdogInterval, [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->poll(self->now());
  });
}

void SpeechTranscriber::cancelWatchdog() {
  if (watchdog_) watchdog_->cancel();
  watchdog_ = nullptr;
}

void SpeechTranscriber::poll(Date at) {
  if (gaveUp_) return;
  const bool hasPartial = lastPartialAt_.has_value();
  // The tick comes first because it may replace the task; the checks below ask the clock again for
  // the one now open.
  apply(clock_.tick(at, partialAge(), hasPartial));
  checkDeaf(at);
  checkMicStall(at);
  if (onPoll) onPoll(at);
}

double SpeechTranscriber::partialAge() const {
  // With a task opened at 10.0 and a partial at 12.5, the age at 14.0 is 1.5; without the partial
  // it is 4.0.
  return secondsBetween(lastPartialAt_.value_or(taskOpenedAt_), now());
}

float SpeechTranscriber::meanLevel() const {
  // Averages over the buffers since the last start, nonempty partial or deaf recovery, not over a
  // fixed window. A task that ends without words thus passes its level on to the next. No buffers
  // count as silence.
  return recentBuffers_ == 0 ? 0.0f : recentLevelSum_ / static_cast<float>(recentBuffers_);
}

void SpeechTranscriber::checkDeaf(Date at) {
  const std::optional<Date> openedAt = clock_.openedAt();
  const std::optional<int64_t> generation = clock_.taskGeneration();
  if (!openedAt || !request_ || !generation) return;
  // Quiet time starts at the last partial, or at the clock's opening time when this task has had
  // none.
  const double quiet = secondsBetween(lastPartialAt_.value_or(*openedAt), at);
  const float mean = meanLevel();
  if (!RecognitionClock::isDeaf(recentBuffers_, quiet, mean)) return;
  const std::string text = "deaf: " + std::to_string(static_cast<int64_t>(quiet)) +
                           "s of speech-level audio rms=" + Text::fixed(mean, 4) +
                           " recentBuffers=" + std::to_string(recentBuffers_) +
                           " partials=" + std::to_string(partials_) +
                           ". Reopening without requiring on-device.";
  log(text);
  preferOnDevice_ = false;
  // Cleared before the reopening, so the new task is judged on its own audio and not found deaf on
  // the next tick.
  recentLevelSum_ = 0;
  recentBuffers_ = 0;
  ++recoveries_;
  // The first three recoveries reopen the task and the fourth gives up, unless a nonempty partial
  // sets the count back to zero in between.
  if (recoveries_ < recoveryLimit) {
    if (onStarved) onStarved(text);
    apply(clock_.taskEnded(*generation, at));
  } else {
    if (onUtteranceEnded) onUtteranceEnded(partialAge(), true);
    giveUp(deafReason);
  }
}

void SpeechTranscriber::checkMicStall(Date at) {
  if (!isSecondEngine_) return;
  const std::optional<Date> openedAt = clock_.openedAt();
  if (!clock_.running() || !openedAt) return;
  ++bufferReportTicks_;
  // Every sixth tick of 0.5 s, so about every 3 s.
  if (bufferReportTicks_ % 6 == 0) log("mic buffers=" + std::to_string(appended_));
  // Covers a microphone that has delivered nothing since the session began. The flag is cleared in
  // start(), so a restart is asked for once per session.
  if (!restartedForSilence_ && appended_ == 0 && secondsBetween(*openedAt, at) >= micStallAge) {
    restartedForSilence_ = true;
    log("mic buffers=0 for 1.5s with a Me task open. Restarting the mic engine.");
    if (onMicEngineStalled) onMicEngineStalled();
  }
}

void SpeechTranscriber::giveUp(const std::string& reason) {
  // Set before the clock stops: when this happens inside the apply() of start(), the flag tells
  // start() not to bring the watchdog back.
  gaveUp_ = true;
  cancelWatchdog();
  log("gave up. " + reason);
  apply(clock_.stop());
  if (onActive) onActive(false);
  if (onGaveUp) onGaveUp(reason);
}

// Results and errors

void SpeechTranscriber::handleResult(int64_t generation,
                                     const std::optional<SpeechRecognitionResult>& result,
                                     const std::optional<SpeechRecognitionError>& error,
                                     bool onDevice) {
  if (!clock_.isCurrent(generation)) return;
  if (result) {
    const std::string& text = result->bestText;
    if (result->isFinal) {
      ++finals_;
      log("final #" + std::to_string(finals_) + " \"" + text + "\"");
      if (holdLineOpen_ && reopensAfterFinal_) {
        // The line stays open across the new task: the next task's words continue it.
        if (!text.empty() && onPartial) onPartial(text, generation);
        // Stops closeTask() from ending the utterance while the clock swaps tasks; put back
        // straight after, so later closes commit again.
        commitOnClose_ = false;
        apply(clock_.finalResult(generation, now()));
        commitOnClose_ = true;
      } else {
        if (!text.empty() && onFinal) onFinal(text);
        // An engine that does not reopen is done after one final. gaveUp_ is left alone, so
        // receive() goes on filling the preroll.
        if (!reopensAfterFinal_) {
          cancelWatchdog();
          apply(clock_.stop());
          if (onActive) onActive(false);
        } else {
          apply(clock_.finalResult(generation, now()));
        }
      }
    } else if (!text.empty()) {
      // Words prove that recognition works, so every failure count and the level average start
      // over. An empty partial proves nothing and does not get here.
      ++partials_;
      lastPartialAt_ = now();
      fastFailures_ = 0;
      recoveries_ = 0;
      recentLevelSum_ = 0;
      recentBuffers_ = 0;
      quickEnds_ = 0;
      if (partials_ == 1 || partials_ % 10 == 0) {
        log("partial #" + std::to_string(partials_) + " \"" + text + "\"");
      }
      if (onPartial) onPartial(text, generation);
    }
  }
  // A final handled above may already have moved the clock past this generation; the error that
  // came with it then belongs to a finished task and is dropped.
  if (!error || !clock_.isCurrent(generation)) return;
  const bool quiet = isQuietSpeechError(*error);
  const double age = partialAge();
  log("error domain=" + error->domain + " code=" + std::to_string(error->code) +
      " quiet=" + boolText(quiet) + " partialAge=" + Text::fixed(age, 2) +
      "s partials=" + std::to_string(partials_) + " appended=" + std::to_string(appended_) + " " +
      error->description);
  // Domain and code must both match. Code 1110 from another domain goes to handleTaskDied(),
  // though still as a quiet error.
  if (error->domain == SpeechRecognitionErrors::assistantDomain &&
      error->code == SpeechRecognitionErrors::noSpeechCode) {
    handleNoSpeech(generation, *error, onDevice);
  } else {
    handleTaskDied(generation, *error, quiet, age, onDevice);
  }
}

void SpeechTranscriber::handleNoSpeech(int64_t generation, const SpeechRecognitionError& error,
                                       bool onDevice) {
  const double taskAge = secondsBetween(taskOpenedAt_, now());
  const float level = meanLevel();
  // With a held line silence ends nothing: the task is replaced without committing the utterance,
  // and neither the clash check nor the policy is consulted.
  if (holdLineOpen_ && reopensAfterFinal_) {
    commitOnClose_ = false;
    reopenAfterError(generation);
    commitOnClose_ = true;
    return;
  }
  if (checkClash(taskAge, level)) return;
  const TaskEndDecision decision = TaskEndPolicy::decide({.quiet = true,
                                                          .partials = partials_,
                                                          .appended = appended_,
                                                          .wasOnDevice = onDevice,
                                                          .isSecondEngine = isSecondEngine_,
                                                          .noSpeech = true,
                                                          .taskAge = taskAge,
                                                          .level = level});
  const std::string description = "kAFAssistantErrorDomain 1110: " + error.description;
  log("idle: No speech detected (" + description + ") taskAge=" + Text::fixed(taskAge, 2) +
      "s rms=" + Text::fixed(level, 4) + ". Mic captioning stays available.");
  // Only this part of the decision is used; whether to reopen is settled below by the kind of
  // engine.
  if (decision.stopThisEngine) {
    log("1110 with speech-level audio for " + Text::fixed(taskAge, 1) + "s. Retrying Me.");
    cancelWatchdog();
    apply(clock_.stop());
    if (onFastFailure) onFastFailure(description);
    return;
  }
  if (!isSecondEngine_ || reopensAfterFinal_) {
    reopenAfterError(generation);
    return;
  }
  cancelWatchdog();
  // Idling differs from giveUp(): gaveUp_ is not set, so the preroll keeps filling, and onIdle is
  // called in place of onActive(false).
  apply(clock_.stop());
  if (onIdle) onIdle(description);
}

void SpeechTranscriber::handleTaskDied(int64_t generation, const SpeechRecognitionError& error,
                                       bool quiet, double age, bool onDevice) {
  const float level = meanLevel();
  // How long the task was open decides a fast end, not how long ago its last partial came: a
  // long task failing right after a word is no clash.
  if (checkClash(secondsBetween(taskOpenedAt_, now()), level)) return;
  // Judged on the partial age and without a level, unlike the no-speech end.
  const TaskEndDecision decision = TaskEndPolicy::decide({.quiet = quiet,
                                                          .partials = partials_,
                                                          .appended = appended_,
                                                          .wasOnDevice = onDevice,
                                                          .isSecondEngine = isSecondEngine_,
                                                          .noSpeech = false,
                                                          .taskAge = age,
                                                          .level = 0.0f});
  if (decision.stopThisEngine) {
    const std::string text = errorName(error) + ": " + error.description;
    log("Me task failed. " + text);
    cancelWatchdog();
    apply(clock_.stop());
    if (onFastFailure) onFastFailure(text);
    return;
  }
  if (decision.dropOnDevice) {
    // recoveries_ is shared with checkDeaf(): two deaf spells and two deaths of this kind with no
    // words in between make four, which reaches the limit.
    preferOnDevice_ = false;
    ++recoveries_;
    if (recoveries_ >= recoveryLimit) {
      giveUp("No captions after repeated recognition restarts (" + errorName(error) +
             "). See diagnostics.");
      return;
    }
    if (onStarved) onStarved("task died with audio and no words (" + errorName(error) + ")");
  }
  if (decision.reopen) reopenAfterError(generation);
}

bool SpeechTranscriber::checkClash(double elapsed, float level) {
  const ClashDetector::Outcome outcome = ClashDetector::step(fastFailures_, elapsed, level);
  // The count is kept up even when clashes are not reported, so switching reports on takes earlier
  // fast ends into account.
  fastFailures_ = outcome.consecutiveFast;
  if (fastFailures_ == 0 || !reportsClash_ || !outcome.clash) return false;
  log("clash: task ended in " + Text::fixed(elapsed, 2) + "s rms=" + Text::fixed(level, 4) +
      " fastFailures=" + std::to_string(fastFailures_));
  // From here the engine is stopped, and true tells the caller to return without reopening
  // anything.
  cancelWatchdog();
  apply(clock_.stop());
  if (onActive) onActive(false);
  if (onClash) onClash();
  return true;
}

void SpeechTranscriber::reopenAfterError(int64_t generation) {
  const Date at = now();
  if (secondsBetween(taskOpenedAt_, at) < ClashDetector::fastTaskAge) {
    ++quickEnds_;
  } else {
    quickEnds_ = 0;
  }
  // The first quick end reopens at once. From the second in a row the new task has to wait for a
  // tick, so a recognizer that fails immediately cannot drive a tight loop of openings.
  if (quickEnds_ < 2) {
    apply(clock_.taskEnded(generation, at));
    return;
  }
  log("task " + std::to_string(generation) + " ended within " +
      Text::fixed(ClashDetector::fastTaskAge, 1) + "s again (" + std::to_string(quickEnds_) +
      " in a row). Reopening on the next tick.");
  // forget() hands back no effects to apply, so the task is closed directly, and with no
  // replacement coming its request is dropped too.
  clock_.forget(generation);
  closeTask(generation, false);
}

}  // namespace quillory
