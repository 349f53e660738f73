#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "runtime/scheduler.h"

namespace quillory {

// Work behind a cancel handle. Cancelling lets go of the work's captures at once (outside the
// lock, so whatever they hold may still post while it goes away).
class CancellableWork : public Cancellable {
 public:
  explicit CancellableWork(std::function<void()> work)
      : work_(std::make_shared<std::function<void()>>(std::move(work))) {}

  void cancel() override {
    std::shared_ptr<std::function<void()>> released;
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    released = std::move(work_);
  }

  // The work to run now, or nullptr once cancelled.
  std::shared_ptr<std::function<void()>> workIfLive() {
    std::lock_guard lock(mutex_);
    return cancelled_ ? nullptr : work_;
  }

  // Takes the work out to run it once: nullptr once cancelled or taken. Its captures go when
  // the caller lets go of it.
  std::shared_ptr<std::function<void()>> takeWork() {
    std::lock_guard lock(mutex_);
    return cancelled_ ? nullptr : std::move(work_);
  }

  bool isCancelled() {
    std::lock_guard lock(mutex_);
    return cancelled_;
  }

 private:
  std::mutex mutex_;
  bool cancelled_ = false;
  std::shared_ptr<std::function<void()>> work_;
};

}  // namespace quillory
