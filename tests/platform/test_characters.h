#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace quillory::testing {

// Generated tavro characters for feature-print calibration: what a tavro app's window shows.
// Every look shares the app's chrome (a title bar and a chat strip of message bubbles whose
// text changes); the scene between them shows one of three characters, two of them in the same
// room, in one of several poses. Drawn with core X requests only, so it runs on a bare Xvfb.
struct CharacterLook {
  int character = 0;  // 0 Aurelia (room), 1 Kestrel (night street), 2 Mirabel (room)
  int pose = 0;       // 0 ... poseCount - 1
  int width = 480;    // the window's size
  int height = 640;
  int chatStep = 0;   // which messages the chat strip shows
  int idlePhase = 0;  // breathing, blinking, swaying and typing, one phase per half second

  bool operator==(const CharacterLook&) const = default;
};

inline constexpr int characterCount = 3;
inline constexpr int poseCount = 6;
const char* characterName(int character);
std::string describe(const CharacterLook& look);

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
