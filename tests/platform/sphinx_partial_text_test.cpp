#include "platform/speech/sphinx_partial_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/support/text.h"

namespace quillory {
namespace {

using ::testing::ElementsAreArray;

TEST(SphinxPartialText, OnlyTheLastTwoShownWordsAreRevised) {
  struct Case {
    std::string name, shown, next, expected;
  };
  const std::vector<Case> cases = {
      {"first reading", "", "mr john", "mr john"},
      {"growth", "mr john", "mr john dashwood", "mr john dashwood"},
      {"short text revised whole", "i missed", "mr joe", "mr joe"},
      {"tail revised", "mr john s. would", "mr john dashwood and then",
       "mr john dashwood and then"},
      {"older words kept, the rest follows", "mr john dashwood and then",
       "mr john s. would add dental", "mr john dashwood would add dental"},
      {"word put in front", "john dashwood and then at leisure",
       "and john dashwood and then at leisure to consider",
       "john dashwood and then at leisure to consider"},
      {"shorter reading drops no older word", "one two three four five six", "one ten",
       "one two three four"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(SphinxPartialText::revised(Text::words(c.shown), Text::words(c.next)),
                ElementsAreArray(Text::words(c.expected)));
  }
}

TEST(SphinxPartialText, ClosedSegmentKeepsItsFinalPassUnlessItReadsAsNewSpeech) {
  struct Case {
    std::string name, committed, shownOpen, final, expected;
  };
  const std::vector<Case> cases = {
      {"nothing shown yet", "", "", "good morning", "good morning"},
      {"final pass revises older words", "",
       "mr john dashwood and then at leisure to consider our much there might be",
       "and mr john dashwood and then at leisure to consider how much there might be",
       "and mr john dashwood and then at leisure to consider how much there might be"},
      {"final pass unlike what was shown", "", "mr john dashwood and then at leisure",
       "guess what i heard yesterday", "mr john dashwood and then"},
      {"earlier segments count", "the weather is lovely today", "and the sun is shining",
       "and the sun is shining brightly", "and the sun is shining brightly"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SphinxPartialText::closed(c.committed, Text::words(c.shownOpen), c.final),
              c.expected);
  }
}

}  // namespace
}  // namespace quillory
