/*
 * Turns key events into a push-to-talk binding and into press and release edges, and converts that
 * binding to and from text. Ordinary keys are followed through KeyDown and KeyUp, modifiers
 * through FlagsChanged, so the modifier table decides which path a code belongs to. Both capture
 * and fromStorageText check that table before building a key, which keeps kind and code in
 * agreement. The edge function holds no state: the caller passes back the isHeld of the previous
 * step.
 */
#include "core/control/push_to_talk_key.h"

#include <array>
#include <charconv>
#include <limits>
#include <unordered_map>

namespace quillory {
namespace {

using Modifier = PushToTalkKey::Modifier;

// Searched in this order. The labels name the keys as PC keyboards on this desktop do (Super,
// Alt, Ctrl); the key codes and stored texts keep the other platform's numbering.
constexpr std::array<Modifier, 9> modifierTable = {{
    {54, PushToTalkFlags::deviceRightCommand, PushToTalkFlags::command, "Right Super"},
    {55, PushToTalkFlags::deviceLeftCommand, PushToTalkFlags::command, "Left Super"},
    {61, PushToTalkFlags::deviceRightOption, PushToTalkFlags::option, "Right Alt"},
    {58, PushToTalkFlags::deviceLeftOption, PushToTalkFlags::option, "Left Alt"},
    {62, PushToTalkFlags::deviceRightControl, PushToTalkFlags::control, "Right Ctrl"},
    {59, PushToTalkFlags::deviceLeftControl, PushToTalkFlags::control, "Left Ctrl"},
    {60, PushToTalkFlags::deviceRightShift, PushToTalkFlags::shift, "Right Shift"},
    {56, PushToTalkFlags::deviceLeftShift, PushToTalkFlags::shift, "Left Shift"},
    {63, PushToTalkFlags::function, PushToTalkFlags::function, "Fn"},
}};

// Built once, on the first call. Modifier codes are absent, so keyName(54) gives "Key 54";
// displayLabel therefore asks the modifier table first.
const std::unordered_map<uint16_t, std::string_view>& keyNames() {
  // clang-format off
  static const std::unordered_map<uint16_t, std::string_view> names{
      {0, "A"}, {11, "B"}, {8, "C"}, {2, "D"}, {14, "E"}, {3, "F"},
      {5, "G"}, {4, "H"}, {34, "I"}, {38, "J"}, {40, "K"}, {37, "L"},
      {46, "M"}, {45, "N"}, {31, "O"}, {35, "P"}, {12, "Q"}, {15, "R"},
      {1, "S"}, {17, "T"}, {32, "U"}, {9, "V"}, {13, "W"}, {7, "X"},
      {16, "Y"}, {6, "Z"}, {18, "1"}, {19, "2"}, {20, "3"}, {21, "4"},
      {23, "5"}, {22, "6"}, {26, "7"}, {28, "8"}, {25, "9"}, {29, "0"},
      {24, "="}, {27, "-"}, {30, "]"}, {33, "["}, {39, "'"}, {41, ";"},
      {42, "\\"}, {43, ","}, {44, "/"}, {47, "."}, {50, "`"}, {36, "Return"},
      {48, "Tab"}, {49, "Space"}, {51, "Backspace"}, {53, "Escape"}, {122, "F1"}, {120, "F2"},
      {99, "F3"}, {118, "F4"}, {96, "F5"}, {97, "F6"}, {98, "F7"}, {100, "F8"},
      {101, "F9"}, {109, "F10"}, {103, "F11"}, {111, "F12"}, {105, "F13"}, {107, "F14"},
      {113, "F15"}, {106, "F16"}, {64, "F17"}, {79, "F18"}, {80, "F19"}, {90, "F20"},
      {123, "Left Arrow"}, {124, "Right Arrow"}, {125, "Down Arrow"}, {126, "Up Arrow"},
      {115, "Home"}, {119, "End"}, {116, "Page Up"}, {121, "Page Down"},
      {117, "Delete"},
  };
  // clang-format on
  return names;
}

// Both masks must be fully set. For Right Super that is 0x100010; with only Left Super down the
// word holds 0x100008, and the device test fails.
bool isDown(const Modifier& row, uint64_t rawFlags) {
  return (rawFlags & row.deviceFlag) == row.deviceFlag &&
         (rawFlags & row.symbolicFlag) == row.symbolicFlag;
}

// An unsigned 16-bit decimal with an optional sign, nothing else around it.
std::optional<uint16_t> parseKeyCode(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Tested after the sign is removed, so a lone "+" is rejected too.
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Parsing into 32 bits lets 70000 be read and then refused here, where a cast to 16 bits would
  // wrap it to 4464.
  if (value > std::numeric_limits<uint16_t>::max()) return std::nullopt;
  // "-0" passes as 0, while "-5" is refused.
  if (negative && value != 0) return std::nullopt;
  return static_cast<uint16_t>(value);
}

}  // namespace

// These words are part of the stored text, so changing one makes keys saved with it unreadable.
std::string_view toText(PushToTalkKey::Kind kind) {
  switch (kind) {
    case PushToTalkKey::Kind::modifier: return "modifier";
    case PushToTalkKey::Kind::key: return "key";
  }
  return "modifier";
}

std::optional<PushToTalkKey::Kind> pushToTalkKeyKindFromText(std::string_view text) {
  // Compares against toText, so the spellings live in one place; a new kind must be added to this
  // list to be readable.
  for (auto kind : {PushToTalkKey::Kind::modifier, PushToTalkKey::Kind::key}) {
    if (toText(kind) == text) return kind;
  }
  return std::nullopt;
}

std::string PushToTalkKey::storageText() const {
  return std::string(toText(kind)) + ":" + std::to_string(keyCode);
}

std::optional<PushToTalkKey> PushToTalkKey::fromStorageText(std::string_view text) {
  // Only the first colon splits; an empty piece on either side leaves too few pieces.
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view kindText = text.substr(0, colon);
  // A second colon stays in this piece and fails the digit check, so "key:1:2" gives none.
  const std::string_view codeText = text.substr(colon + 1);
  if (kindText.empty() || codeText.empty()) return std::nullopt;

  const std::optional<uint16_t> code = parseKeyCode(codeText);
  if (!code) return std::nullopt;
  const std::optional<Kind> parsedKind = pushToTalkKeyKindFromText(kindText);
  if (!parsedKind) return std::nullopt;
  const bool isModifierCode = modifier(*code).has_value();
  // Refuses "key:54" and "modifier:0" alike. A modifier bound as an ordinary key would wait for
  // KeyDown events and ignore FlagsChanged.
  if ((*parsedKind == Kind::modifier) != isModifierCode) return std::nullopt;
  return PushToTalkKey{*parsedKind, *code};
}

std::string PushToTalkKey::displayLabel() const {
  if (kind == Kind::modifier) {
    if (auto row = modifier(keyCode)) return std::string(row->label);
  }
  return keyName(keyCode);
}

std::optional<PushToTalkKey> PushToTalkKey::capture(const PushToTalkEvent& event) {
  if (const auto* down = std::get_if<PushToTalkEvents::KeyDown>(&event)) {
    if (down->isRepeat) return std::nullopt;
    // The range is checked before the cast, since 65590 would otherwise wrap to 54.
    if (down->keyCode < 0 || down->keyCode > std::numeric_limits<uint16_t>::max()) {
      return std::nullopt;
    }
    // Modifiers are recorded only from FlagsChanged, so that the result has the kind
    // fromStorageText accepts for its code.
    if (modifier(down->keyCode)) return std::nullopt;
    return PushToTalkKey{Kind::key, static_cast<uint16_t>(down->keyCode)};
  }
  if (const auto* flags = std::get_if<PushToTalkEvents::FlagsChanged>(&event)) {
    const std::optional<Modifier> row = modifier(flags->keyCode);
    // FlagsChanged reports releases as well as presses; the flags tell which one this is.
    if (!row || !isDown(*row, flags->rawFlags)) return std::nullopt;
    return PushToTalkKey{Kind::modifier, row->keyCode};
  }
  return std::nullopt;
}

std::optional<PushToTalkKey::Modifier> PushToTalkKey::modifier(int64_t keyCode) {
  // The comparison is made in 64 bits, so a code beyond 16 bits matches no row.
  for (const Modifier& row : modifierTable) {
    if (row.keyCode == keyCode) return row;
  }
  return std::nullopt;
}

std::string PushToTalkKey::keyName(uint16_t keyCode) {
  const auto& names = keyNames();
  if (auto it = names.find(keyCode); it != names.end()) return std::string(it->second);
  return "Key " + std::to_string(keyCode);
}

PushToTalkEdgeStep nextPushToTalkEdge(bool wasHeld, const PushToTalkEvent& event,
                                      const PushToTalkKey& key) {
  const PushToTalkEdgeStep unchanged{wasHeld, PushToTalkEdge::none};

  if (key.kind == PushToTalkKey::Kind::key) {
    if (const auto* down = std::get_if<PushToTalkEvents::KeyDown>(&event)) {
      const bool pressed = down->keyCode == key.keyCode && !down->isRepeat;
      if (pressed && !wasHeld) return {true, PushToTalkEdge::down};
      // Events for other keys keep the held state. A repeat arriving while the key is not held
      // does not start a press either.
      return {wasHeld || pressed, PushToTalkEdge::none};
    }
    if (const auto* up = std::get_if<PushToTalkEvents::KeyUp>(&event)) {
      if (up->keyCode != key.keyCode) return unchanged;
      return {false, wasHeld ? PushToTalkEdge::up : PushToTalkEdge::none};
    }
    return unchanged;
  }

  const auto* flags = std::get_if<PushToTalkEvents::FlagsChanged>(&event);
  // Another modifier's event is ignored even if its flags show the bound key in a different state.
  if (flags == nullptr || flags->keyCode != key.keyCode) return unchanged;
  const std::optional<PushToTalkKey::Modifier> row = PushToTalkKey::modifier(flags->keyCode);
  if (!row) return unchanged;
  // The new state is read from the flags, not toggled, so a duplicate event yields no second edge
  // and a missed one is corrected by the next event for this key.
  if (isDown(*row, flags->rawFlags)) {
    return {true, wasHeld ? PushToTalkEdge::none : PushToTalkEdge::down};
  }
  return {false, wasHeld ? PushToTalkEdge::up : PushToTalkEdge::none};
}

}  // namespace quillory
