/*
 * Reduces a message to a key that ignores the values of its numbers, then compares the given time
 * with the last one let through under that key.
 */
#include "core/diagnostics/log_rate_limiter.h"

#include "core/support/text.h"

namespace quillory {

std::string LogRateLimiter::key(std::string_view message) {
  std::u32string folded;
  bool afterDigit = false;
  for (char32_t c : Text::codePoints(message)) {
    const bool digit = Text::isDecimalDigit(c);
    if (!digit) {
      // Only the first digit of a run adds a mark, so "took 15 ms" and "took 230 ms" share the key
      // "took # ms".
      folded.push_back(c);
    } else if (!afterDigit) {
      folded.push_back(U'#');
    }
    afterDigit = digit;
  }
  return Text::utf8(folded);
}

bool LogRateLimiter::shouldLog(std::string_view message, double monotonicSeconds) {
  std::string k = key(message);
  const auto found = last_.find(k);
  // A dropped message does not extend the quiet time.
  if (found != last_.end() && monotonicSeconds - found->second < interval_) return false;
  last_[std::move(k)] = monotonicSeconds;
  return true;
}

}  // namespace quillory
