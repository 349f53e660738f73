/*
 * Maps each pronoun to its fixed texts through one set of forms, which the text getters read and
 * fromRawValue searches in reverse, so reading and writing a raw value cannot drift apart.
 */
#include "core/appearance/tavro_profile.h"

namespace quillory::TavroPronouns {

namespace {

struct Forms {
  std::string_view raw, label, object, possessive;
};

const Forms& forms(TavroPronoun pronoun) {
  // Static storage keeps the returned reference valid after the call.
  static constexpr Forms he{"he", "He", "him", "his"};
  static constexpr Forms she{"she", "She", "her", "her"};
  static constexpr Forms they{"they", "They", "them", "their"};
  switch (pronoun) {
    case TavroPronoun::he: return he;
    case TavroPronoun::she: return she;
    case TavroPronoun::they: return they;
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return they;
}

}  // namespace

std::string_view rawValue(TavroPronoun pronoun) {
  return forms(pronoun).raw;
}
std::string_view label(TavroPronoun pronoun) {
  return forms(pronoun).label;
}
std::string_view object(TavroPronoun pronoun) {
  return forms(pronoun).object;
}
std::string_view possessive(TavroPronoun pronoun) {
  return forms(pronoun).possessive;
}

std::optional<TavroPronoun> fromRawValue(std::string_view text) {
  for (TavroPronoun p : allCases) {
    if (rawValue(p) == text) return p;
  }
  return std::nullopt;
}

}  // namespace quillory::TavroPronouns
