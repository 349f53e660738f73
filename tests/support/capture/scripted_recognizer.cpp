/*
 * Plays speech recognition from scripts. A recognizer takes one script, each task made from it
 * gets its own copy of the steps, and steps that have fallen due on the given clock are queued and
 * handed to the task's handler on one delivery thread. One mutex guards the scripts, tasks and
 * queue, and one condition variable serves both the thread waiting for work and the test waiting
 * for it to finish. Nothing watches the clock: after moving it, the test calls deliverDue().
 */
#include "tests/support/capture/scripted_recognizer.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <tuple>

#include "runtime/clock.h"

namespace quillory::testing {

ScriptedStep ScriptedStep::partial(double at, std::string text) {
  return ScriptedStep{at, false, SpeechRecognitionResult{std::move(text), false}, std::nullopt};
}

ScriptedStep ScriptedStep::finalResult(double at, std::string text) {
  return ScriptedStep{at, false, SpeechRecognitionResult{std::move(text), true}, std::nullopt};
}

ScriptedStep ScriptedStep::failure(double at, std::string domain, int64_t code,
                                   std::string description) {
  return ScriptedStep{at, false, std::nullopt,
                      SpeechRecognitionError{std::move(domain), code, std::move(description)}};
}

ScriptedStep ScriptedStep::noSpeech(double at) {
  return failure(at, std::string(SpeechRecognitionErrors::assistantDomain),
                 SpeechRecognitionErrors::noSpeechCode,
                 std::string(SpeechRecognitionErrors::noSpeechDescription));
}

ScriptedStep ScriptedStep::partialAndFailure(double at, std::string text, std::string domain,
                                             int64_t code) {
  // Result and error sit in one step, so the handler gets both in a single call.
  ScriptedStep step = failure(at, std::move(domain), code);
  step.result = SpeechRecognitionResult{std::move(text), false};
  return step;
}

// Returns a changed copy whose `at` counts from the end of the audio instead of from the making of
// the task.
ScriptedStep ScriptedStep::afterEnd() const {
  ScriptedStep step = *this;
  step.afterEndAudio = true;
  return step;
}

// What the factory knows of one task. It is shared by the factory's list and the Task handle,
// while the request only points to it weakly. Steps are chosen and records changed under the
// factory's mutex.
struct ScriptedRecognizerFactory::TaskState {
  ScriptedTaskRecord record;
  std::vector<ScriptedStep> steps;
  // Runs parallel to `steps`; true once a step has been queued, which may be before its handler
  // has run.
  std::vector<bool> delivered;
  SpeechResultHandler handler;
  double madeAt = 0;
  std::optional<double> endedAudioAt;
};

class ScriptedRecognizerFactory::Request final : public SpeechRecognitionRequest {
 public:
  Request(ScriptedRecognizerFactory& owner, SpeechRequestSettings settings)
      : owner_(owner), settings_(std::move(settings)) {}
  const SpeechRequestSettings& settings() const override { return settings_; }
  void append(PCMBufferPtr buffer) override {
    // Until recognitionTask() has bound the request there is no state to reach, so audio appended
    // earlier is dropped, not kept for the task. An early endAudio() is lost in the same way.
    if (auto state = state_.lock()) owner_.appendAudio(*state, std::move(buffer));
  }
  void endAudio() override {
    if (auto state = state_.lock()) owner_.endAudio(*state);
  }
  void bind(const std::shared_ptr<TaskState>& state) { state_ = state; }

 private:
  ScriptedRecognizerFactory& owner_;
  SpeechRequestSettings settings_;
  std::weak_ptr<TaskState> state_;
};

class ScriptedRecognizerFactory::Task final : public SpeechRecognitionTask {
 public:
  Task(ScriptedRecognizerFactory& owner, std::shared_ptr<TaskState> state)
      : owner_(owner), state_(std::move(state)) {}
  void cancel() override { owner_.cancel(*state_); }

 private:
  ScriptedRecognizerFactory& owner_;
  std::shared_ptr<TaskState> state_;
};

class ScriptedRecognizerFactory::Recognizer final : public SpeechRecognizer {
 public:
  Recognizer(ScriptedRecognizerFactory& owner, ScriptedRecognizer script)
      : owner_(owner), script_(std::move(script)) {}
  bool isAvailable() const override {
    return script_.make != ScriptedRecognizer::Make::unavailable;
  }
  bool supportsOnDeviceRecognition() const override { return script_.supportsOnDevice; }
  std::shared_ptr<SpeechRecognitionRequest> makeRequest(SpeechRequestSettings settings) override {
    return std::make_shared<Request>(owner_, std::move(settings));
  }
  std::shared_ptr<SpeechRecognitionTask> recognitionTask(
      std::shared_ptr<SpeechRecognitionRequest> request, SpeechResultHandler handler) override {
    auto own = std::dynamic_pointer_cast<Request>(request);
    // makeTask() has to bind the request to its task, which only this class of request can do.
    if (!own) throw std::invalid_argument("request made by another recognizer");
    return owner_.makeTask(script_, std::move(own), std::move(handler));
  }

