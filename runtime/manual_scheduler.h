#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "core/support/date.h"
#include "runtime/clock.h"
#include "runtime/scheduler.h"

namespace quillory {

class ManualSerialQueue;

// The main thread's run loop and clock for tests: time stands still until the test moves it,
// so a 30-second scenario runs instantly and exactly. Work posted from other threads is
// queued safely; it runs on the thread that calls advance() or runPending().
class ManualScheduler final : public Scheduler, public Clock {
 public:
  // Wall time starts at `start`, monotonic time at 0.
  explicit ManualScheduler(Date start = dateFromSeconds(1'750'000'000));
  ManualScheduler(const ManualScheduler&) = delete;
  ManualScheduler& operator=(const ManualScheduler&) = delete;

  void post(std::function<void()> work) override;
  CancelHandle after(double seconds, std::function<void()> work) override;

  Date now() const override;
  double monotonicSeconds() const override;

  // Moves time forward by `seconds` (not negative: std::invalid_argument), running everything
  // that falls due on the way, each at its own due time, earliest first; work due at the same
  // time runs in the order it was posted. Work posted meanwhile runs too when it falls due.
  // Manual serial queues on this scheduler run their work and timers here as well.
  void advance(double seconds);
  // Runs everything due now, including what that work posts, without moving time.
  void runPending();
  // Moves only the wall clock, as when the user sets the clock; timers are not affected.
  void setWallTime(Date date);
  // Work (and timers) still waiting to run, cancelled ones not counted.
  size_t pendingCount() const;

 private:
  friend class ManualSerialQueue;
  struct Entry;
  // Virtual time counts whole nanoseconds, so decimal steps add up without drift.
  using Ticks = int64_t;
  using Key = std::pair<Ticks, uint64_t>;
  struct Item {
    const void* owner = nullptr;  // the ManualSerialQueue it belongs to, or none (main thread)
    std::shared_ptr<Entry> entry;
  };

  CancelHandle enqueue(const void* owner, double delay, double interval,
                       std::function<void()> work);
  // Runs the earliest live item due at or before `limit` (of `owner` only, when given).
  bool runNext(Ticks limit, const void* owner, bool onlyOwner);
  Ticks nowTicks() const;
  void dropOwner(const void* owner);
  size_t countPending(const void* owner, bool onlyOwner) const;
  // The manual queue whose work runs on this thread right now, if any.
  static const void* runningOwner();
  static const void* swapRunningOwner(const void* owner);

  mutable std::mutex mutex_;
  std::map<Key, Item> items_;
  uint64_t nextSequence_ = 0;
  Ticks monotonic_ = 0;
  Date wallAtZero_;
};

}  // namespace quillory
