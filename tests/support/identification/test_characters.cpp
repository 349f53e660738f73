/*
 * Paints a chat window in layers on an abstract canvas: title bar, scene, one figure, then the
 * chat strip, each over what came before. Sizes are fractions of the canvas, so a look scales with
 * the window. Figures are described in units of their own height, and Figure turns and places
 * those points before they reach the canvas. No clock or random source is read, so equal looks
 * make the same drawing calls on canvases of equal size. A picture comes from running the same
 * painter on an in-memory canvas and then taking its image.
 */
#include "tests/support/identification/test_characters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace quillory::testing {

namespace {

// Where a character stands and how it is turned: local units are the character's height, the
// origin at its feet; `tilt` turns the upper body and head about the hips.
struct Placement {
  double footX = 0;  // pixels
  double footY = 0;
  // Local y grows downwards as pixels do, so the feet are at 0 and the top of the head is near -1.
  double unit = 1;    // pixels per character height
  double tiltDegrees = 0;
};

struct Pose {
  double x;      // offset of the feet from the scene's centre, in scene widths
  double scale;  // of the character's height
  double tilt;   // degrees
  int arms;      // 0 down, 1 one raised, 2 both raised
  int mouth;     // 0 smile, 1 open, 2 flat
};

// On a 480 by 640 canvas the second pose puts the feet at x = 480 * (0.5 - 0.20) = 144 and makes
// the figure 441.6 * 0.8 * 0.92, about 325 pixels, tall.
constexpr std::array<Pose, poseCount> poses = {{
    {0.00, 1.00, 0, 0, 0},
    {-0.20, 0.92, 6, 1, 1},
    {0.18, 1.08, -5, 2, 0},
    {-0.08, 0.85, 0, 1, 2},
    {0.12, 1.15, 8, 0, 1},
    {0.05, 0.95, -8, 2, 2},
}};

// Shapes in a character's local units, turned and placed.
class Figure {
 public:
  Figure(CharacterCanvas& canvas, Placement placement) : canvas_(canvas), at_(placement) {}

  // Points about the hips (local y -0.5) are turned by the tilt when `upper` is set.
  CanvasPoint map(CanvasPoint local, bool upper) const {
    // The point is moved so the hips are the origin, rotated, and moved back. With y downwards a
    // positive tilt leans the head to the right: at 6 degrees (0, -1) becomes about (0.052,
    // -0.997). Legs and feet pass `upper` as false and stay planted.
    if (upper && at_.tiltDegrees != 0) {
      const double angle = at_.tiltDegrees * std::numbers::pi / 180.0;
      const double dx = local.x;
      const double dy = local.y + 0.5;
      local = {dx * std::cos(angle) - dy * std::sin(angle),
               dx * std::sin(angle) + dy * std::cos(angle) - 0.5};
    }
    return {at_.footX + local.x * at_.unit, at_.footY + local.y * at_.unit};
  }
  void polygon(std::vector<CanvasPoint> local, unsigned long rgb, bool upper = true) {
    for (CanvasPoint& p : local) p = map(p, upper);
    canvas_.polygon(local, rgb);
  }
  void ellipse(double cx, double cy, double rx, double ry, unsigned long rgb, bool upper = true,
               double turnDegrees = 0) {
    // Built from 32 points instead of the canvas's own ellipse, which has no rotation and could
    // not follow the tilt. `turnDegrees` turns the shape about its own centre before the body's
    // tilt is applied.
    std::vector<CanvasPoint> points;
    const double turn = turnDegrees * std::numbers::pi / 180.0;
    for (int i = 0; i < 32; ++i) {
      const double a = 2 * std::numbers::pi * i / 32;
      const double x = rx * std::cos(a);
      const double y = ry * std::sin(a);
      points.push_back({cx + x * std::cos(turn) - y * std::sin(turn),
                        cy + x * std::sin(turn) + y * std::cos(turn)});
    }
    polygon(std::move(points), rgb, upper);
  }
  void box(double x0, double y0, double x1, double y1, unsigned long rgb, bool upper = true) {
    polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, rgb, upper);
  }
  // A limb from a joint, `angle` degrees from hanging straight down (positive: outwards to the
  // right).
  void limb(CanvasPoint joint, double length, double thickness, double angle, unsigned long rgb) {
    const double a = angle * std::numbers::pi / 180.0;
    // Angle 0 ends straight below the joint, 90 to its right and 180 straight above it; negative
    // angles go to the left.
    const CanvasPoint end{joint.x + std::sin(a) * length, joint.y + std::cos(a) * length};
    // Half the thickness, at right angles to the limb, gives the four corners around its centre
    // line.
    const double nx = std::cos(a) * thickness / 2;
    const double ny = -std::sin(a) * thickness / 2;
    polygon({{joint.x - nx, joint.y - ny},
             {joint.x + nx, joint.y + ny},
             {end.x + nx, end.y + ny},
             {end.x - nx, end.y - ny}},
            rgb);
    // The radius of 0.6 thicknesses exceeds the limb's half width, so the disc covers the
    // square-cut end and reads as a hand.
    ellipse(end.x, end.y, thickness * 0.6, thickness * 0.6, rgb);
  }

