#pragma once

#include <optional>

namespace quillory {

// When an open recognition task is replaced before the recognizer's limit of about a minute
// per task: at a pause once the task is old enough, at the latest at a hard ceiling.
namespace TaskRotation {

inline constexpr double quietAge = 38.0;    // seconds of task age from which a pause rotates
inline constexpr double quietGap = 1.5;     // seconds after the last partial that make a pause
inline constexpr double ceilingAge = 57.5;  // seconds of task age that rotate in any case
// Already-heard audio fed again to the task that replaces a rotated one (12800 frames).
inline constexpr double rotationPreroll = 0.8;
inline constexpr int rotationPrerollFrames = 12800;

enum class Kind { quiet, hardCeiling };

// hasPartial: the task has delivered a non-empty partial; taskAge: seconds since it opened;
// quietFor: seconds since its last non-empty partial (since it opened when it had none).
std::optional<Kind> decide(bool hasPartial, double taskAge, double quietFor);

}  // namespace TaskRotation

}  // namespace quillory
