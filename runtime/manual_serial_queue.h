#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/manual_scheduler.h"
#include "runtime/serial_queue.h"

namespace quillory {

// A serial queue for tests. Its work runs when the test pumps it (runPending, or a sync call)
// or when the scheduler runs what is due; its repeating timers run on the scheduler's virtual
// time, so a test drives a watchdog by advancing time. Everything runs on the pumping thread,
// which counts as the queue's thread while the work runs. The scheduler must outlive it.
class ManualSerialQueue final : public SerialQueue {
 public:
  ManualSerialQueue(std::string label, ManualScheduler& scheduler);
  // Pending work and timers are dropped.
  ~ManualSerialQueue() override;
  ManualSerialQueue(const ManualSerialQueue&) = delete;
  ManualSerialQueue& operator=(const ManualSerialQueue&) = delete;

  const std::string& label() const override { return label_; }
  void async(std::function<void()> work) override;
  // Runs the work posted before it, then `work` inline, as a real queue would.
  void sync(const std::function<void()>& work) override;
  // interval must be positive (std::invalid_argument otherwise).
  CancelHandle repeating(double interval, std::function<void()> work) override;
  bool isCurrent() const override;

  // Runs this queue's work that is due now (also what that work posts to it); timers only
  // run when time reaches them.
  void runPending();
  size_t pendingCount() const;

 private:
  std::string label_;
  ManualScheduler& scheduler_;
  std::vector<std::weak_ptr<Cancellable>> timers_;
};

}  // namespace quillory
