/*
 * Exercises the text handling behind one speaker's caption line: joining pieces, measuring
 * overlaps, and hiding words that were already committed. The first tests call the static helpers
 * directly; the rest drive a track through setting live text, freezing, finishing and resetting.
 * Frozen pieces and live text are joined, the part covered by the context is taken off, and the
 * rest is the visible partial. Finishing hands that out as a segment and adds it to the context,
 * which is why the same hypothesis can grow later without repeating itself.
 */
#include "core/caption/caption_track.h"

#include <gtest/gtest.h>

#include "core/support/text.h"

namespace quillory {
namespace {

const Date kAt = dateFromSeconds(1'800'000'000);

std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(CaptionTrack, JoinPieces) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::string expected;
  };
  // Three rules show here. A shared stretch of four or more characters is merged, as "to the" in
  // the first case. A shorter shared word is merged when it has more than one character, as "was".
  // A piece that only repeats the end, as "go", is skipped. Otherwise the trimmed pieces are
  // joined by a space.
  const std::vector<Case> cases = {
      {"character overlap", {"I went to the", "to the store"}, "I went to the store"},
      {"restatement wins", {"hello", "Hello there"}, "Hello there"},
      {"repeat of the end skipped", {"we can go", "go"}, "we can go"},
      {"repeated word", {"it was", "was great"}, "it was great"},
      {"one-character word is not joined over", {"a b", "b c"}, "a b b c"},
      {"unrelated pieces", {"one", " two ", "three"}, "one two three"},
      {"empty list", {}, ""},
      {"blank pieces", {" ", "", "\n"}, ""},
      {"accented overlap counts characters",
       {"\u00c7a va tr\u00e8s", "tr\u00e8s bien"},
       "\u00c7a va tr\u00e8s bien"},
      {"accented restatement", {"Caf\u00e9", "CAF\u00c9 au lait"}, "CAF\u00c9 au lait"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CaptionTrack::joinPieces(c.pieces), c.expected);
  }
}

TEST(CaptionTrack, OverlapLength) {
  const std::string words = Text::trimmed(repeated("word ", 40));  // 199 characters
  struct Case {
    const char* name;
    std::string a;
    std::string b;
    std::size_t expected;
  };
  // Lengths count characters, not bytes, and an overlap must be followed by white space or the end
  // of the second text. In the last case 159 characters are 32 words (32 * 5 - 1); 33 words, or
  // 164 characters, would match as well but lie beyond the cap.
  const std::vector<Case> cases = {
      {"word overlap", "i like that", "that one", 4},
      {"no white space after overlap", "i like that", "thatch", 0},
      {"too short", "we can go", "go home", 0},
      {"whole texts shorter than four", "abc", "abc", 0},
      {"accented", "tr\u00e8s bien", "bien s\u00fbr", 4},
      {"emoji count as one character each", "\U0001F600\U0001F600 ok go", "ok go now", 5},
      {"longest overlap capped", words, words, 159},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CaptionTrack::overlapLength(c.a, c.b), c.expected);
  }
}

TEST(CaptionTrack, RepeatedWordJoin) {
  // The words match without regard to case, and the spelling of the first text is kept.
  EXPECT_EQ(CaptionTrack::repeatedWordJoin("it was", "Was great"), "it was great");
  // When the repeated word is all there is, the first text comes back unchanged, which differs
  // from finding no match.
  EXPECT_EQ(CaptionTrack::repeatedWordJoin("it was", "was"), "it was");
  EXPECT_EQ(CaptionTrack::repeatedWordJoin("a b", "b c"), std::nullopt);
  EXPECT_EQ(CaptionTrack::repeatedWordJoin("it was", "is great"), std::nullopt);
  EXPECT_EQ(CaptionTrack::repeatedWordJoin("", "x"), std::nullopt);
}

TEST(CaptionTrack, VisibleTail) {
  struct Case {
    const char* name;
    std::string text;
    std::string context;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"overlap with context end", "Hello there my friend", "she said hello there", "my friend"},
      {"all visible", "hello there", "Hello there", ""},
      {"context ends inside a word", "I went to the store today", "I went to the sto",
       "I went to the store today"},
      {"context is a prefix", "I went to the store today", "I went to the store", "today"},
      {"context ends with the text", "the store", "I went to the store", ""},
      {"empty text", " ", "context", ""},
      {"empty context", " text ", "", "text"},
      {"accented overlap", "Tr\u00e8s bien merci", "c'est tr\u00e8s bien", "merci"},
      // "cafe" is no prefix of "cafe" + combining acute: nothing is cut.
      {"combining accent continues the context's letter", "cafe\u0301 noir", "cafe",
       "cafe\u0301 noir"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CaptionTrack::visibleTail(c.text, c.context), c.expected);
  }
}

