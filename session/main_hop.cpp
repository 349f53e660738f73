/*
 * Turns each callback into a closure, queues it with the current generation and posts a wakeup to
 * the main thread. There deliverNext, or drain ahead of it, takes closures from the front and
 * deliver decides whether each may still reach the model. The mutex guards the list alone, while
 * the generation is atomic because hops read it from other threads.
 */
#include "session/main_hop.h"

#include "runtime/scheduler.h"
#include "session/session_model.h"

namespace quillory {

MainHop::MainHop(Scheduler& main) : main_(main) {}

void MainHop::setModel(SessionModel* model) { model_ = model; }

// fetch_add returns the old value, hence the + 1: the first session is generation 1, and hops
// before it carry 0.
uint64_t MainHop::beginGeneration() { return generation_.fetch_add(1) + 1; }

void MainHop::hop(EventHandler run, bool sessionBound) {
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(Delivery{generation_.load(), sessionBound, std::move(run)});
  }
  // One post per hop, each delivering the oldest waiting one: the order holds, and a drain in
  // between leaves the later posts nothing to do.
  main_.post([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->deliverNext();
  });
}

// Returns the delivery with the mutex released, so a handler can hop again without deadlock.
std::optional<MainHop::Delivery> MainHop::takeNext() {
  std::lock_guard lock(mutex_);
  if (pending_.empty()) return std::nullopt;
  Delivery next = std::move(pending_.front());
  pending_.pop_front();
  return next;
}

void MainHop::deliverNext() {
  if (auto next = takeNext()) deliver(std::move(*next));
}

// Also delivers what the handlers hop while it runs.
void MainHop::drain() {
  while (auto next = takeNext()) deliver(std::move(*next));
}

// The generation is compared at delivery time: a bound hop stamped 3 is discarded once generation
// 4 has begun. Without a model even unbound ones are discarded.
void MainHop::deliver(Delivery delivery) {
  if (model_ == nullptr) return;
  if (delivery.sessionBound && delivery.generation != generation_.load()) return;
  delivery.run(*model_);
}

void MainHop::hopPartial(Speaker speaker, std::string text, int64_t task) {
  hop([speaker, text = std::move(text), task](SessionModel& model) {
    model.handlePartial(speaker, text, task);
  }, true);
}

void MainHop::hopFinal(Speaker speaker, std::string text) {
  hop([speaker, text = std::move(text)](SessionModel& model) {
    model.handleFinal(speaker, text);
  }, true);
}

void MainHop::hopRestart(Speaker speaker) {
  hop([speaker](SessionModel& model) { model.handleRestart(speaker); }, true);
}

void MainHop::hopUtteranceEnded(Speaker speaker, double partialAge, bool force) {
  hop([speaker, partialAge, force](SessionModel& model) {
    model.handleUtteranceEnded(speaker, partialAge, force);
  }, true);
}

void MainHop::hopGaveUp(Speaker speaker, std::string reason) {
  hop([speaker, reason = std::move(reason)](SessionModel& model) {
    model.handleGaveUp(speaker, reason);
  }, true);
}

void MainHop::hopActive(Speaker speaker, bool live) {
  hop([speaker, live](SessionModel& model) { model.updateLiveFlags(speaker, live); }, true);
}

void MainHop::hopStringEvent(std::string text, StringHandler handler) {
  hop([text = std::move(text), handler = std::move(handler)](SessionModel& model) {
    handler(model, text);
  }, true);
}

// Not bound to a session, so a line hopped just before a new generation still reaches the log.
void MainHop::hopDiagnostic(std::string line) {
  hop([line = std::move(line)](SessionModel& model) { model.log(line); }, false);
}

void MainHop::hopPoll(Date date) {
  hop([date](SessionModel& model) { model.handlePoll(date); }, true);
}

void MainHop::hopEvent(EventHandler handler) { hop(std::move(handler), true); }

// The closure owns the error, since it runs after the reporting call has returned.
void MainHop::hopStopped(PlatformError error) {
  hop([error = std::move(error)](SessionModel& model) {
    model.handleAudioCaptureStopped(error);
  }, true);
}

void MainHop::hopLevel(float level, LevelHandler handler) {
  hop([level, handler = std::move(handler)](SessionModel& model) { handler(model, level); },
      true);
}

}  // namespace quillory
