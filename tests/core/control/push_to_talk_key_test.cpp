/*
 * Covers the push-to-talk binding from its stored text to the press and release edges it produces.
 * A binding is a kind plus a key code, and the two must agree: modifier codes are bound as
 * modifiers, other codes as plain keys. Modifiers are followed through flag changes, plain keys
 * through key down and key up events. The edge function keeps no state of its own, so walkEdges()
 * carries the held state from event to event, as a caller has to.
 */
#include "core/control/push_to_talk_key.h"
#include "core/control/push_to_talk_key_store.h"
#include "core/support/key_value_store.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace quillory {
namespace {

using Kind = PushToTalkKey::Kind;
using PushToTalkEvents::FlagsChanged;
using PushToTalkEvents::KeyDown;
using PushToTalkEvents::KeyUp;

// The symbolic bit says that some Command key is down, the device bit says which one. With both
// keys in play only the device bit can show that this one was released.
constexpr uint64_t rightCommandDown =
    PushToTalkFlags::command | PushToTalkFlags::deviceRightCommand;
constexpr uint64_t leftCommandDown = PushToTalkFlags::command | PushToTalkFlags::deviceLeftCommand;

TEST(PushToTalkKey, DefaultKeyRoundTripsThroughItsText) {
  const PushToTalkKey key = PushToTalkKey::defaultKey();
  EXPECT_EQ(key.kind, Kind::modifier);
  EXPECT_EQ(key.keyCode, 54);
  EXPECT_EQ(key.storageText(), "modifier:54");
  EXPECT_EQ(PushToTalkKey::fromStorageText("modifier:54"), key);
  EXPECT_EQ(key.displayLabel(), "Right Super");
  EXPECT_EQ((PushToTalkKey{Kind::key, 49}).storageText(), "key:49");
}

TEST(PushToTalkKey, ParsesOnlyValidStorageTexts) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<PushToTalkKey> expected;
  };
  // Accepted codes run from 0 to 65535. The modifier codes are 54 to 63 without 57, so 57 is valid
  // as a plain key only, and 56 as a modifier only. One leading plus sign is tolerated, but
  // spaces, hex digits and further colons are not, and the kind is case-sensitive.
  const std::vector<Case> cases = {
      {"every modifier code", "modifier:63", PushToTalkKey{Kind::modifier, 63}},
      {"left shift", "modifier:56", PushToTalkKey{Kind::modifier, 56}},
      {"plain key", "key:0", PushToTalkKey{Kind::key, 0}},
      {"largest code", "key:65535", PushToTalkKey{Kind::key, 65535}},
      {"plus sign", "key:+49", PushToTalkKey{Kind::key, 49}},
      {"just outside the modifier range", "key:64", PushToTalkKey{Kind::key, 64}},
      {"57 is no modifier", "key:57", PushToTalkKey{Kind::key, 57}},
      {"57 as a modifier", "modifier:57", std::nullopt},
      {"key naming a modifier code", "key:56", std::nullopt},
      {"modifier naming a plain code", "modifier:0", std::nullopt},
      {"code too large", "key:65536", std::nullopt},
      {"negative code", "key:-1", std::nullopt},
      {"no colon", "modifier54", std::nullopt},
      {"nothing after the colon", "modifier:", std::nullopt},
      {"nothing before the colon", ":54", std::nullopt},
      {"second colon", "modifier:54:1", std::nullopt},
      {"leading colon before a whole text", ":modifier:54", std::nullopt},
      {"space before the code", "modifier: 54", std::nullopt},
      {"space after the code", "key:49 ", std::nullopt},
      {"unknown kind", "Modifier:54", std::nullopt},
      {"sign alone", "key:+", std::nullopt},
      {"hex digits", "key:0x31", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PushToTalkKey::fromStorageText(c.text), c.expected);
  }
}

// Loading never reports an error: a missing entry, a text that does not parse and a value of
// another type all give the default key. The store therefore may hold anything without leaving the
// user without a binding.
TEST(PushToTalkKeyStore, LoadsTheSavedKeyOrTheDefault) {
  MemoryKeyValueStore store;
  EXPECT_EQ(PushToTalkKeyStore::load(store), PushToTalkKey::defaultKey());

  PushToTalkKeyStore::save(PushToTalkKey{Kind::key, 49}, store);
  EXPECT_EQ(store.string("pushToTalkKey"), "key:49");
  EXPECT_EQ(PushToTalkKeyStore::load(store), (PushToTalkKey{Kind::key, 49}));

  for (std::string bad :
       {"key:56", "modifier:0", "key:65536", "modifier54", "modifier:", "modifier:54:x"}) {
    SCOPED_TRACE(bad);
    store.setValue("pushToTalkKey", bad);
    EXPECT_EQ(PushToTalkKeyStore::load(store), PushToTalkKey::defaultKey());
  }
  // The number 49 would be a valid key code, but the entry must be text with its kind.
  store.setValue("pushToTalkKey", int64_t{49});
  EXPECT_EQ(PushToTalkKeyStore::load(store), PushToTalkKey::defaultKey());
}

