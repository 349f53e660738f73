#pragma once

#include <optional>
#include <string>

#include "core/support/date.h"

namespace quillory {

// The time side of one speaker's open stretch; the caption session sets and clears it.
struct HypothesisClock {
  std::string hypothesis;              // as last stored by the caption session
  std::optional<Date> lastChange;      // when `hypothesis` last changed
  std::optional<Date> segmentStarted;  // when the open stretch began
  std::optional<int> task;             // recognition task of the latest partial
  bool holdingLoneA = false;           // the tavro's lone "a" is being held back

  bool operator==(const HypothesisClock&) const = default;
};

}  // namespace quillory
