/*
 * Gives a test queue its place in the scheduler's shared list by passing its own address as the
 * owner. Posted work and timers go in through enqueue, and runPending takes out just this queue's
 * due items. sync is the exception: it first empties what is due, then calls its work directly and
 * marks the queue as running by hand.
 */
#include "runtime/manual_serial_queue.h"

#include <cmath>
#include <stdexcept>

namespace quillory {

ManualSerialQueue::ManualSerialQueue(std::string label, ManualScheduler& scheduler)
    : label_(std::move(label)), scheduler_(scheduler) {}

ManualSerialQueue::~ManualSerialQueue() {
  // A timer whose handler destroys this queue is not in the scheduler's list while it runs;
  // cancelling it keeps it from coming back.
  for (auto& weak : timers_) {
    if (auto timer = weak.lock()) timer->cancel();
  }
  // Items are matched by address, so none may remain for a later queue that gets the same address.
  scheduler_.dropOwner(this);
}

void ManualSerialQueue::async(std::function<void()> work) {
  scheduler_.enqueue(this, 0, 0, std::move(work));
}

void ManualSerialQueue::sync(const std::function<void()>& work) {
  if (isCurrent()) {
    throw std::logic_error("sync on serial queue \"" + label_ +
                           "\" from its own thread would deadlock");
  }
  runPending();
  // The outer mark is kept because sync may be called from another queue's work, which must be
  // current again afterwards.
  const void* outer = ManualScheduler::swapRunningOwner(this);
  try {
    work();
  } catch (...) {
    ManualScheduler::swapRunningOwner(outer);
    throw;
  }
  ManualScheduler::swapRunningOwner(outer);
}

CancelHandle ManualSerialQueue::repeating(double interval, std::function<void()> work) {
  if (!(interval > 0) || !std::isfinite(interval)) {
    throw std::invalid_argument("repeating timer needs a positive interval");
  }
  // The interval is also the first delay, so the first tick comes one interval from now.
  auto handle = scheduler_.enqueue(this, interval, interval, std::move(work));
  // Finished timers are pruned on each new one, so the list does not grow with timers long gone.
  std::erase_if(timers_, [](const auto& weak) { return weak.expired(); });
  timers_.push_back(handle);
  return handle;
}

bool ManualSerialQueue::isCurrent() const {
  return ManualScheduler::runningOwner() == this;
}

void ManualSerialQueue::runPending() {
  while (scheduler_.runNext(scheduler_.nowTicks(), this, true)) {
  }
}

size_t ManualSerialQueue::pendingCount() const {
  return scheduler_.countPending(this, true);
}

}  // namespace quillory