TEST(PushToTalkKey, Labels) {
  struct Case {
    PushToTalkKey key;
    std::string expected;
  };
  // Labels are made even for pairs that the parser refuses. A modifier kind with a code outside
  // the modifier table falls back to the plain key name, so {modifier, 0} reads "A"; a plain kind
  // with code 54 skips the modifier names and reads "Key 54".
  const std::vector<Case> cases = {
      {{Kind::key, 0}, "A"},
      {{Kind::key, 200}, "Key 200"},
      {{Kind::modifier, 63}, "Fn"},
      {{Kind::modifier, 55}, "Left Super"},
      {{Kind::modifier, 61}, "Right Alt"},
      {{Kind::modifier, 58}, "Left Alt"},
      {{Kind::modifier, 62}, "Right Ctrl"},
      {{Kind::modifier, 59}, "Left Ctrl"},
      {{Kind::modifier, 60}, "Right Shift"},
      {{Kind::modifier, 56}, "Left Shift"},
      {{Kind::key, 42}, "\\"},
      {{Kind::key, 49}, "Space"},
      // The PC names of the keys at these positions.
      {{Kind::key, 51}, "Backspace"},
      {{Kind::key, 117}, "Delete"},
      {{Kind::key, 64}, "F17"},
      // A modifier code bound as a plain key has no name of its own.
      {{Kind::key, 54}, "Key 54"},
      {{Kind::modifier, 0}, "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key.storageText());
    EXPECT_EQ(c.key.displayLabel(), c.expected);
  }
}

TEST(PushToTalkKey, KeyNameTableLeavesOutTheModifiers) {
  int named = 0;
  for (int code = 0; code <= 200; ++code) {
    // Codes without a name give "Key " plus the number, so a difference from that text means the
    // table has an entry.
    const bool hasName = PushToTalkKey::keyName(code) != "Key " + std::to_string(code);
    // This span includes 57, which is missing from the modifier table too and so has no name in
    // either.
    if (code >= 54 && code <= 63) {
      EXPECT_FALSE(hasName) << code;
    }
    if (hasName) ++named;
  }
  // The total catches a row added or lost by accident; a deliberate change of the table must
  // update it.
  EXPECT_EQ(named, 81);
}

TEST(PushToTalkKey, ModifierTableRows) {
  const std::set<int64_t> codes = {54, 55, 56, 58, 59, 60, 61, 62, 63};
  for (int64_t code = -1; code <= 70; ++code) {
    EXPECT_EQ(PushToTalkKey::modifier(code).has_value(), codes.count(code) == 1) << code;
  }
  // The low 16 bits of this code are 54, so a lookup that narrowed the code first would wrongly
  // find Right Command.
  EXPECT_EQ(PushToTalkKey::modifier(54 + 65536), std::nullopt);
  const auto rightCommand = PushToTalkKey::modifier(54);
  ASSERT_TRUE(rightCommand);
  EXPECT_EQ(rightCommand->deviceFlag, 0x10u);
  EXPECT_EQ(rightCommand->symbolicFlag, 0x100000u);
  const auto fn = PushToTalkKey::modifier(63);
  ASSERT_TRUE(fn);
  // For Fn both flags are the same bit, unlike Command, where a device bit tells right from left.
  EXPECT_EQ(fn->deviceFlag, 0x800000u);
  EXPECT_EQ(fn->symbolicFlag, 0x800000u);
}

TEST(PushToTalkKey, CapturesTheNextPressedKey) {
  struct Case {
    const char* name;
    PushToTalkEvent event;
    std::optional<PushToTalkKey> expected;
  };
  // A modifier is captured only when its symbolic bit and its device bit are both set. With Left
  // Command still down, the event for code 54 has the symbolic bit but not its own device bit, so
  // it is a release. For plain keys only a first key down counts, not a repeat or a key up.
  const std::vector<Case> cases = {
      {"right command down", FlagsChanged{54, rightCommandDown}, PushToTalkKey{Kind::modifier, 54}},
      {"right command up", FlagsChanged{54, 0}, std::nullopt},
      {"device bit without the symbolic bit", FlagsChanged{54, 0x10}, std::nullopt},
      {"right command released while left stays down", FlagsChanged{54, leftCommandDown},
       std::nullopt},
      {"fn down", FlagsChanged{63, 0x800000}, PushToTalkKey{Kind::modifier, 63}},
      {"flag change of a plain key", FlagsChanged{49, rightCommandDown}, std::nullopt},
      {"flag change out of range", FlagsChanged{54 + 65536, rightCommandDown}, std::nullopt},
      {"space down", KeyDown{49, false}, PushToTalkKey{Kind::key, 49}},
      {"space repeat", KeyDown{49, true}, std::nullopt},
      {"key down of a modifier code", KeyDown{54, false}, std::nullopt},
      {"key down out of range", KeyDown{65536, false}, std::nullopt},
      {"negative key down", KeyDown{-1, false}, std::nullopt},
      {"key up", KeyUp{49}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PushToTalkKey::capture(c.event), c.expected);
  }
}

struct EdgeStep {
  PushToTalkEvent event;
  PushToTalkEdgeStep expected;
};

// Starts from a key that is not held. The steps depend on each other, so their order matters and
// the step number in a failure counts from 0.
void walkEdges(const PushToTalkKey& key, const std::vector<EdgeStep>& steps) {
  bool held = false;
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    const PushToTalkEdgeStep step = nextPushToTalkEdge(held, steps[i].event, key);
    EXPECT_EQ(step, steps[i].expected);
    // The returned state is carried on, not the expected one, so after one wrong step the
    // following ones may fail as well.
    held = step.isHeld;
  }
}

