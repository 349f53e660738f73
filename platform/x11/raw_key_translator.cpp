#include "platform/x11/raw_key_translator.h"

#include <array>
#include <utility>

namespace quillory::x11 {

namespace {

// X keycode (evdev: the Linux input code + 8) and virtual key code, by position on the
// keyboard, so that a stored key means the same physical key whatever the layout.
constexpr std::array<std::pair<uint8_t, uint16_t>, 89> keyTable = {{
    // Letters.
    {38, 0},
    {56, 11},
    {54, 8},
    {40, 2},
    {26, 14},
    {41, 3},
    {42, 5},
    {43, 4},
    {31, 34},
    {44, 38},
    {45, 40},
    {46, 37},
    {58, 46},
    {57, 45},
    {32, 31},
    {33, 35},
    {24, 12},
    {27, 15},
    {39, 1},
    {28, 17},
    {30, 32},
    {55, 9},
    {25, 13},
    {53, 7},
    {29, 16},
    {52, 6},
    // Digits 1 to 0.
    {10, 18},
    {11, 19},
    {12, 20},
    {13, 21},
    {14, 23},
    {15, 22},
    {16, 26},
    {17, 28},
    {18, 25},
    {19, 29},
    // = - ] [ ' ; \ , / . `
    {21, 24},
    {20, 27},
    {35, 30},
    {34, 33},
    {48, 39},
    {47, 41},
    {51, 42},
    {59, 43},
    {61, 44},
    {60, 47},
    {49, 50},
    // Return, Tab, Space, Delete (BackSpace), Escape.
    {36, 36},
    {23, 48},
    {65, 49},
    {22, 51},
    {9, 53},
    // F1 to F12.
    {67, 122},
    {68, 120},
    {69, 99},
    {70, 118},
    {71, 96},
    {72, 97},
    {73, 98},
    {74, 100},
    {75, 101},
    {76, 109},
    {95, 103},
    {96, 111},
    // F13 to F20.
    {191, 105},
    {192, 107},
    {193, 113},
    {194, 106},
    {195, 64},
    {196, 79},
    {197, 80},
    {198, 90},
    // Left, Right, Down, Up.
    {113, 123},
    {114, 124},
    {116, 125},
    {111, 126},
    // Home, End, Page Up, Page Down, Forward Delete (Delete).
    {110, 115},
    {115, 119},
    {112, 116},
    {117, 121},
    {119, 117},
    // Modifiers: Super R/L = Command, Alt R/L = Option, Control R/L, Shift R/L.
    {134, 54},
    {133, 55},
    {108, 61},
    {64, 58},
    {105, 62},
    {37, 59},
    {62, 60},
    {50, 56},
}};

}  // namespace

std::optional<uint16_t> virtualKeyCode(unsigned xKeycode) {
  for (const auto& [x, code] : keyTable) {
    if (x == xKeycode) return code;
  }
  return std::nullopt;
}

void RawKeyTranslator::setHeld(const std::vector<unsigned>& xKeycodes) {
  down_ = std::set<unsigned>(xKeycodes.begin(), xKeycodes.end());
}

uint64_t RawKeyTranslator::flags() const {
  uint64_t flags = 0;
  for (unsigned key : down_) {
    const auto code = virtualKeyCode(key);
    if (!code) continue;
    if (const auto row = PushToTalkKey::modifier(*code)) {
      flags |= row->deviceFlag | row->symbolicFlag;
    }
  }
  return flags;
}

std::optional<PushToTalkEvent> RawKeyTranslator::press(unsigned xKeycode) {
  const bool repeat = !down_.insert(xKeycode).second;
  const auto code = virtualKeyCode(xKeycode);
  if (!code) return std::nullopt;
  if (PushToTalkKey::modifier(*code)) {
    if (repeat) return std::nullopt;
    return PushToTalkEvents::FlagsChanged{*code, flags()};
  }
  return PushToTalkEvents::KeyDown{*code, repeat};
}

std::optional<PushToTalkEvent> RawKeyTranslator::release(unsigned xKeycode) {
  down_.erase(xKeycode);
  const auto code = virtualKeyCode(xKeycode);
  if (!code) return std::nullopt;
  if (PushToTalkKey::modifier(*code)) return PushToTalkEvents::FlagsChanged{*code, flags()};
  return PushToTalkEvents::KeyUp{*code};
}

}  // namespace quillory::x11