 private:
  ScriptedRecognizerFactory& owner_;
  ScriptedRecognizer script_;
};

// The thread enters run() while the factory is still being constructed, so the members run() uses
// must be declared before thread_.
ScriptedRecognizerFactory::ScriptedRecognizerFactory(const Clock& clock)
    : clock_(clock), thread_([this] { run(); }) {}

ScriptedRecognizerFactory::~ScriptedRecognizerFactory() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so the thread can't miss it between testing its condition and going to
    // sleep. A handler already running is finished before join() returns; deliveries still queued
    // are dropped.
    quitting_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ScriptedRecognizerFactory::script(ScriptedRecognizer next) {
  std::lock_guard lock(mutex_);
  scripts_.push_back(std::move(next));
}

void ScriptedRecognizerFactory::setDefaultScript(ScriptedRecognizer script) {
  std::lock_guard lock(mutex_);
  defaultScript_ = std::move(script);
}

// Takes the scripts in the order they were given, then falls back to the default for every later
// call. The locale is noted first, so a call that returns null still counts in makeCount().
std::shared_ptr<SpeechRecognizer> ScriptedRecognizerFactory::makeRecognizer(
    std::string_view localeID, SpeechDiagnosticSink diagnostics) {
  std::lock_guard lock(mutex_);
  locales_.emplace_back(localeID);
  lastSink_ = std::move(diagnostics);
  ScriptedRecognizer next = defaultScript_;
  if (!scripts_.empty()) {
    next = std::move(scripts_.front());
    scripts_.pop_front();
  }
  if (next.make == ScriptedRecognizer::Make::noRecognizer) return nullptr;
  return std::make_shared<Recognizer>(*this, std::move(next));
}

std::shared_ptr<SpeechRecognitionTask> ScriptedRecognizerFactory::makeTask(
    const ScriptedRecognizer& script, std::shared_ptr<Request> request,
    SpeechResultHandler handler) {
  // Leaves before anything is recorded, so taskCount() doesn't change.
  if (script.make == ScriptedRecognizer::Make::nilTask) return nullptr;
  auto state = std::make_shared<TaskState>();
  state->steps = script.steps;
  state->delivered.assign(script.steps.size(), false);
  state->handler = std::move(handler);
  state->madeAt = clock_.monotonicSeconds();
  state->record.settings = request->settings();
  // Comes before the task is listed and its steps queued: a step at 0 is due at once, and its
  // handler may already append to this request from the delivery thread.
  request->bind(state);
  {
    std::lock_guard lock(mutex_);
    state->record.index = static_cast<int>(tasks_.size());
    tasks_.push_back(state);
    queueDueLocked();
  }
  changed_.notify_all();
  return std::make_shared<Task>(*this, state);
}

void ScriptedRecognizerFactory::appendAudio(TaskState& state, PCMBufferPtr buffer) {
  std::lock_guard lock(mutex_);
  state.record.appended.push_back(std::move(buffer));
}

void ScriptedRecognizerFactory::endAudio(TaskState& state) {
  {
    std::lock_guard lock(mutex_);
    state.record.endedAudio = true;
    // Only the first end sets the time; a repeated call doesn't push back the steps that count
    // from it.
    if (!state.endedAudioAt) state.endedAudioAt = clock_.monotonicSeconds();
    queueDueLocked();
  }
  changed_.notify_all();
}

void ScriptedRecognizerFactory::cancel(TaskState& state) {
  std::lock_guard lock(mutex_);
  // Keeps further scripted steps from being queued. A delivery already queued still reaches the
  // handler, as does one the test sends with deliver().
  state.record.cancelled = true;
}

// The caller holds mutex_ and notifies changed_ afterwards, or the delivery thread may sleep on
// with work waiting.
void ScriptedRecognizerFactory::queueDueLocked() {
  const double now = clock_.monotonicSeconds();
  // (due time, task, step): deliveries go out in the order they fell due.
  std::vector<std::tuple<double, size_t, size_t>> due;
  for (size_t t = 0; t < tasks_.size(); ++t) {
    TaskState& state = *tasks_[t];
    if (state.record.cancelled) continue;
    for (size_t s = 0; s < state.steps.size(); ++s) {
      if (state.delivered[s]) continue;
      const ScriptedStep& step = state.steps[s];
      // For a task made at 10.0 whose audio ended at 12.0, a step at 0.5 is due at 10.5, or at
      // 12.5 when it is an after-end step. With no end of audio, the latter stays without a due
      // time and is skipped.
      std::optional<double> dueAt;
      if (!step.afterEndAudio) {
        dueAt = state.madeAt + step.at;
      } else if (state.endedAudioAt) {
        dueAt = *state.endedAudioAt + step.at;
      }
      // A small tolerance, so that virtual time advanced in steps of 0.1 s reaches 0.3.
      if (dueAt && *dueAt <= now + 1e-9) due.emplace_back(*dueAt, t, s);
    }
  }
  // Tuples compare by time first, then task, then step, so steps due at the same moment go out in
  // the order of their making.
  std::sort(due.begin(), due.end());
  for (const auto& [at, t, s] : due) {
    TaskState& state = *tasks_[t];
    // Marked while the mutex is still held, so the next pass over the tasks can't queue the step
    // again.
    state.delivered[s] = true;
    pending_.push_back(
        Delivery{state.handler, state.steps[s].result, state.steps[s].error, nullptr, {}});
  }
}

// Returns once the handlers have run, so the test can check their effects straight away. Don't
// call it from a handler: that delivery counts as unfinished until the handler returns, so the
// wait would run its full 10 seconds and throw.
void ScriptedRecognizerFactory::deliverDue() {
  {
    std::lock_guard lock(mutex_);
    queueDueLocked();
  }
  changed_.notify_all();
  if (!waitUntilDelivered()) throw std::runtime_error("scripted deliveries did not finish");
}

void ScriptedRecognizerFactory::deliver(int taskIndex,
                                        std::optional<SpeechRecognitionResult> result,
                                        std::optional<SpeechRecognitionError> error) {
  {
    std::lock_guard lock(mutex_);
    // Goes past the script, its times and any cancel. An unknown index, a negative one included,
    // makes at() throw std::out_of_range.
    pending_.push_back(Delivery{tasks_.at(static_cast<size_t>(taskIndex))->handler,
                                std::move(result),
                                std::move(error),
                                nullptr,
                                {}});
  }
  changed_.notify_all();
  if (!waitUntilDelivered()) throw std::runtime_error("scripted delivery did not finish");
}

void ScriptedRecognizerFactory::reportDiagnostic(std::string line) {
  {
    std::lock_guard lock(mutex_);
    // The line goes to the sink of the latest makeRecognizer() call, and through the same queue as
    // results, so it keeps its place among them.
    pending_.push_back(Delivery{nullptr, std::nullopt, std::nullopt, lastSink_, std::move(line)});
  }
  changed_.notify_all();
  if (!waitUntilDelivered()) throw std::runtime_error("scripted line did not finish");
}

bool ScriptedRecognizerFactory::waitUntilDelivered() {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(10),
                           [&] { return pending_.empty() && !delivering_; });
}