 private:
  // Borrowed, so the canvas must outlive the figure.
  CharacterCanvas& canvas_;
  Placement at_;
};

struct Idle {
  double breathe;  // local units the upper body rises
  bool blink;
  double sway;  // degrees
};

// Breathing and swaying repeat every 4 phases and a blink falls on phases 3, 8, 13 and so on, so
// the combined movement repeats after 20. The phase must not be negative, because the remainder
// indexes the tables.
Idle idleOf(int phase) {
  static constexpr double breathe[4] = {0, 0.004, 0.008, 0.004};
  static constexpr double sway[4] = {0, 2, 0, -2};
  return Idle{breathe[phase % 4], phase % 5 == 3, sway[phase % 4]};
}

// Arm angles (left, right) for a pose: down, one raised, both raised.
std::pair<double, double> armAngles(int arms, double sway) {
  switch (arms) {
    // The raised right arm takes three times the sway and so waves through 150, 156, 150 and 144
    // degrees, while the left one hangs.
    case 1: return {-15 - sway, 150 + 3 * sway};
    case 2: return {-140 + sway, 140 - sway};
    // Both hanging arms get the same sign of sway and swing to the same side together; in the case
    // above the signs differ, so raised arms move as mirror images.
    default: return {-12 + sway, 12 + sway};
  }
}

void drawAurelia(Figure& f, const Pose& pose, const Idle& idle) {
  // Negative because y grows downwards: breathing in lifts the shapes that add it. Later shapes
  // cover earlier ones, so the order of the calls below matters.
  const double up = -idle.breathe;
  constexpr unsigned long hair = 0xFF8FAB, skin = 0xFFE0CC, dress = 0x5E60CE, dark = 0x2D2A32;
  f.ellipse(0, -0.74 + up, 0.19, 0.26, hair, true, idle.sway);   // hair behind
  f.box(-0.19, -0.76 + up, 0.19, -0.5 + up, hair);
  f.box(-0.07, -0.1, -0.02, 0, skin, false);  // legs
  f.box(0.02, -0.1, 0.07, 0, skin, false);
  f.ellipse(-0.045, 0, 0.04, 0.015, dark, false);  // shoes
  f.ellipse(0.045, 0, 0.04, 0.015, dark, false);
  // Just the shoulders follow the breath; the hem stays at -0.1, so the dress stretches and leaves
  // no gap above the legs.
  f.polygon({{-0.1, -0.62 + up}, {0.1, -0.62 + up}, {0.23, -0.1}, {-0.23, -0.1}}, dress);
  const auto [left, right] = armAngles(pose.arms, idle.sway);
  f.limb({-0.1, -0.58 + up}, 0.26, 0.05, left, skin);
  f.limb({0.1, -0.58 + up}, 0.26, 0.05, right, skin);
  f.ellipse(-0.1, -0.58 + up, 0.05, 0.04, dress);  // sleeves
  f.ellipse(0.1, -0.58 + up, 0.05, 0.04, dress);
  f.box(-0.03, -0.66 + up, 0.03, -0.6 + up, skin);  // neck
  f.ellipse(0, -0.78 + up, 0.13, 0.15, skin);
  f.ellipse(0, -0.9 + up, 0.14, 0.06, hair);  // bangs
  const double eyeHeight = idle.blink ? 0.004 : 0.028;
  f.ellipse(-0.05, -0.78 + up, 0.022, eyeHeight, dark);
  f.ellipse(0.05, -0.78 + up, 0.022, eyeHeight, dark);
  f.ellipse(-0.085, -0.73 + up, 0.02, 0.012, 0xFFB3C6);  // cheeks
  f.ellipse(0.085, -0.73 + up, 0.02, 0.012, 0xFFB3C6);
  // Indexed by the pose's mouth value, which must be 0, 1 or 2. The open mouth is also narrower,
  // so it looks round rather than like a wide smile.
  static constexpr double mouthHeight[3] = {0.01, 0.022, 0.004};
  f.ellipse(0, -0.7 + up, pose.mouth == 1 ? 0.02 : 0.035, mouthHeight[pose.mouth], 0xC9184A);
  f.ellipse(0.11, -0.9 + up, 0.035, 0.025, 0xFFD60A);  // hair clip
}

