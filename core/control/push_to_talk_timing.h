#pragma once

#include <cstdint>

namespace quillory {

namespace PushToTalkTiming {

// Right Command: the push-to-talk key when none is saved.
inline constexpr uint16_t defaultKeyCode = 54;
// Seconds: the user's preroll, and the wait before the user's task is reopened after an idle
// end while the key is held.
inline constexpr double mePreroll = 0.5;
// Seconds the user's audio keeps flowing after the key is released, before its end.
inline constexpr double releaseTail = 0.7;

}  // namespace PushToTalkTiming

}  // namespace quillory
