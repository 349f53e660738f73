/*
 * Checks how a new caption line is combined with the one before it. The LineJoin table pins the
 * decision: drop the new text, replace the previous line with a joined one, or keep the two
 * separate. The FragmentMerge tables pin operations on fragments: finding what has not been shown
 * yet, merging a final text with what was logged, completing a cut word and removing overlap. The
 * rows share no state, so each can be read and changed alone.
 */
#include "core/caption/line_join.h"
#include "core/caption/fragment_merge.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillory {
namespace {

using LineJoin::DropNew;
using LineJoin::Replace;
using LineJoin::Separate;

// The gap works in bands. Up to and including 2.0 the lines join even after a full stop. Up to and
// including 10.0 they join only if the previous line is short, like "Yes.", or does not end a
// sentence. Beyond that, or below zero, they stay separate. Text that extends the previous line is
// exempt, as gap 20 shows.
TEST(LineJoin, Decides) {
  struct Case {
    const char* name;
    std::string previous;
    std::string newText;
    std::optional<std::string> hypothesis;
    double gap;
    bool sameTask;
    // `Replace` carries the entire line that takes the previous one's place, not just the added
    // part, and a word for the rule that applied. Both are compared.
    LineJoin::Outcome expected;
  };
  // Extending needs a word boundary after the old text, so "catalog" is joined to "cat" and does
  // not replace it. The reverse needs none: "hel" after "hello" is dropped. A single repeated word
  // already counts as overlap, so "the" appears once in "going to the store". The gap that is not
  // a number guards the range check: every ordered comparison with it is false, so a test for "too
  // large" alone would let it through.
  const std::vector<Case> cases = {
      {"extends",
       "I think we should",
       "I think we should go now",
       {},
       5,
       true,
       Replace{"I think we should go now", "extend"}},
      {"extending ignores the gap",
       "hello",
       "hello there",
       {},
       20,
       true,
       Replace{"hello there", "extend"}},
      {"letter after prefix is not an extension",
       "cat",
       "catalog",
       {},
       1,
       true,
       Replace{"cat catalog", "join"}},
      {"repeat in other case", "Hello there", "hello THERE", {}, 1, true, DropNew{}},
      {"start of previous", "Hello there friend", "hello there", {}, 1, true, DropNew{}},
      {"start needs no boundary", "hello", "hel", {}, 1, true, DropNew{}},
      {"sentence end after pause",
       "We went to the park.",
       "Then we ate lunch",
       {},
       3,
       true,
       Separate{}},
      {"sentence end just beyond the join gap",
       "We went to the park.",
       "Then we ate lunch",
       {},
       2.01,
       true,
       Separate{}},
      {"sentence end within join gap",
       "We went to the park.",
       "Then we ate lunch",
       {},
       2.0,
       true,
       Replace{"We went to the park. Then we ate lunch", "join"}},
      {"short previous line", "Yes.", "I agree", {}, 5, true, Replace{"Yes. I agree", "short"}},
      {"open previous line",
       "we were talking about",
       "the weather",
       {},
       6,
       true,
       Replace{"we were talking about the weather", "open"}},
      {"overlap removed",
       "going to the",
       "the store",
       {},
       1,
       true,
       Replace{"going to the store", "join"}},
      {"overlap leaves nothing", "we can go", "go", {}, 1, true, DropNew{}},
      {"gap exactly max joins",
       "we were talking about",
       "the weather",
       {},
       10.0,
       true,
       Replace{"we were talking about the weather", "open"}},
      {"gap beyond max", "we were talking about", "the weather", {}, 10.01, true, Separate{}},
      {"negative gap", "we were talking about", "the weather", {}, -0.1, true, Separate{}},
      {"gap not a number",
       "we were talking about",
       "the weather",
       {},
       std::nan(""),
       true,
       Separate{}},
      {"blank new text", "we were talking about", "  \n", {}, 1, true, Separate{}},
      {"empty previous", "", "hello", {}, 1, true, Separate{}},
      {"hypothesis of same task extends", "I was", "about it", "I was thinking about it", 1, true,
       Replace{"I was thinking about it", "extend"}},
      {"hypothesis of other task ignored", "I was", "about it", "I was thinking about it", 1, false,
       Replace{"I was about it", "join"}},
      {"accented capitals extend",
       "\u00c9t\u00e9 chaud",
       "\u00e9t\u00e9 chaud et humide",
       {},
       20,
       true,
       Replace{"\u00e9t\u00e9 chaud et humide", "extend"}},
      // A combining accent continues the last letter: no word boundary after "cafe".
      {"combining accent is no boundary",
       "cafe",
       "cafe\u0301 noir",
       {},
       1,
       true,
       Replace{"cafe cafe\u0301 noir", "join"}},
      {"emoji word extends",
       "Great \U0001F44D",
       "great \U0001F44D thanks",
       {},
       20,
       true,
       Replace{"great \U0001F44D thanks", "extend"}},
      {"exclamation ends a sentence", "That is so cool!", "Wow", {}, 3, true, Separate{}},
      {"question mark ends a sentence", "Where did it go?", "over there", {}, 3, true, Separate{}},
      {"two words with full stop are short",
       "Tr\u00e8s bien.",
       "merci",
       {},
       5,
       true,
       Replace{"Tr\u00e8s bien. merci", "short"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LineJoin::decide(c.previous, c.newText, c.hypothesis, c.gap, c.sameTask), c.expected);
  }
}

// The result is the part of `text` still to be added after `shown`; when the two do not fit
// together, it is the whole text.
TEST(FragmentMerge, UnshownRemainder) {
  struct Case {
    const char* name;
    std::string shown;
    std::string text;
    std::string expected;
  };
  // With five shown words, four in common are enough: those four are dropped and "six seven"
  // remains, including the word that revises "five". With only three in common the whole text
  // comes back. The long aligned row changes "jumps" to "jumped", yet all eight shown words are
  // matched and only "dog today" is left; cutting after the common start would have repeated
  // "jumped over the lazy".
  const std::vector<Case> cases = {
      {"nothing shown", "", "  hello  ", "hello"},
      {"repeats start of shown", "hello there how are you", "Hello there", ""},
      {"grows beyond shown", "hello there", "hello there my friend", "my friend"},
      {"revised last shown word", "one two three four five", "one two three four six seven",
       "six seven"},
      {"revised last two shown words", "one two three four five six",
       "one two three four fife sax seven", "fife sax seven"},
      {"too few common words", "one two three four five", "one two three five six",
       "one two three five six"},
      {"blank text", "x", "   ", ""},
      {"accented case-insensitive", "\u00c9COLE de Paris", "\u00e9cole de paris et Lyon",
       "et Lyon"},
      {"long shown aligned", "the quick brown fox jumps over the lazy",
       "the quick brown fox jumped over the lazy dog today", "dog today"},
      {"long shown unrelated", "the quick brown fox jumps over the lazy", "a b c d e f g h i",
       "a b c d e f g h i"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FragmentMerge::unshownRemainder(c.shown, c.text), c.expected);
  }
}

// The count says how many leading words of the new text correspond to all the shown words, so the
// trailing "nine" is not included. Case is ignored: "TWO" costs no edit. No alignment is reported
// as an empty optional, not as zero.
TEST(FragmentMerge, AlignedWordCountStaysWithinTolerance) {
  const std::vector<std::string> shown = {"one",  "two", "three", "four",
                                          "five", "six", "seven", "eight"};
  // Two substitutions: D = 2 is within the tolerance 2 and 4 x 2 <= 8.
  EXPECT_EQ(FragmentMerge::alignedWordCount(
                shown, {"one", "TWO", "tree", "four", "five", "sex", "seven", "eight", "nine"}),
            std::optional<std::size_t>(8));
  // Three edits are beyond the tolerance.
  EXPECT_EQ(FragmentMerge::alignedWordCount(
                shown, {"won", "two", "tree", "four", "five", "sex", "seven", "eight"}),
            std::nullopt);
  // Twelve shown words allow two edits, not three.
  const std::vector<std::string> twelve = {"a", "b", "c", "d", "e", "f",
                                           "g", "h", "i", "j", "k", "l"};
  EXPECT_EQ(FragmentMerge::alignedWordCount(
                twelve, {"a", "x", "c", "d", "e", "y", "g", "h", "i", "j", "k", "l", "m"}),
            std::optional<std::size_t>(12));
  // Three edits would satisfy the proportion, since 4 x 3 <= 12, so this row fails on the
  // tolerance of 2 alone.
  EXPECT_EQ(FragmentMerge::alignedWordCount(
                twelve, {"a", "x", "c", "d", "e", "y", "g", "h", "z", "j", "k", "l", "m"}),
            std::nullopt);
  // Fewer words than the lower bound of the search.
  EXPECT_EQ(FragmentMerge::alignedWordCount(shown, {"one", "two", "three"}), std::nullopt);
}

TEST(FragmentMerge, MergeRevised) {
  struct Case {
    const char* name;
    std::string live;
    std::string logged;
    std::string final;
    std::string expected;
  };
  // The final text is placed after the logged one: "m" and "r s" give "m r s". When the result
  // matches the start of the live text, the live spelling is used, and live words beyond it are
  // left out. A final text that already begins with the logged words does not double them: "a" and
  // "a b" give "a b".
  const std::vector<Case> cases = {
      {"final follows logged", "a b c d", "a b", "c d", "a b c d"},
      {"live spelling wins", "x y", "", "X Y", "x y"},
      {"final unrelated", "p q", "m", "r s", "m r s"},
      {"final is start of live", "a b c", "a", "a b", "a b"},
      {"nothing logged, final unrelated", "p q", "", " r s ", "r s"},
      {"accented live spelling wins", "\u00e7a va bien", "", "\u00c7A VA", "\u00e7a va"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All three arguments are strings, so swapping two would still compile.
    EXPECT_EQ(FragmentMerge::mergeRevised(c.live, c.logged, c.final), c.expected);
  }
}

TEST(FragmentMerge, CompletesWord) {
  struct Case {
    const char* name;
    std::string previous;
    std::string newText;
    std::optional<std::string> expected;
  };
  // A result appears only if the previous text stops inside a word that the new text finishes.
  // "hello" before "hello world" is already whole and gives nothing. The previous text may also
  // begin the second word, as "he" does in "um hello". The result is the new text in its own
  // spelling, without outer spaces.
  const std::vector<Case> cases = {
      {"finishes word", "hel", "hello world", "hello world"},
      {"space after prefix", "hello", "hello world", std::nullopt},
      {"first word of rest", "he", "um hello", "um hello"},
      {"not longer", "hello there", "hello", std::nullopt},
      {"same length", "abc", "abd", std::nullopt},
      {"sentence cut in a word", "I went to the sto", "  I went to the store ",
       "I went to the store"},
      {"accented continuation", "caf", "Caf\u00e9 au lait", "Caf\u00e9 au lait"},
      {"after emoji", "\U0001F600 he", "\U0001F600 hello", "\U0001F600 hello"},
      {"empty previous", "", "hello", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FragmentMerge::completesWord(c.previous, c.newText), c.expected);
  }
}

TEST(FragmentMerge, SharedWordOperations) {
  EXPECT_EQ(FragmentMerge::dropLeadingWords("  one  two\tthree ", 2), "three");
  EXPECT_EQ(FragmentMerge::dropLeadingWords(" one two ", 0), "one two");
  // Asking for more words than there are is allowed and leaves an empty string.
  EXPECT_EQ(FragmentMerge::dropLeadingWords("one two", 5), "");
  // A comma is boundary enough. Equal texts are no extension, because nothing is added.
  EXPECT_EQ(FragmentMerge::extendsAtBoundary("Hello", "hello, there"), "hello, there");
  EXPECT_EQ(FragmentMerge::extendsAtBoundary("hello", "hello"), std::nullopt);
  EXPECT_EQ(FragmentMerge::extendsAtBoundary("hell", "hello"), std::nullopt);
  EXPECT_EQ(FragmentMerge::overlapRemainder("a b c", "B C d"), "d");
  // An empty string means that all the new words were overlap, while an empty optional means that
  // there was none. Callers must keep the two apart, or unrelated text would be lost.
  EXPECT_EQ(FragmentMerge::overlapRemainder("a b c", "b c"), "");
  EXPECT_EQ(FragmentMerge::overlapRemainder("a b c", "x y"), std::nullopt);
}

}  // namespace
}  // namespace quillory
