/*
 * Checks that words at the start of a new caption line are removed when they repeat the end of the
 * previous line. Repeats are found on comparison words, which are lowercased and freed of
 * punctuation, but the result is cut from the line as written. A line without a repeat therefore
 * comes back unchanged, outer spaces included.
 */
#include "core/caption/line_overlap.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(LineOverlap, TrimsRepeatedLeadingWords) {
  struct Case {
    const char* name;
    std::string previous;
    std::string newLine;
    std::string expected;
  };
  // A repeat needs at least two words and may end up to three words before the end of the previous
  // line: "four five" is followed by three words and is cut, "three four" by four and is kept. The
  // longest repeat is taken, so "a b a b c" leaves "c" and not "a b c".
  const std::vector<Case> cases = {
      {"three repeated words", "I went to the park", "to the park and back", "and back"},
      {"case and punctuation ignored", "We went to the Park.", "the park, and back", "and back"},
      {"single word never dropped", "I said yes", "yes indeed", "yes indeed"},
      {"repeat too far from the end", "one two three four five six seven eight",
       "two three and more", "two three and more"},
      {"repeat ending four words before the end", "one two three four five six seven eight",
       "three four and more", "three four and more"},
      {"repeat ending three words before the end", "one two three four five six seven eight",
       "four five and more", "and more"},
      {"every word repeats", "we can go", "can go", ""},
      {"dash is no comparison word", "so - we went", "we went - home", "- home"},
      {"dash before the repeat goes with it", "we left hello world", "- hello world foo", "foo"},
      {"dash inside the repeat goes with it", "we left hello world", "hello -- world foo", "foo"},
      {"only the dash after the repeat stays", "we left hello world", "... hello world - foo",
       "- foo"},
      {"one-word previous line", "hello", "hello there", "hello there"},
      {"one-word new line", "we can go", " go ", " go "},
      {"empty previous line", "", "we can go", "we can go"},
      {"longest repeat wins", "a b a b", "a b a b c", "c"},
      {"accents compared case-insensitively", "\u00c9t\u00e9 chaud, tr\u00e8s chaud",
       "TR\u00c8S CHAUD et humide", "et humide"},
      {"combining accent stays part of its letter", "the cafe\u0301 noir", "cafe\u0301 noir please",
       "please"},
      {"accented and plain letters differ", "the caf\u00e9 noir", "cafe noir please",
       "cafe noir please"},
      {"emoji is no comparison word", "so \U0001F44D we went", "we went home", "home"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LineOverlap::trim(c.previous, c.newLine), c.expected);
  }
}

TEST(LineOverlap, ComparisonWords) {
  EXPECT_EQ(LineOverlap::comparisonWords("Park, don't - \u00c9T\u00c9 42!"),
            (std::vector<std::string>{"park", "dont", "\u00e9t\u00e9", "42"}));
  // Tokens made only of punctuation produce no word at all, not an empty one.
  EXPECT_TRUE(LineOverlap::comparisonWords(" - ... ").empty());
}

}  // namespace
}  // namespace quillory
