/*
 * Looks up a one-based attempt in the delay table: attempt 3 gives 10 s, attempt 4 none.
 */
#include "core/control/mic_retry.h"

namespace quillory::MicRetry {

std::optional<double> delay(int attempt) {
  if (attempt < 1 || attempt > static_cast<int>(delays.size())) return std::nullopt;
  return delays[static_cast<size_t>(attempt - 1)];
}

}  // namespace quillory::MicRetry
