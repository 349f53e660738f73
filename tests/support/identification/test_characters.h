#pragma once

#include <string>
#include <vector>

#include "capture/audio/bitmap_image.h"

namespace quillory::testing {

// Generated tavro characters: what a tavro app's window shows. Every look shares the app's
// chrome (a title bar and a chat strip of message bubbles whose text changes); the scene between
// them shows one of three characters, two of them in the same room, in one of several poses.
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

struct CanvasPoint {
  double x, y;
};

// What a look is painted on: filled shapes in pixel coordinates, colours as 0xRRGGBB.
class CharacterCanvas {
 public:
  virtual ~CharacterCanvas() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual void rect(double x, double y, double w, double h, unsigned long rgb) = 0;
  virtual void polygon(const std::vector<CanvasPoint>& points, unsigned long rgb) = 0;
  virtual void ellipse(double cx, double cy, double rx, double ry, unsigned long rgb) = 0;
};

// Paints the look over the whole canvas (the look's own size is not used).
void paintCharacter(CharacterCanvas& canvas, const CharacterLook& look);

// The look as a picture of its size, filled as the X server fills the same shapes.
BitmapImage characterPicture(const CharacterLook& look);

}  // namespace quillory::testing