void drawKestrel(Figure& f, const Pose& pose, const Idle& idle) {
  const double up = -idle.breathe;
  constexpr unsigned long steel = 0x8D99AE, dark = 0x2B2D42, visor = 0xFB8500, panel = 0xEDF2F4;
  f.box(-0.12, -0.14, -0.04, 0, dark, false);  // legs
  f.box(0.04, -0.14, 0.12, 0, dark, false);
  f.box(-0.15, -0.03, -0.02, 0, steel, false);  // feet
  f.box(0.02, -0.03, 0.15, 0, steel, false);
  f.box(-0.17, -0.6 + up, 0.17, -0.12, steel);  // body
  f.box(-0.1, -0.5 + up, 0.1, -0.28, panel);
  for (int i = 0; i < 3; ++i) {
    // A blink darkens the middle of the three chest lights, and further down it also removes the
    // highlight on the visor.
    const unsigned long light = (i == 1 && idle.blink) ? 0x2B2D42 : 0x06D6A0;
    f.ellipse(-0.05 + i * 0.05, -0.44 + up, 0.016, 0.016, light);
  }
  f.box(-0.07, -0.36 + up, 0.07, -0.32 + up, 0xE63946);
  const auto [left, right] = armAngles(pose.arms, idle.sway);
  f.limb({-0.2, -0.56 + up}, 0.3, 0.06, left, steel);
  f.limb({0.2, -0.56 + up}, 0.3, 0.06, right, steel);
  f.box(-0.04, -0.66 + up, 0.04, -0.6 + up, dark);  // neck
  f.box(-0.14, -0.92 + up, 0.14, -0.66 + up, steel);  // head
  f.box(-0.11, -0.85 + up, 0.11, -0.76 + up, visor);
  if (!idle.blink) f.box(-0.08, -0.83 + up, -0.02, -0.79 + up, 0xFFE8D6);
  static constexpr double grill[3] = {0.012, 0.03, 0.006};
  f.box(-0.06, -0.72 + up, 0.06, -0.72 + up + grill[pose.mouth], dark);
  f.limb({0.0, -0.92 + up}, 0.09, 0.015, 180 + idle.sway * 3, dark);  // antenna
  // Repeats the angle and length given to the limb above, which doesn't return its end point.
  // Change both together or the ball comes off the antenna.
  const CanvasPoint tip = {std::sin((180 + idle.sway * 3) * std::numbers::pi / 180) * 0.09,
                     -0.92 + up + std::cos((180 + idle.sway * 3) * std::numbers::pi / 180) * 0.09};
  f.ellipse(tip.x, tip.y, 0.025, 0.025, 0xE63946);
}

