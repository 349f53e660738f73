/*
 * Checks how a caption line names its speaker and when two transcript records count as equal. Raw
 * names are cleaned first and a fallback steps in if nothing is left, so the label tests build on
 * the cleaning tests. The text form of a speaker is checked in both directions, because reading it
 * back accepts only the exact spelling.
 */
#include "core/caption/speaker.h"
#include "core/caption/log_event.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(SpeakerLabel, DisplayNameCleansColonsAndWhiteSpace) {
  struct Case {
    const char* name;
    std::string input;
    std::string fallback;
    std::string expected;
  };
  // In " Ada:Lovelace\n" the colon turns into white space, runs shrink to one space and the ends
  // are trimmed, giving "Ada Lovelace". The fallback is returned as it stands, colons and outer
  // spaces included.
  const std::vector<Case> cases = {
      {"colon and outer white space", " Ada:Lovelace\n", "X", "Ada Lovelace"},
      {"lone colon", ":", "Tavro", "Tavro"},
      {"only spaces", "   ", "Tavro", "Tavro"},
      {"inner runs", "a  b\tc", "X", "a b c"},
      {"fallback untouched", "", " a:b  ", " a:b  "},
      {"line breaks and colons", "::Sam\r\n:", "X", "Sam"},
      {"non-breaking and ideographic spaces", "Zo\u00eb\u00a0\u3000Kai", "X", "Zo\u00eb Kai"},
      {"plain name", "Sam", "X", "Sam"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SpeakerLabel::displayName(c.input, c.fallback), c.expected);
  }
}

TEST(SpeakerLabel, LabelsPerSpeaker) {
  EXPECT_EQ(SpeakerLabel::label(Speaker::meTyped, "Nova", ""), "Me (typed)");
  // The typed suffix is added after cleaning, so "Sam: " loses its colon and space first.
  EXPECT_EQ(SpeakerLabel::label(Speaker::meTyped, "Nova", "Sam: "), "Sam (typed)");
  EXPECT_EQ(SpeakerLabel::label(Speaker::me, "Nova", "Sam"), "Sam");
  EXPECT_EQ(SpeakerLabel::label(Speaker::me, "Nova", " \n"), "Me");
  EXPECT_EQ(SpeakerLabel::label(Speaker::tavro, "  Nova:Prime ", "Sam"), "Nova Prime");
  // A lone colon cleans to nothing, so the built-in name is used.
  EXPECT_EQ(SpeakerLabel::label(Speaker::tavro, ":", "Sam"), "Tavro");
}

TEST(SpeakerLabel, IsBlank) {
  EXPECT_TRUE(SpeakerLabel::isBlank(""));
  EXPECT_TRUE(SpeakerLabel::isBlank(" : \t"));
  EXPECT_FALSE(SpeakerLabel::isBlank(" x "));
}

TEST(Speaker, TextValuesAreExact) {
  struct Case {
    std::string text;
    std::optional<Speaker> expected;
  };
  const std::vector<Case> cases = {
      {"Tavro", Speaker::tavro},   {"Me", Speaker::me},     {"Me (typed)", Speaker::meTyped},
      {"me", std::nullopt},        {"tavro", std::nullopt}, {"Me ", std::nullopt},
      {"Me(typed)", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(speakerFromText(c.text), c.expected);
  }
  for (Speaker s : {Speaker::tavro, Speaker::me, Speaker::meTyped}) {
    EXPECT_EQ(speakerFromText(toText(s)), s);
  }
}

TEST(TranscriptSegment, EqualityComparesEveryField) {
  const Date at = dateFromSeconds(1000);
  const TranscriptSegment base{Speaker::me, "hello", at, std::nullopt, std::nullopt};
  TranscriptSegment joined = base;
  joined.reason = "join";
  TranscriptSegment taskZero = base;
  // A task number of zero must stay distinct from no task at all.
  taskZero.task = 0;
  TranscriptSegment later = base;
  later.finalizedAt = at + std::chrono::nanoseconds(1);
  EXPECT_EQ(base, base);
  EXPECT_NE(base, joined);
  EXPECT_NE(base, taskZero);
  EXPECT_NE(base, later);
}

TEST(LogEvent, EqualityNeedsSameCaseAndPayload) {
  const Date at = dateFromSeconds(5);
  EXPECT_EQ(LogEvent(LogEvents::SessionStarted{at}), LogEvent(LogEvents::SessionStarted{at}));
  // Both events carry the same date, so only the kind of event can tell them apart.
  EXPECT_NE(LogEvent(LogEvents::SessionStarted{at}), LogEvent(LogEvents::SessionStopped{at}));
  EXPECT_NE(LogEvent(LogEvents::CaptureRestarted{at, "a"}),
            LogEvent(LogEvents::CaptureRestarted{at, "b"}));
  EXPECT_NE(LogEvent(LogEvents::RetractLast{Speaker::me}),
            LogEvent(LogEvents::RetractLast{Speaker::tavro}));
}

}  // namespace
}  // namespace quillory
