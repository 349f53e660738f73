/*
 * Pins the treatment of a lone "a" that opens a piece of speech and may not have been said. The
 * word is held back at first, then dropped when other words follow soon, or kept once enough time
 * has passed. The decision gets its state through its arguments and returns the new holding state,
 * so a caller has to pass that state back in with the next text.
 */
#include "core/caption/spurious_leading_a.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using SpuriousLeadingA::Decision;

TEST(SpuriousLeadingA, Decides) {
  struct Case {
    const char* name;
    std::string hypothesis;
    std::string text;
    bool freshStart;
    bool holding;
    double elapsed;
    // In order: the text to use, whether an "a" is now held, whether the incoming text was
    // ignored, and a message if something was dropped.
    Decision expected;
  };
  const std::vector<Case> cases = {
      {"first lone a is held", "", "a", false, false, 0, {"", true, false, std::nullopt}},
      {"lone a opening a new task is held",
       "I think so",
       "A.",
       true,
       false,
       0.2,
       {"", true, false, std::nullopt}},
      {"lone a replacing a hypothesis is ignored",
       "I think so",
       "a",
       false,
       false,
       0.4,
       {"I think so", false, true, "dropped leading A that replaced \"I think so\""}},
      {"lone a after a settled hypothesis, nothing held",
       "I think so",
       "a",
       false,
       false,
       1.35,
       {"a", false, false, std::nullopt}},
      {"lone a after a settled hypothesis, held long enough",
       "a",
       "a",
       false,
       true,
       1.35,
       {"a", false, false, std::nullopt}},
      {"held a was the first word",
       "a",
       "a good idea",
       false,
       true,
       0.5,
       {"good idea", false, false, "dropped leading A before \"good idea\""}},
      {"first word stripped of its comma",
       "a",
       "A, well",
       false,
       true,
       0.5,
       {"well", false, false, "dropped leading A before \"well\""}},
      {"held a replaced",
       "a",
       "Hello",
       false,
       true,
       0.5,
       {"Hello", false, false, "dropped leading A replaced by \"Hello\""}},
      {"still only a", "a", "a", false, true, 0.5, {"", true, false, std::nullopt}},
      {"held long enough keeps the a",
       "a",
       "a good idea",
       false,
       true,
       2.0,
       {"a good idea", false, false, std::nullopt}},
      {"double a loses the first",
       "a",
       "a a",
       false,
       true,
       0.5,
       {"a", false, false, "dropped leading A before \"a\""}},
      {"nothing held passes the text",
       "so",
       "so what",
       false,
       false,
       0.3,
       {"so what", false, false, std::nullopt}},
      {"lone a in Spanish punctuation is held",
       "",
       "\u00a1A!",
       false,
       false,
       0,
       {"", true, false, std::nullopt}},
      {"accented a is a word of its own",
       "",
       "\u00e1",
       false,
       false,
       0,
       {"\u00e1", false, false, std::nullopt}},
      {"held a before accented word",
       "a",
       "\u00aba\u00bb \u00e9t\u00e9",
       false,
       true,
       0.5,
       {"\u00e9t\u00e9", false, false, "dropped leading A before \"\u00e9t\u00e9\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SpuriousLeadingA::decide(c.hypothesis, c.text, c.freshStart, c.holding, c.elapsed),
              c.expected);
  }
}

TEST(SpuriousLeadingA, LoneAAndStrip) {
  for (const char* text : {"a", "A.", "a,", "  A  ", "\u00bfa?", "\u2026a\u2026"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(SpuriousLeadingA::isLoneA(text));
  }
  // An accent makes it another word, whether built in or combining, and "$" is not stripped as
  // punctuation is.
  for (const char* text : {"a a", "an", ".", "", "\u00e1", "A\u0301", "$a"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(SpuriousLeadingA::isLoneA(text));
  }
  // A lone "a" gives no result, since nothing would remain. When something does, its words are
  // rejoined with single spaces.
  EXPECT_EQ(SpuriousLeadingA::strip("a"), std::nullopt);
  EXPECT_EQ(SpuriousLeadingA::strip("an apple"), std::nullopt);
  EXPECT_EQ(SpuriousLeadingA::strip("the a"), std::nullopt);
  EXPECT_EQ(SpuriousLeadingA::strip("a  b   c"), "b c");
  EXPECT_EQ(SpuriousLeadingA::strip("A\u2026 ok"), "ok");
  EXPECT_EQ(SpuriousLeadingA::normalizedWords(" \"Hello,\" ... A! "),
            (std::vector<std::string>{"hello", "a"}));
}

}  // namespace
}  // namespace quillory
