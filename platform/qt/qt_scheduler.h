#pragma once

#include <memory>

#include "runtime/scheduler.h"

class QObject;

namespace quillory {

// The main thread's scheduler over the Qt event loop. Made on the GUI thread once the
// application object exists; work runs there. post() and after() may be called from any
// thread. Work still pending when the scheduler goes away never runs.
class QtScheduler final : public Scheduler {
 public:
  QtScheduler();
  ~QtScheduler() override;
  QtScheduler(const QtScheduler&) = delete;
  QtScheduler& operator=(const QtScheduler&) = delete;

  void post(std::function<void()> work) override;
  CancelHandle after(double seconds, std::function<void()> work) override;

 private:
  std::unique_ptr<QObject> context_;
};

}  // namespace quillory