void ScriptedRecognizerFactory::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [&] { return quitting_ || !pending_.empty(); });
    // Checked before the queue, so quitting wins over deliveries that are still waiting.
    if (quitting_) return;
    Delivery delivery = std::move(pending_.front());
    pending_.pop_front();
    delivering_ = true;
    // The handler runs without the mutex because it may call back into the factory, for example to
    // append audio or make a new task, and that locks the same mutex.
    lock.unlock();
    if (delivery.handler) {
      delivery.handler(std::move(delivery.result), std::move(delivery.error));
    } else if (delivery.sink) {
      delivery.sink(delivery.line);
    }
    lock.lock();
    delivering_ = false;
    // Raised before waiters are woken, so deliveredCount() already includes a delivery when
    // deliver() returns. Diagnostic lines count as well.
    ++delivered_;
    changed_.notify_all();
  }
}

int ScriptedRecognizerFactory::deliveredCount() const {
  std::lock_guard lock(mutex_);
  return delivered_;
}

int ScriptedRecognizerFactory::makeCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(locales_.size());
}

std::vector<std::string> ScriptedRecognizerFactory::locales() const {
  std::lock_guard lock(mutex_);
  return locales_;
}

int ScriptedRecognizerFactory::taskCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(tasks_.size());
}

ScriptedTaskRecord ScriptedRecognizerFactory::task(int index) const {
  std::lock_guard lock(mutex_);
  // Hands out a copy made under the mutex, so later appends or a cancel don't change what the test
  // is reading.
  return tasks_.at(static_cast<size_t>(index))->record;
}

ScriptedTaskRecord ScriptedRecognizerFactory::lastTask() const {
  std::lock_guard lock(mutex_);
  if (tasks_.empty()) throw std::out_of_range("no task made");
  return tasks_.back()->record;
}

}  // namespace quillory::testing
