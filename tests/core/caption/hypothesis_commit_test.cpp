/*
 * Checks whether a new speech hypothesis is taken to continue an old one, in two ways. A seeded
 * generator replays thousands of text pairs against recorded answers, and hand-written tables pin
 * the limits and the helpers for tokens, word matching and distance. The generator draws
 * everything from a single random stream, so the order and number of draws decide which recorded
 * answer belongs to which input.
 */
#include "core/caption/hypothesis_commit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/support/text.h"

namespace quillory {
namespace {

// Inputs made the same way on every run: mt19937's sequence is fixed by the standard (its
// distributions are not, so only its raw output is used).
class ContinuationInputs {
 public:
  // One call's arguments for `continues`; the two texts may be empty, blank or irregularly spaced.
  struct Input {
    std::string oldText;
    std::string newText;
    double gap;
  };

  // Draws the old words, derives the new ones from them by one of seven kinds of change, then
  // draws the spacing and the gap. Adding, removing or reordering a single draw here or in a
  // helper shifts the stream for the inputs after it, and the recorded answers no longer fit them.
  Input next() {
    const std::vector<std::string> old =
        words(pick({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 90}));
    std::vector<std::string> made = old;
    switch (below(7)) {
      case 0:  // growth
        for (size_t n = below(4); n > 0; --n) made.push_back(word());
        break;
      case 1:  // a revision: a few word edits
        edit(made, below(5));
        break;
      case 2:  // a shorter start, perhaps revised
        // The `+ 1` makes the full length possible, so the new text can keep anything from no
        // words to all of them.
        made.resize(below(made.size() + 1));
        edit(made, below(2));
        break;
      case 3:  // new speech
        made = words(pick({1, 2, 3, 5, 8, 9, 12, 30}));
        break;
      case 4:  // picks up where the old words leave off
        made.erase(made.begin(),
                   made.begin() + static_cast<std::ptrdiff_t>(below(made.size() + 1)));
        for (size_t n = below(5); n > 0; --n) made.push_back(word());
        break;
      case 5:  // restated: edits all over
        // Up to one edit more than there are words, so even an empty list may gain a word.
        edit(made, below(made.size() + 2));
        break;
      default:  // a word cut short, or spelled in other case
        if (!made.empty()) {
          std::string& last = made.back();
          // The cut counts bytes, not characters. It can empty the word or split an accented
          // letter, so `continues` also meets text that is not valid UTF-8.
          last = below(2) ? last.substr(0, below(last.size() + 1)) : Text::lowercased(last);
        }
        break;
    }
    // Braced initialisers are evaluated from left to right: spacing of the old text, spacing of
    // the new text, then the gap. Passing the same expressions as function arguments would leave
    // the order of the draws open.
    return {joined(old), joined(made), gaps[below(gaps.size())]};
  }

 private:
  // Zero returns at once without using up a draw. The plain remainder gives the same number with
  // every standard library, which a distribution would not.
  size_t below(size_t n) { return n == 0 ? 0 : random_() % n; }
  size_t pick(std::initializer_list<size_t> sizes) {
    return *(sizes.begin() + below(sizes.size()));
  }
  std::string word() { return vocabulary[below(vocabulary.size())]; }
  std::vector<std::string> words(size_t count) {
    std::vector<std::string> out;
    for (size_t i = 0; i < count; ++i) out.push_back(word());
    return out;
  }
  void edit(std::vector<std::string>& text, size_t edits) {
    for (; edits > 0; --edits) {
      // The position may be one past the last word. An insertion then appends, while the other
      // three edits do nothing, though a replacement draws its word only when the position is
      // valid.
      const size_t at = below(text.size() + 1);
      switch (below(4)) {
        case 0: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), word()); break;
        case 1:
          if (at < text.size()) text.erase(text.begin() + static_cast<std::ptrdiff_t>(at));
          break;
        case 2:
          if (at < text.size()) text[at] = word();
          break;
        default:
          if (at < text.size()) text[at] = Text::lowercased(text[at]);
          break;
      }
    }
  }
  // Roughly one separator in eight is a double space and one text in ten gets a leading space and
  // a final newline. An empty list can therefore become " \n", which is blank but not empty.
  std::string joined(const std::vector<std::string>& text) {
    std::string out;
    for (const auto& w : text) out += (out.empty() ? "" : below(8) == 0 ? "  " : " ") + w;
    return below(10) == 0 ? " " + out + "\n" : out;
  }

  // The fixed seed restarts the stream for each new object, so the recorded answers fit only an
  // object that has not been used before.
  std::mt19937 random_{20250307};
  // 2 and 2.01 lie on either side of the gap limit for restatements that the `Continues` table
  // pins.
  const std::vector<double> gaps = {0, 0.5, 1, 2, 2.01, 3, 9};
  // Near spellings, restated forms, accents, punctuation and a character of two code points.
  const std::vector<std::string> vocabulary = Text::words(
      "I want to go wanna hello there Hello how are you turn left right at the The light colour "
      "color talk talking talked gonna going park park. Park, don't dont - ... caf\u00e9 cafe "
      "cafe\u0301 na\u00efve naive \u00c9T\u00c9 \u00e9t\u00e9 yes okay Hmm. see tomorrow what "
      "time is it one two three tree free four five six seven eight nine a an walk walking "
      "walkingly so we went home and back recognize recognise \U0001F44D");
};

