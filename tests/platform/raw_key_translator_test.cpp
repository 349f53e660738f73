/*
 * Checks how raw X key codes become the push-to-talk events of the app. The first two tests cover
 * the stateless table, virtualKeyCode; the others drive a RawKeyTranslator, which remembers the
 * held keys and uses them to tell a repeat from a first press and to work out the modifier flags.
 * Results therefore depend on the order of press and release calls, and each test starts with a
 * translator of its own.
 */
#include "platform/x11/raw_key_translator.h"

#include <gtest/gtest.h>

#include <set>

namespace quillory::x11 {
namespace {

using PushToTalkEvents::FlagsChanged;
using PushToTalkEvents::KeyDown;
using PushToTalkEvents::KeyUp;

constexpr unsigned superR = 134, superL = 133, altR = 108, controlL = 37, shiftR = 62;
constexpr unsigned space = 65, keyA = 38, capsLock = 66;

TEST(RawKeyTranslator, EveryNamedKeyAndModifierHasAnXKey) {
  std::set<uint16_t> named;
  std::set<uint16_t> modifiers;
  for (unsigned x = 0; x < 256; ++x) {
    const auto code = virtualKeyCode(x);
    // This tests the optional, not the number: code 0 is valid and belongs to the A key.
    if (!code) continue;
    if (PushToTalkKey::modifier(*code)) {
      modifiers.insert(*code);
    } else {
      // "Key" plus the number is what a code without a name would read as, so a mapped key must
      // not produce it.
      EXPECT_NE(PushToTalkKey::keyName(*code), "Key " + std::to_string(*code)) << "X key " << x;
      named.insert(*code);
    }
  }
  // Sets count distinct codes, so two X keys sharing one code would count once.
  EXPECT_EQ(named.size(), 81u);
  EXPECT_EQ(modifiers, (std::set<uint16_t>{54, 55, 56, 58, 59, 60, 61, 62}));  // no Fn (63)
}

TEST(RawKeyTranslator, PositionsOfWellKnownKeys) {
  struct Case {
    unsigned x;
    uint16_t code;
  };
  const std::vector<Case> cases = {{superR, 54}, {superL, 55},   {altR, 61},   {64, 58},
                                   {105, 62},    {controlL, 59}, {shiftR, 60}, {50, 56},
                                   {space, 49},  {keyA, 0},      {9, 53},      {119, 117},
                                   {22, 51},     {67, 122},      {198, 90}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(virtualKeyCode(c.x), c.code);
  }
  EXPECT_EQ(virtualKeyCode(capsLock), std::nullopt);
}

TEST(RawKeyTranslator, ModifiersBecomeFlagChangesWithDeviceAndSymbolicBits) {
  RawKeyTranslator keys;
  struct Step {
    const char* name;
    bool press;
    unsigned x;
    std::optional<PushToTalkEvent> event;
  };
  // The steps share one translator, so each expected value includes what is still held. Both super
  // keys set 0x100000; the right one adds 0x10 and the left 0x08, giving 0x100018 together.
  // Releasing the right leaves 0x100008: the common bit stays until neither is down.
  const std::vector<Step> steps = {
      {"right super alone", true, superR, FlagsChanged{54, 0x100010}},
      {"repeat of a held modifier", true, superR, std::nullopt},
      {"left super too", true, superL, FlagsChanged{55, 0x100018}},
      {"right super up, left still down", false, superR, FlagsChanged{54, 0x100008}},
      {"right alt", true, altR, FlagsChanged{61, 0x100008 | 0x80040}},
      {"left super up", false, superL, FlagsChanged{55, 0x80040}},
      {"right alt up", false, altR, FlagsChanged{61, 0}},
      {"left control and right shift", true, controlL, FlagsChanged{59, 0x40001}},
      {"right shift", true, shiftR, FlagsChanged{60, 0x40001 | 0x20004}},
      {"caps lock has no code", true, capsLock, std::nullopt},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(s.press ? keys.press(s.x) : keys.release(s.x), s.event);
  }
}

TEST(RawKeyTranslator, SecondPressOfAKeyIsARepeat) {
  RawKeyTranslator keys;
  EXPECT_EQ(keys.press(space), PushToTalkEvent(KeyDown{49, false}));
  // A press without a release in between is the keyboard's auto-repeat; the release below makes
  // the next press a first one again.
  EXPECT_EQ(keys.press(space), PushToTalkEvent(KeyDown{49, true}));
  EXPECT_EQ(keys.release(space), PushToTalkEvent(KeyUp{49}));
  EXPECT_EQ(keys.press(space), PushToTalkEvent(KeyDown{49, false}));
}

TEST(RawKeyTranslator, KeysHeldBeforeListeningCount) {
  RawKeyTranslator keys;
  // setHeld replaces the presses that were never seen. The next press of A is thus a repeat, and
  // right super joins the left one already down: 0x100008 | 0x100010 = 0x100018.
  keys.setHeld({superL, keyA});
  EXPECT_EQ(keys.press(keyA), PushToTalkEvent(KeyDown{0, true}));
  EXPECT_EQ(keys.press(superR), PushToTalkEvent(FlagsChanged{54, 0x100018}));
}

}  // namespace
}  // namespace quillory::x11
