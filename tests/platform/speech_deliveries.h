#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "capture/speech/speech_recognizer.h"

// What a recognition task delivered, collected from the backend's thread.
namespace quillory::testing {

struct Delivery {
  std::optional<SpeechRecognitionResult> result;
  std::optional<SpeechRecognitionError> error;
  std::thread::id thread;
};

class Deliveries {
 public:
  SpeechResultHandler handler() {
    return [this](std::optional<SpeechRecognitionResult> result,
                  std::optional<SpeechRecognitionError> error) {
      // Notified under the lock: a waiter that wakes may end the test and destroy this.
      std::lock_guard lock(mutex_);
      all_.push_back(Delivery{std::move(result), std::move(error), std::this_thread::get_id()});
      changed_.notify_all();
    };
  }

  // Waits (bounded) for a final result or an error; false on timeout.
  bool waitForEnd(std::chrono::seconds timeout = std::chrono::seconds(60)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
      for (const auto& d : all_) {
        if (d.error || (d.result && d.result->isFinal)) return true;
      }
      return false;
    });
  }

  std::vector<Delivery> all() const {
    std::lock_guard lock(mutex_);
    return all_;
  }

  std::vector<std::string> partials() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const auto& d : all_) {
      if (d.result && !d.result->isFinal) texts.push_back(d.result->bestText);
    }
    return texts;
  }

  std::optional<std::string> finalText() const {
    std::lock_guard lock(mutex_);
    for (const auto& d : all_) {
      if (d.result && d.result->isFinal) return d.result->bestText;
    }
    return std::nullopt;
  }

  std::optional<SpeechRecognitionError> error() const {
    std::lock_guard lock(mutex_);
    for (const auto& d : all_) {
      if (d.error) return d.error;
    }
    return std::nullopt;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Delivery> all_;
};

}  // namespace quillory::testing