// What `continues` answered for the first 4000 of these inputs before it followed the table's
// diagonals: bit b of hex digit i is input 4i + b, set for true.
constexpr const char* continuationAnswers =
    "6abf7bebcf7dcffe78dffcfb5fbfb979c2cff4f7dffffdfff9f39c79d98ea53b3b4dd8ff6ab39e7fcfd3ed7ed5"
    "56fbed7fd5f7fdf1a3ecd7ef0ffffffdf956b49fbfafececaf90fdf7c7da7cbdfdbfd2f5bbf13cffdc7d7fbff9"
    "bc3fbab5df6fbfefddd6da6b33fff7fd7beef3deffbffff3b3177ff9fefbdfd7d7ffda7efe51fce66affafd8eb"
    "ebfc6efc74a76afefc29ff8e746fcf5b72fffabafff567eb8dffeeff9fcfd5dff366df678b7eecbffff6f1f7dd"
    "4bfdffd7b7ff2ffe5feffefbffdfeffbdf6f7f66e9b57ef46bbbff7fffdd7b70dfbcdec84ebf3e535e6fd4cee3"
    "afef7ff76fcdfa2fdf074b6e5dafffc37ade7db7bdd4e9773acfebbee4f6bf4f17cbb5ffae6ffdbbbfbef9ddba"
    "ee35ffffc9ac0c7dfbebffb7bb7ffffdcc3f6fbfb6edfff990dfba1f9fe3c37f7ce9fcfef9bb7dff8ea53efe95"
    "dfcf8eb96bd7ce98a73f9edfbfe478c5c3cbbee3befffe71dbfff3ee72587bc783fadeec86d0efffcbedbf9bba"
    "e7bf4ffe6ef4238ff7fdfffea6aacddb9ebcb61ea7e375fb7cf8bb0fef7edbba7f8d7fdc3efeedd9fbb86db6fc"
    "538ecfaffe66957bd5bebd67cbffd5e7dea7effae74bc4f2cffeebfff6feddef5f0fffec6e6ea76efdefff6dfa"
    "ba5bff6e5d8deff96fe6ff7cd6ffe7f975fe7f576d7f9d7be739ebff0e6fdfebbfee6d7be3eafbadc7d7dc2a73"
    "fdff77e6f3";

// Four answers share a hex digit, lowest bit first. The first digit is 6, binary 0110, so inputs 0
// and 3 expect false and inputs 1 and 2 expect true.
TEST(HypothesisCommit, ContinuesAnswersAsItAlwaysDid) {
  ContinuationInputs inputs;
  const std::string answers = continuationAnswers;
  for (size_t i = 0; i < 4 * answers.size(); ++i) {
    // Exactly one call for each index, in order, keeps the input in step with its bit.
    const auto input = inputs.next();
    const int digit = std::stoi(answers.substr(i / 4, 1), nullptr, 16);
    const bool expected = (digit >> (i % 4)) & 1;
    // Stops at the first mismatch; the message carries the whole input, so it can be copied into
    // the `Continues` table as a named case.
    ASSERT_EQ(HypothesisCommit::continues(input.oldText, input.newText, input.gap), expected)
        << "input " << i << ": old \"" << input.oldText << "\", new \"" << input.newText
        << "\", gap " << input.gap;
  }
}

TEST(HypothesisCommit, Continues) {
  struct Case {
    const char* name;
    std::string oldText;
    std::string newText;
    double gap;
    bool expected;
  };
  // Growth and a one-word edit hold even at gap 9, while a looser restatement needs a gap of at
  // most 2: the same words pass at 2.0 and fail at 2.01. An old text with no token or just one, or
  // a blank new text, gives true whatever the other text says. Losing one token at the end is
  // accepted, but losing three of five is not, even at gap 0.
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
  // An apostrophe is removed without splitting its word, while dashes standing alone yield no
  // token. Digits are kept.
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
    // Swapping the words must not change the answer, so callers need not care which one comes from
    // the old text.
    EXPECT_EQ(HypothesisCommit::wordsMatch(c.b, c.a), c.expected);
  }
}

// Distances are counted in code points. One more thumbs-up costs 1 although UTF-8 needs four bytes
// for it, and a combining accent costs 1 on its own. "kitten" to "sitting" is 3: two substitutions
// and one added letter.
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
  // The leniency for a single old token ends when there is no new token at all.
  EXPECT_FALSE(HypothesisCommit::fuzzyPrefixMatch({"one"}, {}));
  // Two of the six old tokens differ, which is still accepted, and the extra "g" after them does
  // no harm. The next check has a third difference and fails.
  EXPECT_TRUE(HypothesisCommit::fuzzyPrefixMatch(Tokens{"a", "b", "c", "d", "e", "f"},
                                                 Tokens{"a", "x", "c", "d", "y", "f", "g"}));
  EXPECT_FALSE(HypothesisCommit::fuzzyPrefixMatch(Tokens{"a", "b", "c", "d", "e", "f"},
                                                  Tokens{"a", "x", "c", "z", "y", "f"}));
  // Common tokens are counted in order and need not be adjacent: "i" and "go" match, and "wanna"
  // is close enough to neither "want" nor "to".
  EXPECT_EQ(HypothesisCommit::fuzzyCommonLength(Tokens{"i", "want", "to", "go"},
                                                Tokens{"i", "wanna", "go"}),
            2u);
  // Matching follows `wordsMatch`, not equality: "colour" pairs with "color" and "talk" with
  // "talking", while "me" is skipped.
  EXPECT_EQ(HypothesisCommit::fuzzyCommonLength(Tokens{"colour", "me", "talk"},
                                                Tokens{"color", "talking"}),
            2u);
}

}  // namespace
}  // namespace quillory