void drawMirabel(Figure& f, const Pose& pose, const Idle& idle) {
  const double up = -idle.breathe;
  constexpr unsigned long scales = 0x2A9D8F, belly = 0xE9C46A, wing = 0x264653, horn = 0xF1FAEE;
  f.polygon({{-0.12, -0.55 + up}, {-0.42, -0.85 + up}, {-0.36, -0.52 + up}, {-0.46, -0.4 + up}},
            wing);
  f.polygon({{0.12, -0.55 + up}, {0.42, -0.85 + up}, {0.36, -0.52 + up}, {0.46, -0.4 + up}}, wing);
  // At most 0.02 units either way, added to the two outer points alone, so the tail wags while its
  // root stays on the body.
  const double tail = idle.sway * 0.01;
  f.polygon({{0.1, -0.12}, {0.38, -0.06 + tail}, {0.46, -0.2 + tail}, {0.16, -0.24}}, scales,
            false);
  // The body rises by half the breath, between the still feet and the head, which rises by all of
  // it.
  f.ellipse(0, -0.33 + up / 2, 0.22, 0.3, scales);
  f.ellipse(0, -0.3 + up / 2, 0.13, 0.22, belly);
  f.ellipse(-0.1, -0.02, 0.07, 0.04, scales, false);  // feet
  f.ellipse(0.1, -0.02, 0.07, 0.04, scales, false);
  const auto [left, right] = armAngles(pose.arms, idle.sway);
  f.limb({-0.17, -0.48 + up}, 0.16, 0.05, left, scales);
  f.limb({0.17, -0.48 + up}, 0.16, 0.05, right, scales);
  f.polygon({{-0.1, -0.86 + up}, {-0.07, -1.0 + up}, {-0.03, -0.87 + up}}, horn);
  f.polygon({{0.03, -0.87 + up}, {0.07, -1.0 + up}, {0.1, -0.86 + up}}, horn);
  f.ellipse(0.02, -0.76 + up, 0.16, 0.13, scales);
  f.ellipse(0.1, -0.72 + up, 0.09, 0.06, scales);  // snout
  f.ellipse(-0.05, -0.8 + up, 0.04, idle.blink ? 0.006 : 0.04, 0xFFFFFF);
  f.ellipse(0.07, -0.8 + up, 0.04, idle.blink ? 0.006 : 0.04, 0xFFFFFF);
  // The pupils are left out during a blink, as they are 0.022 high and would stick out of eyes
  // flattened to 0.006.
  if (!idle.blink) {
    f.ellipse(-0.04, -0.8 + up, 0.018, 0.022, 0x1D3557);
    f.ellipse(0.08, -0.8 + up, 0.018, 0.022, 0x1D3557);
  }
  static constexpr double mouthHeight[3] = {0.012, 0.03, 0.005};
  f.ellipse(0.1, -0.69 + up, 0.05, mouthHeight[pose.mouth], 0x9D0208);
}

void drawRoom(CharacterCanvas& c, double top, double height) {
  const double w = c.width();
  // Wall and floor shares add up to 1 and cover the whole scene. The feet stand at 0.95 of its
  // height, well inside the floor.
  c.rect(0, top, w, height * 0.72, 0xCDB4DB);  // wall
  c.rect(0, top + height * 0.72, w, height * 0.28, 0xA97C50);  // floor
  for (int i = 1; i < 4; ++i) c.rect(0, top + height * (0.72 + 0.07 * i), w, height * 0.006, 0x8B5E34);
  c.rect(w * 0.62, top + height * 0.1, w * 0.26, height * 0.32, 0xFFFFFF);  // window
  // The glass lies over a larger white rectangle, whose uncovered rim becomes the frame; the two
  // bars then go on top.
  c.rect(w * 0.635, top + height * 0.115, w * 0.23, height * 0.29, 0xBDE0FE);
  c.rect(w * 0.745, top + height * 0.1, w * 0.012, height * 0.32, 0xFFFFFF);
  c.rect(w * 0.62, top + height * 0.25, w * 0.26, height * 0.012, 0xFFFFFF);
  c.rect(w * 0.08, top + height * 0.16, w * 0.16, height * 0.18, 0x6D597A);  // picture
  c.rect(w * 0.095, top + height * 0.175, w * 0.13, height * 0.15, 0xFFC8DD);
}

