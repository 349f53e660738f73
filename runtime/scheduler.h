#pragma once

#include <functional>
#include <memory>

namespace quillory {

// A handle to posted or delayed work; cancel() is idempotent and safe from any thread, and
// work that has not started by then never runs.
class Cancellable {
 public:
  virtual ~Cancellable() = default;
  virtual void cancel() = 0;
};
using CancelHandle = std::shared_ptr<Cancellable>;

// The main thread's run loop: posted work and timers (sleeping tasks) run there, in order.
class Scheduler {
 public:
  virtual ~Scheduler() = default;
  // Runs work on the main thread soon; callable from any thread; never runs it inline.
  virtual void post(std::function<void()> work) = 0;
  // Runs work on the main thread after `seconds` (0 or less: as soon as possible).
  virtual CancelHandle after(double seconds, std::function<void()> work) = 0;
};

}  // namespace quillory
