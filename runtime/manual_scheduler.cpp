/*
 * Keeps work and timers in one map ordered by due time, and runs them on a virtual clock that
 * moves only on request. The main thread's work and that of the manual serial queues share the map
 * and are told apart by an owner pointer. enqueue adds an item; advance and runPending call
 * runNext until nothing more is due. runNext takes one item out under the mutex, runs it with the
 * mutex released and puts a repeating one back.
 */
#include "runtime/manual_scheduler.h"

#include "runtime/cancellable_work.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace quillory {

namespace {
thread_local const void* currentOwner = nullptr;

constexpr int64_t ticksPerSecond = 1'000'000'000;
// Never reached by advance(): the due time of work delayed without end.
constexpr int64_t never = std::numeric_limits<int64_t>::max();

// Seconds as ticks; 0 or less (and NaN) is none, anything beyond about 290 years is never.
int64_t ticksFor(double seconds) {
  // Written as a negated comparison so that NaN, which compares false with everything, also gives
  // 0.
  if (!(seconds > 0)) return 0;
  double ticks = std::round(seconds * ticksPerSecond);
  // double(never) rounds up to 2^63, so a value below it fits in int64_t and the cast cannot
  // overflow. 1.5 s gives 1,500,000,000.
  return ticks >= double(never) ? never : static_cast<int64_t>(ticks);
}

// Adds without overflow by comparing against the room left below never; time must not be negative.
int64_t later(int64_t time, int64_t delay) {
  return delay >= never - time ? never : time + delay;
}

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

struct ManualScheduler::Entry final : CancellableWork {
  using CancellableWork::CancellableWork;
  int64_t interval = 0;  // 0: runs once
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
  return addingSeconds(wallAtZero_, double(monotonic_) / ticksPerSecond);
}

double ManualScheduler::monotonicSeconds() const {
  return double(nowTicks()) / ticksPerSecond;
}

ManualScheduler::Ticks ManualScheduler::nowTicks() const {
  std::lock_guard lock(mutex_);
  return monotonic_;
}

// With a timer of 1 s started at 0, advance(3.5) runs it at 1, 2 and 3 s, leaves the next tick at
// 4 s, and ends at 3.5 s.
void ManualScheduler::advance(double seconds) {
  if (!(seconds >= 0) || !std::isfinite(seconds)) {
    throw std::invalid_argument("virtual time only moves forward");
  }
  Ticks target;
  {
    std::lock_guard lock(mutex_);
    // Stopping one tick short of never keeps endlessly delayed work from coming due.
    target = std::min(later(monotonic_, ticksFor(seconds)), never - 1);
  }
  while (runNext(target, nullptr, false)) {
  }
  std::lock_guard lock(mutex_);
  // Work run above may itself have advanced time past target; the clock must not go back.
  if (target > monotonic_) monotonic_ = target;
}

// Time is read again on each pass, so work that keeps posting itself without a delay keeps this
// loop going.
void ManualScheduler::runPending() {
  while (runNext(nowTicks(), nullptr, false)) {
  }
}

void ManualScheduler::setWallTime(Date date) {
  std::lock_guard lock(mutex_);
  // Stores the wall time that belongs to tick 0: with 5 s elapsed, setting noon stores 11:59:55,
  // and now() adds the 5 s back.
  wallAtZero_ = addingSeconds(date, -double(monotonic_) / ticksPerSecond);
}

size_t ManualScheduler::pendingCount() const {
  return countPending(nullptr, false);
}

// A null owner stands for the main thread, so onlyOwner is needed to tell "main thread only" from
// "all owners".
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
  auto entry = std::make_shared<Entry>(std::move(work));
  // A repeating interval shorter than a tick still moves time on.
  if (interval > 0) entry->interval = std::max<int64_t>(ticksFor(interval), 1);
  std::lock_guard lock(mutex_);
  // The sequence number keeps keys unique and puts items with the same due time in posting order.
  items_.emplace(Key{later(monotonic_, ticksFor(delay)), nextSequence_++}, Item{owner, entry});
  return entry;
}

bool ManualScheduler::runNext(Ticks limit, const void* owner, bool onlyOwner) {
  std::shared_ptr<Entry> entry;
  const void* itemOwner = nullptr;
  Ticks due = 0;
  {
    std::lock_guard lock(mutex_);
    for (auto it = items_.begin(); it != items_.end() && it->first.first <= limit;) {
      if (onlyOwner && it->second.owner != owner) {
        ++it;
        continue;
      }
      // Cancelling leaves an item in the map; it is removed here once a run reaches it.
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
    // An item may be overdue, and then the clock stays where it is.
    if (due > monotonic_) monotonic_ = due;
  }
  if (auto work = entry->workIfLive()) {
    OwnerScope scope(itemOwner);
    (*work)();
  }
  // Checked after the run, so a handler that cancels its own timer ends it.
  if (entry->interval > 0 && !entry->isCancelled()) {
    std::lock_guard lock(mutex_);
    // Counted from due rather than from the current time, so ticks do not drift and missed ones
    // are run one by one.
    items_.emplace(Key{later(due, entry->interval), nextSequence_++}, Item{itemOwner, entry});
  }
  return true;
}

void ManualScheduler::dropOwner(const void* owner) {
  // Declared before the lock, so it is destroyed after the mutex is released.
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