void drawNight(CharacterCanvas& c, double top, double height) {
  const double w = c.width();
  c.rect(0, top, w, height, 0x1B263B);
  // Both radii come from the width, which keeps the moon round at other window proportions.
  c.ellipse(w * 0.82, top + height * 0.14, w * 0.06, w * 0.06, 0xF1FAEE);  // moon
  // Each row is left edge, width and height as shares of the scene. Neighbours overlap by 0.01, so
  // no sky shows between them, and the last one ends at the right edge.
  static constexpr double buildings[][3] = {{0.0, 0.18, 0.45}, {0.17, 0.16, 0.3}, {0.32, 0.2, 0.5},
                                            {0.5, 0.14, 0.36}, {0.63, 0.2, 0.42}, {0.82, 0.18, 0.28}};
  for (const auto& b : buildings) {
    const double bx = w * b[0];
    const double bw = w * b[1];
    const double bh = height * b[2];
    const double by = top + height * 0.75 - bh;
    c.rect(bx, by, bw, bh, 0x0D1B2A);
    // Rows start above 0.72 and are 0.025 high, so the lowest ends before the street at 0.75. The
    // inner loop gives three columns, at 0.15, 0.40 and 0.65 of the building's width.
    for (double wy = by + height * 0.03; wy < top + height * 0.72; wy += height * 0.06) {
      for (double wx = bx + bw * 0.15; wx < bx + bw * 0.85; wx += bw * 0.25) {
        // Which windows are lit depends on pixel positions alone: steady from frame to frame, but
        // different at another canvas size.
        const bool lit = (int(wx * 7 + wy * 3) % 3) != 0;
        if (lit) c.rect(wx, wy, bw * 0.12, height * 0.025, 0xFFD166);
      }
    }
  }
  c.rect(0, top + height * 0.75, w, height * 0.25, 0x415A77);  // street
  for (double x = w * 0.02; x < w; x += w * 0.16) {
    c.rect(x, top + height * 0.88, w * 0.08, height * 0.012, 0xE0E1DD);
  }
}

// A deterministic stream of chat messages: who wrote it and its word widths (screen widths).
struct Message {
  bool fromUser;
  std::vector<double> words;
};

Message message(int index) {
  // Seeded from the index alone, so a message looks the same whenever it is shown. Unsigned
  // arithmetic wraps around, which the generator relies on.
  uint32_t state = uint32_t(index) * 2654435761u + 12345u;
  const auto next = [&] {
    state = state * 1664525u + 1013904223u;
    // The top 24 bits divided by 2^24 give a value from 0 up to but not including 1; the low bits
    // of such a generator vary least.
    return double(state >> 8) / double(1u << 24);
  };
  Message m;
  m.fromUser = index % 2 == 1;
  // Gives 3 to 11 words, as the scaled value stays below 9. Each word is 0.03 to 0.09 screen
  // widths wide.
  const int count = 3 + int(next() * 9);
  for (int i = 0; i < count; ++i) m.words.push_back(0.03 + next() * 0.06);
  return m;
}

void drawChat(CharacterCanvas& c, double top, int step, int phase) {
  const double w = c.width();
  const double h = c.height();
  c.rect(0, top, w, h - top, 0xF4F1EA);
  c.rect(0, top, w, h * 0.004, 0xD6D3CC);
  const double line = h * 0.026;
  double y = top + h * 0.012;
  for (int i = 0; i < 2; ++i) {
    // Consecutive indices make the chat scroll: step 4 shows messages 4 and 5, step 5 shows 5 and
    // 6.
    const Message m = message(step + i);
    // Words flow into lines of at most 0.6 screen widths.
    std::vector<std::vector<double>> lines(1);
    double used = 0;
    for (double word : m.words) {
      // The check for an empty line keeps a word from leaving a blank line before it.
      if (used + word > 0.6 && !lines.back().empty()) {
        lines.emplace_back();
        used = 0;
      }
      lines.back().push_back(word);
      used += word + 0.012;
    }
    double widest = 0;
    for (const auto& l : lines) {
      double sum = 0;
      for (double word : l) sum += word + 0.012;
      widest = std::max(widest, sum);
    }
    // The widest line sets the bubble's width, with 0.03 for the padding at both sides.
    const double bubbleWidth = w * (widest + 0.03);
    const double bubbleHeight = line * double(lines.size()) + h * 0.012;
    // The user's bubbles are aligned by their right edge at 0.96, the others by their left edge at
    // 0.04.
    const double x = m.fromUser ? w * 0.96 - bubbleWidth : w * 0.04;
    c.rect(x, y, bubbleWidth, bubbleHeight, m.fromUser ? 0xCDE8FF : 0xE4E2DD);
    double ty = y + h * 0.009;
    for (const auto& l : lines) {
      double tx = x + w * 0.015;
      for (double word : l) {
        c.rect(tx, ty, w * word, line * 0.5, 0x3D405B);
        tx += w * (word + 0.012);
      }
      ty += line;
    }
    y += bubbleHeight + h * 0.01;
  }
  // Typing dots, the field and the send button.
  const double fieldTop = h * 0.955;
  for (int d = 0; d < 3; ++d) {
    c.ellipse(w * (0.06 + 0.025 * d), fieldTop - h * 0.014, h * 0.006, h * 0.006,
              d == phase % 3 ? 0x3D405B : 0xB8B8B8);
  }
  c.rect(w * 0.03, fieldTop, w * 0.8, h * 0.035, 0xB8B8B8);
  // Covers all but a thin rim of the grey rectangle before it, which remains as the field's
  // border.
  c.rect(w * 0.033, fieldTop + h * 0.003, w * 0.794, h * 0.029, 0xFFFFFF);
  c.rect(w * 0.05, fieldTop + h * 0.012, w * 0.2, h * 0.012, 0xD9D9D9);
  c.ellipse(w * 0.91, fieldTop + h * 0.0175, h * 0.02, h * 0.02, 0x7B2CBF);
}

