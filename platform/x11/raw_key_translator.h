#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "core/control/push_to_talk_key.h"

namespace quillory::x11 {

// The virtual key code of an X keycode (the evdev set every current X server uses): the 81
// named keys and the eight modifiers that exist on a PC keyboard (Super is Command, Alt is
// Option; Fn has no X key). None for any other key.
std::optional<uint16_t> virtualKeyCode(unsigned xKeycode);

// Turns raw key presses and releases, which carry neither modifier state nor a repeat flag,
// into the key events of the push-to-talk model: a modifier's press or release becomes a
// flags change in which every held modifier sets its device and its symbolic bit, and a press
// of a key already down is a repeat (a repeated modifier changes no flags and gives nothing).
class RawKeyTranslator {
 public:
  // The keys down when listening began (they were pressed before we could see it).
  void setHeld(const std::vector<unsigned>& xKeycodes);
  std::optional<PushToTalkEvent> press(unsigned xKeycode);
  std::optional<PushToTalkEvent> release(unsigned xKeycode);

 private:
  uint64_t flags() const;
  std::set<unsigned> down_;
};

}  // namespace quillory::x11
