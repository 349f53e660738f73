/*
 * Feeds PartialSteadier successive readings of one growing speech segment and checks the text it
 * gives back after each. A word shows once two readings in a row agree on it; shown words give way
 * only to a revision that has held for three. Each case has its own object, since the answer
 * depends on the readings before it.
 */
#include "platform/speech/partial_steadier.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillory {
namespace {

TEST(PartialSteadier, ShowsWordsTwoReadingsAgreeOnAndRidesOutFlips) {
  struct Case {
    std::string name;
    std::vector<std::string> readings;
    std::vector<std::string> shown;  // after each reading
  };
  // In the last case "a cats" continues "a cat" letter for letter; matched that way, the fourth
  // reading would show it. As a whole word it is a rival read only twice, so "a cat" stays.
  const std::vector<Case> cases = {
      {"growth shows once confirmed",
       {"the", "the cat", "the cat sat", "the cat sat"},
       {"", "the", "the cat", "the cat sat"}},
      {"a rival parse flipping in and out is not shown",
       {"mr john s", "mr john s would", "mr john dashwood and", "mr john s would end",
        "mr john dashwood and then"},
       {"", "mr john s", "mr john s", "mr john s", "mr john s"}},
      {"a revision settled for three readings replaces shown words",
       {"mr john s", "mr john s", "mr john dashwood", "mr john dashwood", "mr john dashwood"},
       {"", "mr john s", "mr john s", "mr john s", "mr john dashwood"}},
      {"a changed last word alone is held until it settles",
       {"rather call", "rather call", "rather cold", "rather cold", "rather cold"},
       {"", "rather call", "rather call", "rather call", "rather cold"}},
      {"words are matched whole, not by letters",
       {"a cat", "a cat", "a cats", "a cats dog"},
       {"", "a cat", "a cat", "a cat"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PartialSteadier steadier;
    for (std::size_t i = 0; i < c.readings.size(); ++i) {
      SCOPED_TRACE(c.readings[i]);
      EXPECT_EQ(steadier.read(c.readings[i]), c.shown[i]);
    }
  }
}

TEST(PartialSteadier, ResetStartsASegmentAfresh) {
  PartialSteadier steadier;
  steadier.read("hello there");
  steadier.read("hello there");
  ASSERT_EQ(steadier.shown(), "hello there");
  steadier.reset();
  EXPECT_EQ(steadier.shown(), "");
  EXPECT_EQ(steadier.read("new words"), "");
  // Two readings suffice again; over words still shown, a revision would need three.
  EXPECT_EQ(steadier.read("new words"), "new words");
}

}  // namespace
}  // namespace quillory
