#pragma once

#include "core/support/date.h"

namespace quillory {

// Wall time and monotonic time. Anything that measures or waits takes a Clock, so tests run
// on virtual time.
class Clock {
 public:
  virtual ~Clock() = default;
  // Wall time: stamps lines and files; may jump when the user sets the clock.
  virtual Date now() const = 0;
  // Seconds on a clock that never goes back; only differences mean anything.
  virtual double monotonicSeconds() const = 0;
};

class SystemClock final : public Clock {
 public:
  Date now() const override;
  double monotonicSeconds() const override;
};

}  // namespace quillory
