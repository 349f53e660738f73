/*
 * Pins CustomVocabulary with tables of literal entries. Colons and several kinds of whitespace
 * turn into single inner spaces, with none left at either end. Merging builds on that: entries are
 * compared in cleaned form and without regard to case.
 */
#include "core/caption/custom_vocabulary.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using Words = std::vector<std::string>;

TEST(CustomVocabulary, CleansEntries) {
  struct Case {
    const char* name;
    std::string entry;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"colon and outer spaces", "  Zed:bot  ", "Zed bot"},
      {"line break", "New\nYork", "New York"},
      {"only colons", ":::", ""},
      {"tabs and unicode spaces", "Ava\t\u00A0Bea\u2028", "Ava Bea"},
      {"already clean", "Mirabel", "Mirabel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CustomVocabulary::clean(c.entry), c.expected);
  }
}

// The first occurrence decides both spelling and position: "Ava" stays and the later "ava" and
// "AVA" vanish, so only "Cy" is added from the second list.
TEST(CustomVocabulary, MergesWithoutCaseInsensitiveRepeats) {
  struct Case {
    const char* name;
    Words first, second, expected;
  };
  const std::vector<Case> cases = {
      {"first spelling wins across both lists",
       {"Ava", "ava", "Bo"},
       {"AVA", "Cy"},
       {"Ava", "Bo", "Cy"}},
      {"entries that clean to nothing are dropped",
       {"  ", "::", "Bo"},
       {": :", "Cy"},
       {"Bo", "Cy"}},
      {"repeats compare after cleaning", {"Zed:bot"}, {"zed  BOT", "Zed bot"}, {"Zed bot"}},
      {"non-ascii case", {"\u00C9lodie"}, {"\u00E9LODIE"}, {"\u00C9lodie"}},
      {"both empty", {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CustomVocabulary::merged(c.first, c.second), c.expected);
  }
}

TEST(CustomVocabulary, BuiltInWordsAreNineCleanNames) {
  const Words& words = CustomVocabulary::builtInWords();
  EXPECT_EQ(words.size(), 9u);
  // Merging with an empty list changes nothing only if each built-in word is already clean and no
  // two differ merely in case.
  EXPECT_EQ(CustomVocabulary::merged(words, {}), words);
}

}  // namespace
}  // namespace quillory
