#pragma once

#include <string>

namespace quillory::testing {

// Presses and releases keys on the X display as a keyboard would (XTest). Every key it
// pressed is released when it goes, so a failed test leaves none held.
class KeyInjector {
 public:
  // The display of DISPLAY unless one is named.
  explicit KeyInjector(const std::string& display = "");
  ~KeyInjector();
  KeyInjector(const KeyInjector&) = delete;
  KeyInjector& operator=(const KeyInjector&) = delete;

  bool connected() const { return display_ != nullptr; }
  // An X keycode (evdev: Right Super is 134).
  void press(unsigned keycode);
  void release(unsigned keycode);

 private:
  void send(unsigned keycode, bool down);
  void* display_ = nullptr;  // Display*, kept out of this header with Xlib's macros
  unsigned held_[8] = {};
  int heldCount_ = 0;
};

}  // namespace quillory::testing
