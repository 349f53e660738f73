/*
 * Reads wall time for dates and a steady clock for intervals, which wall-clock changes don't
 * disturb.
 */
#include "runtime/clock.h"

#include <chrono>

namespace quillory {

Date SystemClock::now() const {
  return std::chrono::system_clock::now();
}

double SystemClock::monotonicSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace quillory
