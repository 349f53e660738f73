#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quillory {

// Keyboard flag masks as the key monitors deliver them in `PushToTalkEvents::FlagsChanged`.
// The device bits tell the two sides of a modifier apart; the symbolic bits only say that
// some key of that kind is down.
namespace PushToTalkFlags {

inline constexpr uint64_t deviceLeftControl = 0x1;
inline constexpr uint64_t deviceLeftShift = 0x2;
inline constexpr uint64_t deviceRightShift = 0x4;
inline constexpr uint64_t deviceLeftCommand = 0x8;
inline constexpr uint64_t deviceRightCommand = 0x10;
inline constexpr uint64_t deviceLeftOption = 0x20;
inline constexpr uint64_t deviceRightOption = 0x40;
inline constexpr uint64_t deviceRightControl = 0x2000;
inline constexpr uint64_t shift = 0x20000;
inline constexpr uint64_t control = 0x40000;
inline constexpr uint64_t option = 0x80000;
inline constexpr uint64_t command = 0x100000;
inline constexpr uint64_t function = 0x800000;

}  // namespace PushToTalkFlags

// One keyboard event as the key monitors deliver it. Key codes are signed 64-bit because the
// monitors pass on whatever the event carried; codes outside 0...65535 never match a key.
namespace PushToTalkEvents {

struct FlagsChanged {
  int64_t keyCode = 0;
  uint64_t rawFlags = 0;  // the event's whole flag word
  bool operator==(const FlagsChanged&) const = default;
};
struct KeyDown {
  int64_t keyCode = 0;
  bool isRepeat = false;  // an automatic repeat of a held key
  bool operator==(const KeyDown&) const = default;
};
struct KeyUp {
  int64_t keyCode = 0;
  bool operator==(const KeyUp&) const = default;
};

}  // namespace PushToTalkEvents

using PushToTalkEvent = std::variant<PushToTalkEvents::FlagsChanged, PushToTalkEvents::KeyDown,
                                     PushToTalkEvents::KeyUp>;

// The key the user holds to talk: a modifier (Right Super by default) or an ordinary key, named
// by its virtual key code (the Command and Option codes stand for Super and Alt).
struct PushToTalkKey {
  enum class Kind { modifier, key };

  // One row of the modifier table: the flags that are set while that modifier is down.
  struct Modifier {
    uint16_t keyCode = 0;
    uint64_t deviceFlag = 0;
    uint64_t symbolicFlag = 0;
    std::string_view label;
    bool operator==(const Modifier&) const = default;
  };

  Kind kind = Kind::modifier;
  uint16_t keyCode = 54;

  static PushToTalkKey defaultKey() { return PushToTalkKey{Kind::modifier, 54}; }

  // "modifier:54": the kind's text, a colon and the decimal key code.
  std::string storageText() const;
  // None unless the text names a modifier of the table or an ordinary key outside it.
  static std::optional<PushToTalkKey> fromStorageText(std::string_view text);

  std::string displayLabel() const;

  // The key recorder: the key that this event presses, or none (repeats, releases, and
  // modifiers going up record nothing).
  static std::optional<PushToTalkKey> capture(const PushToTalkEvent& event);

  // The modifier table's row for a key code, or none.
  static std::optional<Modifier> modifier(int64_t keyCode);
  // The key's name ("A", "F5", "Space"), or "Key " and the code when it has none.
  static std::string keyName(uint16_t keyCode);

  bool operator==(const PushToTalkKey&) const = default;
};

std::string_view toText(PushToTalkKey::Kind kind);
std::optional<PushToTalkKey::Kind> pushToTalkKeyKindFromText(std::string_view text);

enum class PushToTalkEdge { down, up, none };

struct PushToTalkEdgeStep {
  bool isHeld = false;
  PushToTalkEdge edge = PushToTalkEdge::none;
  bool operator==(const PushToTalkEdgeStep&) const = default;
};

// The edge rule the key monitor runs on every event: whether the bound key is held after this
// event, and whether it just went down or up. Repeats never give a second `down`, and a
// release of a key that was not held gives no `up`. For modifiers the device bit decides, so
// releasing Right Command while Left Command stays down is still an `up`.
PushToTalkEdgeStep nextPushToTalkEdge(bool wasHeld, const PushToTalkEvent& event,
                                      const PushToTalkKey& key);

}  // namespace quillory
