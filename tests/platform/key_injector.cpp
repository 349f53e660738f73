/*
 * Sends key events to an X display through XTest and lists the keycodes still down. press and
 * release pass through send before updating that list, and the destructor releases what is left on
 * it before closing the display. Without a display nothing is sent.
 */
#include "tests/platform/key_injector.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>

namespace quillory::testing {

namespace {

Display* asDisplay(void* display) { return static_cast<Display*>(display); }

}  // namespace

KeyInjector::KeyInjector(const std::string& display)
    : display_(XOpenDisplay(display.empty() ? nullptr : display.c_str())) {}

KeyInjector::~KeyInjector() {
  if (!display_) return;
  while (heldCount_ > 0) release(held_[heldCount_ - 1]);
  XCloseDisplay(asDisplay(display_));
}

void KeyInjector::press(unsigned keycode) {
  send(keycode, true);
  if (std::find(held_, held_ + heldCount_, keycode) == held_ + heldCount_ && heldCount_ < 8) {
    held_[heldCount_++] = keycode;
  }
}

void KeyInjector::release(unsigned keycode) {
  send(keycode, false);
  auto* end = std::remove(held_, held_ + heldCount_, keycode);
  heldCount_ = static_cast<int>(end - held_);
}

void KeyInjector::send(unsigned keycode, bool down) {
  if (!display_) return;
  XTestFakeKeyEvent(asDisplay(display_), keycode, down ? True : False, 0);
  // Xlib buffers requests; this returns only once the server has processed the event.
  XSync(asDisplay(display_), False);
}

}  // namespace quillory::testing
