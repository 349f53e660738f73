#pragma once

#include <X11/Xlib.h>

#include "tests/support/identification/test_characters.h"

namespace quillory::testing {

// A top-level window that shows looks; the X server paints it (its background is the look), so
// it shows correctly whatever covers it and whoever asks.
class CharacterWindow {
 public:
  CharacterWindow(Display* display, int x, int y, int width, int height);
  ~CharacterWindow();
  CharacterWindow(const CharacterWindow&) = delete;
  CharacterWindow& operator=(const CharacterWindow&) = delete;

  ::Window id() const { return window_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Paints the look (its size is the window's) and waits until the server has it.
  void show(CharacterLook look);
  void moveTo(int x, int y);

 private:
  Display* display_;
  ::Window window_;
  int width_;
  int height_;
};

}  // namespace quillory::testing
