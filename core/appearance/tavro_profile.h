#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/uuid.h"

namespace quillory {

// How the system refers to a tavro character.
enum class TavroPronoun { he, she, they };

namespace TavroPronouns {

inline constexpr std::array<TavroPronoun, 3> allCases = {TavroPronoun::he, TavroPronoun::she,
                                                         TavroPronoun::they};
// For a missing or unknown stored pronoun and a fresh profile form.
inline constexpr TavroPronoun fallback = TavroPronoun::they;

std::string_view rawValue(TavroPronoun pronoun);    // "he", "she", "they"
std::string_view label(TavroPronoun pronoun);       // "He", "She", "They"
std::string_view object(TavroPronoun pronoun);      // "him", "her", "them"
std::string_view possessive(TavroPronoun pronoun);  // "his", "her", "their"
// Only the exact lower-case raw values give a pronoun.
std::optional<TavroPronoun> fromRawValue(std::string_view text);

}  // namespace TavroPronouns

// One saved character of the tavro app.
struct TavroProfile {
  Uuid id;
  std::string name;
  std::string colorHex;
  // File names (no folders) of the reference snapshots, in the order they were added.
  std::vector<std::string> snapshots;
  TavroPronoun pronoun = TavroPronouns::fallback;

  bool operator==(const TavroProfile&) const = default;
};

}  // namespace quillory
