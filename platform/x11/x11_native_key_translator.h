#pragma once

#include <memory>

#include "ui/push_to_talk/native_key_translator.h"

namespace quillory::x11 {

// The key codes of Qt's key events on X11 are X keycodes: translated the way the push-to-talk
// key monitor translates its raw key events, so a recorded key is the one it watches.
std::unique_ptr<NativeKeyTranslator> makeNativeKeyTranslator();

}  // namespace quillory::x11
