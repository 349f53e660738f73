#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace quillory {

// Keeps repeats out of the diagnostic log: a message is let through only when no message of the
// same shape (every run of digits folded into "#") was let through during the last interval.
// Times are monotonic seconds, so setting the wall clock back never silences the log.
class LogRateLimiter {
 public:
  explicit LogRateLimiter(double interval) : interval_(interval) {}

  static std::string key(std::string_view message);

  // True when the message is to be written; records the time only then.
  bool shouldLog(std::string_view message, double monotonicSeconds);

  double interval() const { return interval_; }

 private:
  double interval_;
  // Only grows; folding digits keeps it small.
  std::unordered_map<std::string, double> last_;
};

}  // namespace quillory
