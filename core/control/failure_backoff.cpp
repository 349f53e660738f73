/*
 * Each attempt picks a delay by its clamped count; attempt 5 gives index 3 again, so shouldLog is
 * false.
 */
#include "core/control/failure_backoff.h"

#include <algorithm>

namespace quillory {

FailureBackoff::Step FailureBackoff::next() {
  attempts += 1;
  const int index = std::clamp(attempts, 1, static_cast<int>(delays.size())) - 1;
  const bool shouldLog = loggedIndex != index;
  loggedIndex = index;
  return Step{shouldLog, delays[static_cast<size_t>(index)]};
}

void FailureBackoff::reset() {
  *this = FailureBackoff{};
}

}  // namespace quillory
