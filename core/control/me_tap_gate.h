#pragma once

#include <optional>
#include <string_view>

namespace quillory {

// Whether a push-to-talk press was too short or too quiet to have been speech, so whatever
// the user's recognizer made of it is dropped.
namespace MeTapGate {

inline constexpr double minimumHold = 0.35;   // seconds; a shorter press is a short tap
inline constexpr float silenceLevel = 0.01f;  // a press whose peak stayed below it was silent

// Bit 0: short tap; bit 1: silent.
enum class Decision : int { keep = 0, shortTap = 1, silent = 2, shortTapAndSilent = 3 };

// held: seconds the key was held; peak: the highest microphone level meanwhile. A value that
// is not a number passes its test (long enough, loud enough).
Decision decide(double held, float peak);

// The log line for a drop; none for `keep`.
std::optional<std::string_view> message(Decision decision);

}  // namespace MeTapGate

}  // namespace quillory
