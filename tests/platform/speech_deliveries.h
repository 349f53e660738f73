#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// What a recognition task delivered, collected from the decoding thread.
namespace quillory::testing {

struct Delivery {
  std::optional<std::string> text;
  bool isFinal = false;
  std::optional<std::string> errorDomain;
  int64_t errorCode = 0;
  std::string errorDescription;
};

class Deliveries {
 public:
  void add(Delivery delivery) {
    {
      std::lock_guard lock(mutex_);
      all_.push_back(std::move(delivery));
    }
    changed_.notify_all();
  }

  // Waits (bounded) for a final result or an error; false on timeout.
  bool waitForEnd(std::chrono::seconds timeout = std::chrono::seconds(60)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return endedLocked(); });
  }

  std::vector<Delivery> all() const {
    std::lock_guard lock(mutex_);
    return all_;
  }

  std::vector<std::string> partials() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const auto& d : all_) {
      if (d.text && !d.isFinal) texts.push_back(*d.text);
    }
    return texts;
  }

  std::optional<std::string> finalText() const {
    std::lock_guard lock(mutex_);
    for (const auto& d : all_) {
      if (d.text && d.isFinal) return d.text;
    }
    return std::nullopt;
  }

  std::optional<Delivery> error() const {
    std::lock_guard lock(mutex_);
    for (const auto& d : all_) {
      if (d.errorDomain) return d;
    }
    return std::nullopt;
  }

 private:
  bool endedLocked() const {
    for (const auto& d : all_) {
      if (d.isFinal || d.errorDomain) return true;
    }
    return false;
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Delivery> all_;
};

}  // namespace quillory::testing
