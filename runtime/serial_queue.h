#pragma once

#include <functional>
#include <memory>
#include <string>

#include "runtime/scheduler.h"

namespace quillory {

// A serial queue: work runs one item at a time, first in, first out, on the queue's own
// thread. Components keep all their state on their queue.
class SerialQueue {
 public:
  virtual ~SerialQueue() = default;

  virtual const std::string& label() const = 0;

  // Posts work; callable from any thread, also from the queue itself.
  virtual void async(std::function<void()> work) = 0;

  // Runs work on the queue and returns once it has run. Calling it from the queue's own
  // thread would deadlock: that is refused with std::logic_error.
  virtual void sync(const std::function<void()>& work) = 0;

  // Runs work on the queue every `interval` seconds (the first time one interval from now)
  // until the handle is cancelled.
  virtual CancelHandle repeating(double interval, std::function<void()> work) = 0;

  // True while the caller runs on this queue.
  virtual bool isCurrent() const = 0;

  // Posts work for a target held weakly: once the target is gone the work does nothing.
  template <typename T, typename F>
  void asyncWeak(const std::shared_ptr<T>& target, F work) {
    async([weak = std::weak_ptr<T>(target), work = std::move(work)]() mutable {
      if (auto strong = weak.lock()) work(*strong);
    });
  }
};

}  // namespace quillory
