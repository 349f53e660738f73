/*
 * Pins with tables of word lists how a new decoder reading is merged with the words already on
 * show. The merge in revised holds all but the last two shown words and lets the reading go on
 * from where those words end. Both read and closed first weigh the reading against the committed
 * and shown text: one close enough replaces the shown words whole, and one that looks like
 * different speech falls back to the held words plus a tail.
 */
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
  // With five words shown, "mr john dashwood" is held and the reading continues after its third
  // word with "would add dental". The held words are matched to the reading, not just counted off:
  // in the case with a word put in front, the reading's fifth word is "then" again, yet the
  // expected text has it once.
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

// A task's text: its earlier segments, the open segment's words as shown, what the decoder
// reads next, and the words the backend is to show.
struct SegmentCase {
  std::string name, committed, shown, next, expected;
};

TEST(SphinxPartialText, AReadingTheCaptionRulesTakeAsARevisionShowsAtOnce) {
  // In the second case "to day" lies outside the two-word tail, so revised alone would keep it;
  // the expected "today" shows that read lets a near-identical reading through whole.
  const std::vector<SegmentCase> cases = {
      {"first reading", "", "", "mr john", "mr john"},
      {"an older word corrected", "",
       "the weather is lovely to day and the sun",
       "the weather is lovely today and the sun is",
       "the weather is lovely today and the sun is"},
      {"after earlier segments", "we walked along the beach", "as the son went",
       "as the sun went down", "as the sun went down"},
      // Read as new speech, the whole reading would commit the shown words and show them
      // again; the older words stay and only the tail follows.
      {"a flip to another parse", "", "good morning everyone how are you",
       "what is the time today please", "good morning everyone how today please"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(SphinxPartialText::read(c.committed, Text::words(c.shown), Text::words(c.next)),
                ElementsAreArray(Text::words(c.expected)));
  }
}

TEST(SphinxPartialText, ClosedSegmentKeepsItsFinalPassUnlessItReadsAsNewSpeech) {
  // In the unlike case seven words are shown, so the first five are held; the final pass is itself
  // five words long and has nothing left to add after them.
  const std::vector<SegmentCase> cases = {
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
    EXPECT_EQ(SphinxPartialText::closed(c.committed, Text::words(c.shown), c.next), c.expected);
  }
}

}  // namespace
}  // namespace quillory
