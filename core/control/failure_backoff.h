#pragma once

#include <array>
#include <optional>

namespace quillory {

// The growing pause after each clash in the shared arrangement.
struct FailureBackoff {
  static constexpr std::array<double, 4> delays = {0.25, 0.5, 1.0, 2.0};  // seconds

  struct Step {
    bool shouldLog = false;  // the first time this delay is reached
    double delay = 0;        // seconds
    bool operator==(const Step&) const = default;
  };

  int attempts = 0;
  std::optional<int> loggedIndex;  // the delay index last reported as worth logging

  // 0.25, 0.5, 1.0, then 2.0 s for every later attempt; only the first four are worth a line.
  Step next();
  void reset();

  bool operator==(const FailureBackoff&) const = default;
};

}  // namespace quillory
