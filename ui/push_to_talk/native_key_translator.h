#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/control/push_to_talk_key.h"

namespace quillory {

// Turns the native key codes of the desktop's key events into the push-to-talk model's events,
// so that a key recorded in a window is the same key the key monitor watches (Right and Left
// Super stay apart). It keeps the keys it saw go down; the platform layer provides it.
class NativeKeyTranslator {
 public:
  virtual ~NativeKeyTranslator() = default;
  // None for a key the model has no code for, and for a modifier that is already down.
  virtual std::optional<PushToTalkEvent> press(unsigned nativeKeyCode) = 0;
  virtual std::optional<PushToTalkEvent> release(unsigned nativeKeyCode) = 0;
};

// A fresh translator, one per recording: keys pressed before it began are not known to be down.
using MakeNativeKeyTranslator = std::function<std::unique_ptr<NativeKeyTranslator>()>;

}  // namespace quillory
