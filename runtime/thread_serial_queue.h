#pragma once

#include <memory>
#include <string>
#include <thread>

#include "runtime/serial_queue.h"

namespace quillory {

// A serial queue with a worker thread of its own, named after the label (cut to the 15
// characters Linux keeps). Destroying it runs the work already posted, stops its timers and
// joins the thread.
class ThreadSerialQueue final : public SerialQueue {
 public:
  explicit ThreadSerialQueue(std::string label);
  ~ThreadSerialQueue() override;
  ThreadSerialQueue(const ThreadSerialQueue&) = delete;
  ThreadSerialQueue& operator=(const ThreadSerialQueue&) = delete;

  const std::string& label() const override;
  void async(std::function<void()> work) override;
  // An exception thrown by the work is rethrown to the caller.
  void sync(const std::function<void()>& work) override;
  // interval must be positive (std::invalid_argument otherwise).
  CancelHandle repeating(double interval, std::function<void()> work) override;
  bool isCurrent() const override;

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace quillory