void drawTitleBar(CharacterCanvas& c, int character) {
  const double w = c.width();
  const double h = c.height();
  c.rect(0, 0, w, h * 0.07, 0x2B2D42);
  // Stands for the name's length without drawing text. The three names have seven letters each, so
  // the bar is 0.175 widths for all of them and doesn't tell the characters apart.
  const double nameWidth = 0.025 * double(std::string(characterName(character)).size());
  c.rect(w * 0.05, h * 0.025, w * nameWidth, h * 0.02, 0xEDF2F4);
  c.rect(w * (0.07 + nameWidth), h * 0.028, w * 0.12, h * 0.014, 0x8D99AE);
  for (int i = 0; i < 3; ++i) c.ellipse(w * (0.86 + 0.04 * i), h * 0.035, h * 0.007, h * 0.007, 0x8D99AE);
}

}  // namespace

void paintCharacter(CharacterCanvas& c, const CharacterLook& look) {
  const double h = c.height();
  // The title bar takes 0.07 of the height and the scene 0.69, leaving the chat strip everything
  // from 0.76 down.
  const double sceneTop = h * 0.07;
  const double sceneHeight = h * 0.69;
  drawTitleBar(c, look.character);
  if (look.character == 1) {
    drawNight(c, sceneTop, sceneHeight);
  } else {
    drawRoom(c, sceneTop, sceneHeight);
  }
  // Pose numbers past the table wrap around, so 7 paints pose 1; negative ones are not allowed.
  const Pose& pose = poses[size_t(look.pose % poseCount)];
  Placement at;
  at.footX = c.width() * (0.5 + pose.x);
  at.footY = sceneTop + sceneHeight * 0.95;
  // At scale 1 the figure fills 0.8 of the scene's height.
  at.unit = sceneHeight * 0.8 * pose.scale;
  at.tiltDegrees = pose.tilt;
  Figure figure(c, at);
  const Idle idle = idleOf(look.idlePhase);
  switch (look.character) {
    case 0: drawAurelia(figure, pose, idle); break;
    case 1: drawKestrel(figure, pose, idle); break;
    default: drawMirabel(figure, pose, idle); break;
  }
  // New messages arrive every fourth phase (two seconds).
  drawChat(c, sceneTop + sceneHeight, look.chatStep + look.idlePhase / 4, look.idlePhase);
}


const char* characterName(int character) {
  static constexpr const char* names[characterCount] = {"Aurelia", "Kestrel", "Mirabel"};
  // Numbers out of range take the nearest name, so 5 gives "Mirabel".
  return names[std::clamp(character, 0, characterCount - 1)];
}

std::string describe(const CharacterLook& look) {
  // A default look reads "Aurelia pose 0 480x640 chat 0 phase 0".
  return std::string(characterName(look.character)) + " pose " + std::to_string(look.pose) + " " +
         std::to_string(look.width) + "x" + std::to_string(look.height) + " chat " +
         std::to_string(look.chatStep) + " phase " + std::to_string(look.idlePhase);
}


namespace {

// Fills the way the X server does: a pixel belongs to a shape when its centre lies inside.
class BitmapCanvas final : public CharacterCanvas {
 public:
  BitmapCanvas(int width, int height)
      : image_{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4, 0)} {
    // Alpha is made opaque once here, because put() writes just the three colour bytes.
    for (size_t i = 3; i < image_.rgba.size(); i += 4) image_.rgba[i] = 255;
  }

  int width() const override { return image_.width; }
  int height() const override { return image_.height; }