// Only flag changes with the bound code can move the state. Key down and key up events are ignored
// even with code 54, and so are changes of Left Command. In the last step the Command bit alone is
// not enough to stay held, because the device bit for the right key is gone.
TEST(PushToTalkEdge, ModifierUsesTheDeviceBitWithBothCommandKeys) {
  walkEdges(
      PushToTalkKey::defaultKey(),
      {
          {FlagsChanged{54, rightCommandDown}, {true, PushToTalkEdge::down}},
          {FlagsChanged{54, rightCommandDown}, {true, PushToTalkEdge::none}},
          // Left Command goes down too: another modifier's change leaves the state.
          {FlagsChanged{55, rightCommandDown | leftCommandDown}, {true, PushToTalkEdge::none}},
          // Right Command released while Left stays down: Command is still set.
          {FlagsChanged{54, leftCommandDown}, {false, PushToTalkEdge::up}},
          {FlagsChanged{55, 0}, {false, PushToTalkEdge::none}},
          // An up of a key that was not held gives no edge.
          {FlagsChanged{54, 0}, {false, PushToTalkEdge::none}},
          {KeyDown{54, false}, {false, PushToTalkEdge::none}},
          {FlagsChanged{54, rightCommandDown}, {true, PushToTalkEdge::down}},
          {KeyDown{49, false}, {true, PushToTalkEdge::none}},
          {KeyUp{54}, {true, PushToTalkEdge::none}},
          {FlagsChanged{54, PushToTalkFlags::command}, {false, PushToTalkEdge::up}},
      });
}

// The mirror case: the down edge comes with the event for code 55, while Right Command is already
// held. The later release of Right Command then leaves the talk key held.
TEST(PushToTalkEdge, LeftCommandBindingIgnoresTheRightKey) {
  walkEdges(
      PushToTalkKey{Kind::modifier, 55},
      {
          {FlagsChanged{54, rightCommandDown}, {false, PushToTalkEdge::none}},
          {FlagsChanged{55, rightCommandDown | leftCommandDown}, {true, PushToTalkEdge::down}},
          {FlagsChanged{54, leftCommandDown}, {true, PushToTalkEdge::none}},
          {FlagsChanged{55, 0}, {false, PushToTalkEdge::up}},
      });
}

// A repeat cannot start a hold, since the press it belongs to was not seen, and a second key down
// while held gives no second edge. The matching key up ends the hold exactly once. The last row
// has 49 in its low 16 bits, so it checks that codes are compared in full.
TEST(PushToTalkEdge, PlainKeyIgnoresRepeatsAndStrayReleases) {
  walkEdges(PushToTalkKey{Kind::key, 49},
            {
                {KeyUp{49}, {false, PushToTalkEdge::none}},
                {KeyDown{49, true}, {false, PushToTalkEdge::none}},
                {KeyDown{49, false}, {true, PushToTalkEdge::down}},
                {KeyDown{49, true}, {true, PushToTalkEdge::none}},
                {KeyDown{49, false}, {true, PushToTalkEdge::none}},
                {KeyDown{0, false}, {true, PushToTalkEdge::none}},
                {KeyUp{0}, {true, PushToTalkEdge::none}},
                {FlagsChanged{49, rightCommandDown}, {true, PushToTalkEdge::none}},
                {KeyUp{49}, {false, PushToTalkEdge::up}},
                {KeyUp{49}, {false, PushToTalkEdge::none}},
                {KeyDown{49 + 65536, false}, {false, PushToTalkEdge::none}},
            });
}

}  // namespace
}  // namespace quillory
