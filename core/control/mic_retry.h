#pragma once

#include <array>
#include <optional>

namespace quillory {

// The waits between attempts to reopen the user's recognizer after it failed or went idle.
namespace MicRetry {

inline constexpr std::array<double, 3> delays = {2.0, 5.0, 10.0};  // seconds

// attempt counts from 1; none once there is no further retry (and for attempts below 1).
std::optional<double> delay(int attempt);

}  // namespace MicRetry

}  // namespace quillory
