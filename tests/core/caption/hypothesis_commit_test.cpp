#include "core/caption/hypothesis_commit.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(HypothesisCommit, Continues) {
  struct Case {
    const char* name;
    std::string oldText;
    std::string newText;
    double gap;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"plain growth", "hello there", "Hello there how are you", 9, true},
      {"growth needs no boundary", "hel", "hello", 9, true},
      {"restated soon", "I want to go", "I wanna go", 1, true},
      {"restated late", "I want to go", "I wanna go", 3, false},
      {"restated at the gap limit", "I want to go", "I wanna go", 2.0, true},
      {"restated just beyond the gap limit", "I want to go", "I wanna go", 2.01, false},
      {"eight old tokens are compared", "one two three four five six seven eight",
       "one five six seven eight ten", 1, true},
      {"nine old tokens are not", "one two three four five six seven eight nine",
       "one six seven eight nine ten", 1, false},
      {"too many new tokens", "I want to go", "well so I think that I want go", 1, false},
      {"one word edit", "turn left at the light", "turn right at the light", 9, true},
      {"nothing in common soon", "see you tomorrow", "what time is it", 1, false},
      {"nothing in common late", "see you tomorrow", "what time is it", 3, false},
      {"shorter start of longer old", "hello there how are you", "hello there", 0, false},
      {"shorter start of longer old, late", "hello there how are you", "hello there", 5, false},
      {"one dropped token", "hello there how", "hello there", 0, true},
      {"one dropped token, late", "hello there how", "hello there", 5, true},
      {"single-token old", "yes", "something else entirely", 5, true},
      {"single-token old with punctuation", "Hmm.", "what", 5, true},
      {"old without tokens", "...", "hello", 5, true},
      {"too long for overlap test", "one two three four five six seven eight nine",
       "alpha beta gamma", 1, false},
      {"empty old", "", "hello", 5, true},
      {"blank new", "hello", "  \n", 5, true},
      {"accented growth", "\u00c9T\u00c9 CHAUD", "\u00e9t\u00e9 chaud et humide", 9, true},
      {"accent restated", "caf\u00e9 noir tr\u00e8s bon", "cafe noir tres bon", 9, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HypothesisCommit::continues(c.oldText, c.newText, c.gap), c.expected);
  }
}

TEST(HypothesisCommit, RestatementTokens) {
  EXPECT_EQ(HypothesisCommit::restatementTokens("Don't stop at the park. -- 42"),
            (std::vector<std::string>{"dont", "stop", "at", "the", "park", "42"}));
  EXPECT_EQ(HypothesisCommit::restatementTokens("\u00c7a va? CAFE\u0301 \U0001F44D"),
            (std::vector<std::string>{"\u00e7a", "va", "cafe\u0301"}));
  EXPECT_TRUE(HypothesisCommit::restatementTokens("... !").empty());
}

TEST(HypothesisCommit, WordsMatch) {
  struct Case {
    const char* a;
    const char* b;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"go", "go", true},
      {"color", "colour", true},     // distance 1
      {"talk", "talking", true},     // distance 3, but a prefix
      {"gonna", "going", false},     // distance 2 needs 6 characters
      {"cat", "cut", false},         // too short for a distance
      {"to", "too", false},          // too short for a prefix
      {"walk", "walkingly", false},  // lengths differ by more than 3
      {"caf\u00e9", "cafe", true},   // one character apart
      {"na\u00efve", "naive", true},
      {"\u00e9t\u00e9", "ete", false},  // three characters, distance 2
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(HypothesisCommit::wordsMatch(c.a, c.b), c.expected);
    EXPECT_EQ(HypothesisCommit::wordsMatch(c.b, c.a), c.expected);
  }
}

TEST(HypothesisCommit, CharacterDistanceCountsCharacters) {
  EXPECT_EQ(HypothesisCommit::characterDistance("kitten", "sitting"), 3u);
  EXPECT_EQ(HypothesisCommit::characterDistance("", "abc"), 3u);
  EXPECT_EQ(HypothesisCommit::characterDistance("\U0001F44D\U0001F44D", "\U0001F44D"), 1u);
  EXPECT_EQ(HypothesisCommit::characterDistance("cafe\u0301", "cafe"), 1u);
}

TEST(HypothesisCommit, FuzzyTables) {
  using Tokens = std::vector<std::string>;
  EXPECT_TRUE(HypothesisCommit::fuzzyPrefixMatch({}, {"x"}));
  EXPECT_TRUE(HypothesisCommit::fuzzyPrefixMatch({"one"}, {"two"}));  // one token always
  EXPECT_FALSE(HypothesisCommit::fuzzyPrefixMatch({"one"}, {}));
  EXPECT_TRUE(HypothesisCommit::fuzzyPrefixMatch(Tokens{"a", "b", "c", "d", "e", "f"},
                                                 Tokens{"a", "x", "c", "d", "y", "f", "g"}));
  EXPECT_FALSE(HypothesisCommit::fuzzyPrefixMatch(Tokens{"a", "b", "c", "d", "e", "f"},
                                                  Tokens{"a", "x", "c", "z", "y", "f"}));
  EXPECT_EQ(HypothesisCommit::fuzzyCommonLength(Tokens{"i", "want", "to", "go"},
                                                Tokens{"i", "wanna", "go"}),
            2u);
  EXPECT_EQ(HypothesisCommit::fuzzyCommonLength(Tokens{"colour", "me", "talk"},
                                                Tokens{"color", "talking"}),
            2u);
}

}  // namespace
}  // namespace quillory