TEST(CaptionTrack, FinishCommitsAndHidesWhatWasCommitted) {
  CaptionTrack track(Speaker::me);
  track.setLive("  Hello there ");
  EXPECT_EQ(track.live, "Hello there");
  EXPECT_EQ(track.partial, "Hello there");

  const auto segment = track.finish(kAt);
  ASSERT_TRUE(segment);
  // The track leaves task and reason unset; it knows only the speaker, the words and the time it
  // is given.
  EXPECT_EQ(*segment, (TranscriptSegment{Speaker::me, "Hello there", kAt, {}, {}}));
  EXPECT_EQ(track.context, "Hello there");
  EXPECT_EQ(track.loggedHypothesis, "Hello there");
  EXPECT_EQ(track.partial, "");

  track.setLive("Hello there how are you");
  EXPECT_EQ(track.partial, "how are you");
}

TEST(CaptionTrack, FinishOfCoveredHypothesisCommitsNothing) {
  CaptionTrack track(Speaker::tavro);
  track.setLive("hello there");
  ASSERT_TRUE(track.finish(kAt));
  // The recogniser may send the same hypothesis again after a commit. The context covers all of
  // it, so finishing returns nothing but still clears the live and frozen words.
  track.setLive("hello there");
  EXPECT_EQ(track.partial, "");
  EXPECT_EQ(track.finish(kAt), std::nullopt);
  EXPECT_EQ(track.live, "");
  EXPECT_TRUE(track.frozen.empty());
  EXPECT_EQ(track.context, "hello there");
}

TEST(CaptionTrack, FinishSplitCommitsTheHead) {
  CaptionTrack track(Speaker::me);
  track.setLive("Yes. And then we left");
  const auto segment = track.finishSplit("Yes.", kAt);
  ASSERT_TRUE(segment);
  EXPECT_EQ(segment->text, "Yes.");
  EXPECT_EQ(track.loggedHypothesis, "Yes.");
  EXPECT_EQ(track.context, "Yes.");
  // After the cut the same task keeps sending its whole text, and the committed "Yes." is hidden
  // by the context.
  track.setLive("Yes. And then we left");
  EXPECT_EQ(track.partial, "And then we left");

  const CaptionTrack before = track;
  // A blank head must leave the track wholly unchanged, so that the live words aren't lost.
  EXPECT_EQ(track.finishSplit("  ", kAt), std::nullopt);
  EXPECT_EQ(track, before);
}

TEST(CaptionTrack, FreezeKeepsTheLiveLineAcrossTasks) {
  CaptionTrack track(Speaker::tavro);
  track.setLive("so what I was");
  track.freezeLive();
  EXPECT_EQ(track.partial, "so what I was");
  EXPECT_EQ(track.live, "");
  EXPECT_EQ(track.loggedHypothesis, "");
  track.setLive("was saying");
  // The new task repeats "was", which the join merges instead of giving "was was".
  EXPECT_EQ(track.partial, "so what I was saying");
  const auto segment = track.finish(kAt);
  ASSERT_TRUE(segment);
  EXPECT_EQ(segment->text, "so what I was saying");
}

TEST(CaptionTrack, ResetKeepsContext) {
  CaptionTrack track(Speaker::me);
  track.setLive("we went to the park");
  ASSERT_TRUE(track.finish(kAt));
  track.setLive("and then");
  // Freezing first gives the reset a frozen piece to clear as well as the live text.
  track.freezeLive();
  track.reset();
  EXPECT_EQ(track.partial, "");
  EXPECT_TRUE(track.frozen.empty());
  EXPECT_EQ(track.context, "we went to the park");
  track.setLive("the park");
  EXPECT_EQ(track.partial, "");
}

TEST(CaptionTrack, ContextKeepsTheLast400Characters) {
  CaptionTrack track(Speaker::me);
  // 250 characters of e + combining acute and a space: far more bytes than characters.
  track.setLive(repeated("e\u0301 ", 250));
  ASSERT_TRUE(track.finish(kAt));
  // The trimmed text has 250 letters and 249 spaces, 499 characters in 999 bytes, so the limit
  // must count characters. A limit in bytes would keep far fewer and could cut a letter from its
  // accent.
  EXPECT_EQ(Text::characterCount(track.context), 400u);
  EXPECT_TRUE(Text::endsWith(Text::trimmed(repeated("e\u0301 ", 250)), track.context));
}

}  // namespace
}  // namespace quillory
