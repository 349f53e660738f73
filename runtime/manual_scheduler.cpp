#include "runtime/manual_scheduler.h"

#include <cmath>
#include <stdexcept>

namespace quillory {

namespace {
thread_local const void* currentOwner = nullptr;

// Marks whose work runs on this thread, for isCurrent(); restores the outer one afterwards.
class OwnerScope {
 public:
  explicit OwnerScope(const void* owner) : outer_(currentOwner) { currentOwner = owner; }
  ~OwnerScope() { currentOwner = outer_; }
  OwnerScope(const OwnerScope&) = delete;
  OwnerScope& operator=(const OwnerScope&) = delete;

 private:
  const void* outer_;
};
}  // namespace

struct ManualScheduler::Entry final : Cancellable {
  std::mutex mutex;
  bool cancelled = false;
  std::shared_ptr<std::function<void()>> work;
  double interval = 0;  // 0: runs once

  void cancel() override {
    std::shared_ptr<std::function<void()>> released;
    std::lock_guard lock(mutex);
    cancelled = true;
    released = std::move(work);
  }
  std::shared_ptr<std::function<void()>> workIfLive() {
    std::lock_guard lock(mutex);
    return cancelled ? nullptr : work;
  }
  bool isCancelled() {
    std::lock_guard lock(mutex);
    return cancelled;
  }
};

ManualScheduler::ManualScheduler(Date start) : wallAtZero_(start) {}

void ManualScheduler::post(std::function<void()> work) {
  enqueue(nullptr, 0, 0, std::move(work));
}

CancelHandle ManualScheduler::after(double seconds, std::function<void()> work) {
  return enqueue(nullptr, seconds, 0, std::move(work));
}

Date ManualScheduler::now() const {
  std::lock_guard lock(mutex_);
  return addingSeconds(wallAtZero_, monotonic_);
}

double ManualScheduler::monotonicSeconds() const {
  std::lock_guard lock(mutex_);
  return monotonic_;
}

void ManualScheduler::advance(double seconds) {
  if (!(seconds >= 0) || !std::isfinite(seconds)) {
    throw std::invalid_argument("virtual time only moves forward");
  }
  double target;
  {
    std::lock_guard lock(mutex_);
    target = monotonic_ + seconds;
  }
  while (runNext(target, nullptr, false)) {
  }
  std::lock_guard lock(mutex_);
  if (target > monotonic_) monotonic_ = target;
}

void ManualScheduler::runPending() {
  while (runNext(monotonicSeconds(), nullptr, false)) {
  }
}

void ManualScheduler::setWallTime(Date date) {
  std::lock_guard lock(mutex_);
  wallAtZero_ = addingSeconds(date, -monotonic_);
}

size_t ManualScheduler::pendingCount() const {
  return countPending(nullptr, false);
}

size_t ManualScheduler::countPending(const void* owner, bool onlyOwner) const {
  std::lock_guard lock(mutex_);
  size_t count = 0;
  for (const auto& [key, item] : items_) {
    if (onlyOwner && item.owner != owner) continue;
    if (!item.entry->isCancelled()) ++count;
  }
  return count;
}

CancelHandle ManualScheduler::enqueue(const void* owner, double delay, double interval,
                                      std::function<void()> work) {
  auto entry = std::make_shared<Entry>();
  entry->work = std::make_shared<std::function<void()>>(std::move(work));
  entry->interval = interval;
  if (!(delay > 0)) delay = 0;  // also NaN; an infinite delay never falls due
  std::lock_guard lock(mutex_);
  items_.emplace(Key{monotonic_ + delay, nextSequence_++}, Item{owner, entry});
  return entry;
}

bool ManualScheduler::runNext(double limit, const void* owner, bool onlyOwner) {
  std::shared_ptr<Entry> entry;
  const void* itemOwner = nullptr;
  double due = 0;
  {
    std::lock_guard lock(mutex_);
    for (auto it = items_.begin(); it != items_.end() && it->first.first <= limit;) {
      if (onlyOwner && it->second.owner != owner) {
        ++it;
        continue;
      }
      if (it->second.entry->isCancelled()) {
        it = items_.erase(it);
        continue;
      }
      due = it->first.first;
      entry = std::move(it->second.entry);
      itemOwner = it->second.owner;
      items_.erase(it);
      break;
    }
    if (!entry) return false;
    if (due > monotonic_) monotonic_ = due;
  }
  if (auto work = entry->workIfLive()) {
    OwnerScope scope(itemOwner);
    (*work)();
  }
  if (entry->interval > 0 && !entry->isCancelled()) {
    std::lock_guard lock(mutex_);
    items_.emplace(Key{due + entry->interval, nextSequence_++}, Item{itemOwner, entry});
  }
  return true;
}

void ManualScheduler::dropOwner(const void* owner) {
  std::vector<std::shared_ptr<Entry>> dropped;  // released outside the lock
  std::lock_guard lock(mutex_);
  for (auto it = items_.begin(); it != items_.end();) {
    if (it->second.owner == owner) {
      dropped.push_back(std::move(it->second.entry));
      it = items_.erase(it);
    } else {
      ++it;
    }
  }
}

const void* ManualScheduler::runningOwner() {
  return currentOwner;
}

const void* ManualScheduler::swapRunningOwner(const void* owner) {
  const void* outer = currentOwner;
  currentOwner = owner;
  return outer;
}

}  // namespace quillory
