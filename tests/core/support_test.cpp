/*
 * Checks the support code for Unicode text, calendar dates, UUIDs and a typed in-memory store. The
 * text tests count and cut by user-perceived character, not by byte or code point, and the prefix,
 * suffix and slicing results all follow from that. Dates are turned into calendar fields for a
 * named zone and back again. UUID text and stored values are written and then read back, including
 * input that must be refused.
 */
#include "core/support/date.h"
#include "core/support/key_value_store.h"
#include "core/support/text.h"
#include "core/support/uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace quillory {
namespace {

TEST(Text, CountsUserPerceivedCharacters) {
  struct Case {
    const char* name;
    std::string text;
    size_t count;
  };
  // The family emoji is five code points, three people linked by two zero-width joiners, yet
  // counts as one character. The pair "\r\n" also counts as one, which makes "a\r\nb" three.
  const std::vector<Case> cases = {
      {"ascii", "park.", 5},
      {"precomposed accent", "caf\u00e9", 4},
      {"combining accent", "cafe\u0301", 4},
      {"emoji with skin tone", "\U0001F44D\U0001F3FD!", 2},
      {"family emoji", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},
      {"crlf is one", "a\r\nb", 3},
      {"empty", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Text::characterCount(c.text), c.count);
    EXPECT_EQ(Text::characters(c.text).size(), c.count);
    // Joining the pieces must give back the same bytes, so splitting may not normalize "e" plus a
    // combining accent into one code point.
    EXPECT_EQ(Text::joined(Text::characters(c.text), ""), c.text);
  }
}

TEST(Text, TrimsAndSplitsAtUnicodeWhiteSpace) {
  // The no-break space and the line separator U+2028 count as white space here, although neither
  // is ASCII.
  EXPECT_EQ(Text::trimmed(" \t\n\u00a0hi there\u2028 "), "hi there");
  EXPECT_EQ(Text::trimmed(" \n "), "");
  EXPECT_EQ(Text::words("  one\ttwo\nthree\u3000four  "),
            (std::vector<std::string>{"one", "two", "three", "four"}));
  EXPECT_TRUE(Text::words(" \n").empty());
  EXPECT_EQ(Text::words("park. ok"), (std::vector<std::string>{"park.", "ok"}));
}

TEST(Text, CaseRules) {
  // Lowercasing leaves the sharp s alone, unlike the caseless comparison below, which treats it as
  // "ss".
  EXPECT_EQ(Text::lowercased("\u00c9COLE Stra\u00dfe"), "\u00e9cole stra\u00dfe");
  EXPECT_TRUE(Text::equalIgnoringCase("\u00c9cole", "\u00e9COLE"));
  EXPECT_TRUE(Text::equalIgnoringCase("STRASSE", "stra\u00dfe"));  // full case folding
  EXPECT_FALSE(Text::equalIgnoringCase("cafe", "caf\u00e9"));
  // Comparing raw bytes would give the opposite order, as 'B' (0x42) comes before 'a' (0x61).
  EXPECT_LT(Text::compareIgnoringCase("apple", "BANANA"), 0);
}

// Also under the C locale, where ICU's en_US_POSIX would put every capital first.
TEST(Text, LocalizedOrderIgnoresCase) {
  EXPECT_LT(Text::compareLocalizedIgnoringCase("Anna", "bert"), 0);
  EXPECT_LT(Text::compareLocalizedIgnoringCase("bert", "Cleo"), 0);
  EXPECT_EQ(Text::compareLocalizedIgnoringCase("Wren", "wREN"), 0);
  // Only case is ignored: an accent still makes two words differ.
  EXPECT_NE(Text::compareLocalizedIgnoringCase("cafe", "caf\u00e9"), 0);
  EXPECT_LT(Text::compareLocalizedIgnoringCase("\u00e9lan", "fable"), 0);  // accents sort as letters
}

TEST(Text, Categories) {
  EXPECT_TRUE(Text::isPunctuation(U'.'));
  EXPECT_TRUE(Text::isPunctuation(U'\u00bf'));
  // Unicode files the dollar sign under currency symbols, not punctuation, so the two classes do
  // not overlap here.
  EXPECT_FALSE(Text::isPunctuation(U'$'));
  EXPECT_TRUE(Text::isSymbol(U'$'));
  EXPECT_TRUE(Text::isNumber(U'\u00bd'));  // vulgar fraction one half
  EXPECT_TRUE(Text::isNumber(U'\u0663'));  // Arabic-Indic three
  EXPECT_TRUE(Text::isLetter(U'\u00e9'));
  EXPECT_FALSE(Text::isLetter(U'\u0301'));
  EXPECT_TRUE(Text::isControlOrFormat(U'\u200b'));
  EXPECT_TRUE(Text::isControlOrFormat(U'\n'));
  EXPECT_TRUE(Text::isWhiteSpace(U'\u00a0'));
  // The zero-width space is a format character in Unicode, so trimming white space would not
  // remove it.
  EXPECT_FALSE(Text::isWhiteSpace(U'\u200b'));
}

TEST(Text, IllFormedUtf8BecomesReplacementCharacter) {
  // The literal is split because "\xffb" would be read as one longer hex escape. The byte 0xFF
  // cannot occur in UTF-8 and turns into U+FFFD, encoded as EF BF BD.
  EXPECT_EQ(Text::utf8(Text::codePoints("a\xff"
                                        "b")),
            "a\xef\xbf\xbd"
            "b");
}

TEST(Text, CharacterPrefixesAndSuffixes) {
  struct Case {
    const char* name;
    std::string text;
    std::string part;
    bool starts;
    bool ends;
  };
  // A part matches only where it ends or begins on a character boundary. The thumbs-up without its
  // skin tone is therefore no prefix of the toned one, even though its bytes match. An empty part
  // matches at both ends.
  const std::vector<Case> cases = {
      {"ascii", "hello", "he", true, false},
      {"suffix", "hello", "llo", false, true},
      {"empty part", "abc", "", true, true},
      {"whole text", "caf\u00e9", "caf\u00e9", true, true},
      {"longer part", "ab", "abc", false, false},
      // The byte prefix "cafe" stops inside the character e + combining acute.
      {"prefix inside a character", "cafe\u0301 noir", "cafe", false, false},
      {"suffix starting with a combining mark", "cafe\u0301", "\u0301", false, false},
      {"emoji", "\U0001F44D\U0001F3FD ok", "\U0001F44D", false, false},
      {"emoji whole", "ok \U0001F44D\U0001F3FD", "\U0001F44D\U0001F3FD", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Text::startsWith(c.text, c.part), c.starts);
    EXPECT_EQ(Text::endsWith(c.text, c.part), c.ends);
  }
}

TEST(Text, CharacterSlicesAndClasses) {
  // The accented "e" is one character of two code points, so dropping four removes its accent too.
  EXPECT_EQ(Text::droppingCharacters("cafe\u0301 noir", 4), " noir");
  // Asking for more characters than there are yields an empty string, not an error.
  EXPECT_EQ(Text::droppingCharacters("ab", 5), "");
  EXPECT_EQ(Text::lastCharacters("\U0001F44D\U0001F3FDxy", 3), "\U0001F44D\U0001F3FDxy");
  EXPECT_EQ(Text::lastCharacters("abc\u00e9", 2), "c\u00e9");
  EXPECT_TRUE(Text::isLetterOrNumber("e\u0301"));
  EXPECT_TRUE(Text::isLetterOrNumber("\u0663"));
  // A mark on its own is neither letter nor number; above, it passed because a letter carries it.
  EXPECT_FALSE(Text::isLetterOrNumber("\u0301"));
  EXPECT_FALSE(Text::isLetterOrNumber("\U0001F44D"));
  EXPECT_FALSE(Text::isLetterOrNumber(""));
  EXPECT_TRUE(Text::isMark(U'\u0301'));
  EXPECT_EQ(Text::trimmingPunctuation("\u00ab\u00a1Hola!\u00bb"), "Hola");
  // Only punctuation is trimmed, so the dollar sign stays while the full stop goes.
  EXPECT_EQ(Text::trimmingPunctuation("$5."), "$5");
  EXPECT_EQ(Text::trimmingPunctuation("..."), "");
}

TEST(Date, CalendarFieldsInZone) {
  struct Case {
    const char* name;
    double seconds;
    std::string zone;
    CalendarFields expected;
  };
  // Fractions are cut towards the past, not towards zero: -0.5 falls in the last second of 1969,
  // where plain truncation would give the epoch itself.
  const std::vector<Case> cases = {
      {"epoch utc", 0, "UTC", {1970, 1, 1, 0, 0, 0}},
      {"seconds are cut", 59.999, "UTC", {1970, 1, 1, 0, 0, 59}},
      {"before epoch cut towards the past", -0.5, "UTC", {1969, 12, 31, 23, 59, 59}},
      // 2026-01-31T23:30:00Z is already February in Berlin and still January in New York.
      {"berlin next month", 1769902200, "Europe/Berlin", {2026, 2, 1, 0, 30, 0}},
      {"new york same month", 1769902200, "America/New_York", {2026, 1, 31, 18, 30, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(calendarFields(dateFromSeconds(c.seconds), TimeZone{c.zone}), c.expected);
  }
}

TEST(Date, FieldsRoundTripAndArithmetic) {
  const TimeZone berlin{"Europe/Berlin"};
  const CalendarFields fields{2026, 12, 21, 20, 29, 41};
  EXPECT_EQ(calendarFields(dateFromFields(fields, berlin), berlin), fields);
  const Date a = dateFromSeconds(100);
  EXPECT_DOUBLE_EQ(secondsBetween(a, addingSeconds(a, 1.35)), 1.35);
  // The result is the second date minus the first, so it is negative when the second is earlier.
  EXPECT_DOUBLE_EQ(secondsBetween(addingSeconds(a, 2), a), -2);
  EXPECT_FALSE(TimeZone::current().id.empty());
}

TEST(Uuid, TextIsUpperCaseAndRoundTrips) {
  const Uuid id = Uuid::random();
  const std::string text = id.text();
  ASSERT_EQ(text.size(), 36u);
  // Position 14 follows two hyphens and holds the version digit, which is 4 for random UUIDs.
  EXPECT_EQ(text[14], '4');
  for (char c : text) EXPECT_FALSE(c >= 'a' && c <= 'z') << text;
  EXPECT_EQ(Uuid::fromText(text), id);
  EXPECT_EQ(Uuid::fromText("0a1b2c3d-4e5f-4a7b-8c9d-0e1f2a3b4c5d")->text(),
            "0A1B2C3D-4E5F-4A7B-8C9D-0E1F2A3B4C5D");
  // The hyphens are required in their places: text without them fails, and so does an underscore
  // in place of the last one. The letter g is no hex digit.
  for (const char* bad :
       {"", "0a1b2c3d4e5f4a7b8c9d0e1f2a3b4c5d", "0a1b2c3d-4e5f-4a7b-8c9d-0e1f2a3b4c5g",
        "0a1b2c3d-4e5f-4a7b-8c9d_0e1f2a3b4c5d"}) {
    EXPECT_FALSE(Uuid::fromText(bad).has_value()) << bad;
  }
  std::set<Uuid> many;
  for (int i = 0; i < 1000; ++i) many.insert(Uuid::random());
  EXPECT_EQ(many.size(), 1000u);
}

TEST(MemoryKeyValueStore, TypedReadsRefuseOtherKinds) {
  MemoryKeyValueStore store;
  EXPECT_FALSE(store.string("k").has_value());
  store.setValue("k", std::string("modifier:54"));
  EXPECT_EQ(store.string("k"), "modifier:54");
  EXPECT_FALSE(store.boolean("k").has_value());
  // An integer can be read as a number, so callers need not know whether 14 or 13.5 was stored.
  store.setValue("n", int64_t{14});
  EXPECT_EQ(store.number("n"), 14.0);
  store.setValue("n", 13.5);
  EXPECT_EQ(store.number("n"), 13.5);
  store.setValue("words", std::vector<std::string>{"Nova", "Kai"});
  EXPECT_EQ(store.stringList("words")->size(), 2u);
  store.removeValue("k");
  EXPECT_FALSE(store.value("k").has_value());
}

}  // namespace
}  // namespace quillory