  void rect(double x, double y, double w, double h, unsigned long rgb) override {
    // Both edges are rounded, not the size, so rectangles that share an edge meet without a gap or
    // an overlap.
    fill(int(std::lround(x)), int(std::lround(y)), int(std::lround(x + w)),
         int(std::lround(y + h)), rgb);
  }

  // Even-odd rule over the points rounded to whole pixels, as XFillPolygon draws them.
  void polygon(const std::vector<CanvasPoint>& points, unsigned long rgb) override {
    std::vector<CanvasPoint> at;
    for (const CanvasPoint& p : points) at.push_back({double(std::lround(p.x)), double(std::lround(p.y))});
    // Fewer than three points enclose nothing, and the lines below need a first point.
    if (at.size() < 3) return;
    double top = at[0].y, bottom = at[0].y;
    for (const CanvasPoint& p : at) {
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
    std::vector<double> crossings;
    for (int y = std::max(0, int(top)); y < std::min(height(), int(bottom) + 1); ++y) {
      const double centre = y + 0.5;
      crossings.clear();
      for (size_t i = 0; i < at.size(); ++i) {
        const CanvasPoint& a = at[i];
        const CanvasPoint& b = at[(i + 1) % at.size()];
        // Corners lie on whole rows and centres half way between, so a centre never hits a corner.
        // Horizontal edges fail both tests, which also keeps the division from meeting zero.
        if ((a.y <= centre && centre < b.y) || (b.y <= centre && centre < a.y)) {
          crossings.push_back(a.x + (centre - a.y) * (b.x - a.x) / (b.y - a.y));
        }
      }
      std::sort(crossings.begin(), crossings.end());
      for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
        // A pixel is filled from the first centre at or after the left crossing up to the right
        // one, exclusive: crossings 2.5 and 6.5 fill pixels 2 to 5. Shapes sharing an edge thus
        // don't both paint it.
        fill(int(std::ceil(crossings[i] - 0.5)), y, int(std::ceil(crossings[i + 1] - 0.5)), y + 1,
             rgb);
      }
    }
  }

  // The ellipse inscribed in the rounded box, as XFillArc draws a full arc.
  void ellipse(double cx, double cy, double rx, double ry, unsigned long rgb) override {
    const long x0 = std::lround(cx - rx);
    const long y0 = std::lround(cy - ry);
    // At least one pixel, so tiny ellipses stay visible: centre 10 and radius 0.2 give a box from
    // 10 to 11.
    const double w = double(std::max(1L, std::lround(2 * rx)));
    const double h = double(std::max(1L, std::lround(2 * ry)));
    const double mx = double(x0) + w / 2;
    const double my = double(y0) + h / 2;
    for (int y = std::max(0, int(y0)); y < std::min(height(), int(double(y0) + h) + 1); ++y) {
      for (int x = std::max(0, int(x0)); x < std::min(width(), int(double(x0) + w) + 1); ++x) {
        const double dx = (x + 0.5 - mx) / (w / 2);
        const double dy = (y + 0.5 - my) / (h / 2);
        // Distances are in radii, so 1 is the rim. The loops may run one pixel past the box, and
        // this test drops those.
        if (dx * dx + dy * dy <= 1) put(x, y, rgb);
      }
    }
  }

  // Moves the pixels out, so call it last; painting afterwards would write to an emptied buffer.
  BitmapImage take() { return std::move(image_); }

 private:
  void fill(int x0, int y0, int x1, int y1, unsigned long rgb) {
    // Ends are exclusive and clipped to the image, since put() does no bounds check of its own.
    for (int y = std::max(0, y0); y < std::min(height(), y1); ++y) {
      for (int x = std::max(0, x0); x < std::min(width(), x1); ++x) put(x, y, rgb);
    }
  }
  void put(int x, int y, unsigned long rgb) {
    uint8_t* pixel = &image_.rgba[(size_t(y) * size_t(image_.width) + size_t(x)) * 4];
    pixel[0] = uint8_t(rgb >> 16);
    pixel[1] = uint8_t(rgb >> 8);
    pixel[2] = uint8_t(rgb);
  }

  BitmapImage image_;
};

}  // namespace

BitmapImage characterPicture(const CharacterLook& look) {
  BitmapCanvas canvas(look.width, look.height);
  paintCharacter(canvas, look);
  return canvas.take();
}

}  // namespace quillory::testing
