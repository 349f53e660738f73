/*
 * Supplies the built-in words and merges two word lists into one, cleaning each entry before it is
 * compared so that spellings differing only in spacing or case count as one.
 */
#include "core/caption/custom_vocabulary.h"

#include <unordered_set>

#include "core/caption/speaker.h"
#include "core/support/text.h"

namespace quillory::CustomVocabulary {

const std::vector<std::string>& builtInWords() {
  static const std::vector<std::string> words = {"Aurelia", "Kestrel",   "Mirabel",
                                                 "Oberon",  "Seraphine", "Thaddeus",
                                                 "Isolde",  "Caspian",   "Wren"};
  return words;
}

// The same tidying as a speaker's name, without a fallback.
std::string clean(std::string_view entry) {
  // The empty fallback lets merged recognise and skip an entry with nothing left.
  return SpeakerLabel::displayName(entry, "");
}

std::vector<std::string> merged(const std::vector<std::string>& first,
                                const std::vector<std::string>& second) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const auto* list : {&first, &second}) {
    for (const std::string& entry : *list) {
      std::string cleaned = clean(entry);
      if (cleaned.empty()) continue;
      // Only the comparison key is lower-cased; the first spelling is kept, so "Wren" followed by
      // "wren " leaves "Wren".
      if (!seen.insert(Text::lowercased(cleaned)).second) continue;
      out.push_back(std::move(cleaned));
    }
  }
  return out;
}

}  // namespace quillory::CustomVocabulary
