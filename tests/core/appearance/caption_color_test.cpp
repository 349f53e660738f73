/*
 * Checks how caption colours turn into hex text and back, how a transcript line gets its colour,
 * and how colours are kept in a key-value store. Most tests walk a table of named cases and put
 * the name in the failure trace. Hex text is the link between the parts: the store holds colours
 * in that form and falls back to a default when the text can't be read, and profiles and line
 * stamps carry it too. The last test covers pronoun word forms, which share no state with the
 * colours.
 */
#include "core/appearance/caption_color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/appearance/caption_color_store.h"
#include "core/appearance/caption_line_style.h"
#include "core/appearance/tavro_profile.h"
#include "core/support/key_value_store.h"

namespace quillory {
namespace {

TEST(CaptionColor, ReadsHexTexts) {
  const CaptionColor pink(1, 158 / 255.0, 199 / 255.0, 1);
  struct Case {
    const char* name;
    std::string text;
    std::optional<CaptionColor> expected;
  };
  // Short forms double each digit: in #abc8 the a becomes 0xAA and the alpha digit 8 becomes 0x88,
  // which is 136. White space and # are dropped at the ends only, and what remains has to be
  // three, four, six or eight ASCII hex digits.
  const std::vector<Case> cases = {
      {"with #", "#FF9EC7", pink},
      {"without #", "FF9EC7", pink},
      {"lower case, spaces and line feed", "  #ff9ec7\n", pink},
      {"hashes at both ends", "##FF9EC7#", pink},
      {"opaque alpha digits", "#FF9EC7FF", pink},
      {"three digits", "#abc", CaptionColor(0xAA / 255.0, 0xBB / 255.0, 0xCC / 255.0, 1)},
      {"four digits", "#abc8", CaptionColor(0xAA / 255.0, 0xBB / 255.0, 0xCC / 255.0, 136 / 255.0)},
      {"black", "000", CaptionColor(0, 0, 0, 1)},
      {"five digits", "#ABCDE", std::nullopt},
      {"empty", "", std::nullopt},
      {"lone #", "#", std::nullopt},
      {"not hex", "#GGHHII", std::nullopt},
      {"plus sign", "+FFF", std::nullopt},
      {"inner space", "FF 9EC7", std::nullopt},
      {"inner #", "FF#9EC7", std::nullopt},
      {"nine digits", "#FF9EC7FF0", std::nullopt},
      {"full-width digits", "\uFF11\uFF12\uFF13", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CaptionColor::fromHex(c.text), c.expected);
  }
}

TEST(CaptionColor, WritesHexTextsThatReadBack) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    CaptionColor color;
    std::string hex;
  };
  // Each channel is clamped to 0..1, multiplied by 255 and rounded. For example 0.25 gives 63.75,
  // so 64 or 40 in hex, and 0.5 gives 127.5, so 128 or 80. Alpha digits appear only when the
  // rounded alpha is below 255: 0.999 gives 254.7 and rounds to opaque, while 0.998 gives 254.5
  // (just under the half) and is written as FE.
  const std::vector<Case> cases = {
      {"blue clamped", CaptionColor(0.5, 0.25, 1.2, 1), "#8040FF"},
      {"alpha rounds to opaque", CaptionColor(0.5, 0.25, 1.2, 0.999), "#8040FF"},
      {"alpha below", CaptionColor(0.5, 0.25, 1.2, 0.998), "#8040FFFE"},
      {"half rounds away from zero", CaptionColor(127.5 / 255, 0, 0, 1), "#800000"},
      {"negative and not a number", CaptionColor(-1, nan, 0, 1), "#000000"},
      {"transparent", CaptionColor(1, 1, 1, 0), "#FFFFFF00"},
      {"default tavro", CaptionColor::defaultTavro(), "#FF9EC7"},
      {"default user", CaptionColor::defaultUser(), "#7FC8FF"},
      {"default background", CaptionColor::defaultBackground(), "#142433"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.color.hexString(), c.hex);
    const auto back = CaptionColor::fromHex(c.hex);
    // The texts are compared rather than the colours, because rounding to bytes loses precision:
    // 0.5 reads back as 128 / 255.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->hexString(), c.hex);
  }
  // Fields set out of range by hand are still written as bytes.
  CaptionColor raw;
  // Assigning a field bypasses the clamping in the constructor, so the writer has to clamp for
  // itself.
  raw.red = 2;
  raw.green = -3;
  EXPECT_EQ(raw.hexString(), "#FF0000");
  EXPECT_EQ(CaptionColor(0.5, 0.25, 1.2, 1).blue, 1.0);
  // Comparisons with a NaN are false, so a plain minimum and maximum need not catch it; the
  // constructor has to turn it into 0.
  EXPECT_EQ(CaptionColor(nan, 0, 0, 1).red, 0.0);
}

TEST(CaptionLineStyle, ColorsEachLine) {
  const Uuid ava = *Uuid::fromText("11111111-1111-4111-8111-111111111111");
  const Uuid bea = *Uuid::fromText("22222222-2222-4222-8222-222222222222");
  // This id is valid but belongs to no entry in the profile list, which is how a deleted profile
  // looks to the lookup.
  const Uuid gone = *Uuid::fromText("33333333-3333-4333-8333-333333333333");
  const std::vector<TavroProfile> profiles = {
      {ava, "Ava", "#00FF00", {"snapshot.png"}, TavroPronoun::she},
      {bea, "Bea", "not a colour", {}, TavroPronoun::they},
  };
  const CaptionColor tavro(1, 0, 0), user(0, 0, 1);
  const CaptionColor green(0, 1, 0), grey(0x80 / 255.0, 0x80 / 255.0, 0x80 / 255.0);
  struct Case {
    const char* name;
    Speaker speaker;
    LineColorStamp stamp;
    CaptionColor expected;
  };
  // The order of choice for a tavro line is the profile's current colour, then the stamp, then the
  // general tavro colour. The stamp counts only when the line names a profile; with no id even a
  // readable #808080 is passed over. The user's lines ignore both profile and stamp.
  const std::vector<Case> cases = {
      {"user line naming a profile", Speaker::me, {ava, "#808080"}, user},
      {"typed note", Speaker::meTyped, {std::nullopt, "#808080"}, user},
      {"profile's current colour", Speaker::tavro, {ava, "#808080"}, green},
      {"profile with an unreadable colour uses the stamp", Speaker::tavro, {bea, "#808080"}, grey},
      {"no profile follows the tavro colour", Speaker::tavro, {std::nullopt, "#808080"}, tavro},
      {"deleted profile keeps its stamp", Speaker::tavro, {gone, "#808080"}, grey},
      {"deleted profile, unreadable stamp", Speaker::tavro, {gone, "junk"}, tavro},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CaptionLineStyle::color(c.speaker, c.stamp, profiles, tavro, user), c.expected);
  }
}

TEST(CaptionColorStore, LoadsDefaultsAndStoredColors) {
  MemoryKeyValueStore store;
  // The outer parentheses are needed because the preprocessor would otherwise split the macro's
  // arguments at the comma inside the braces.
  EXPECT_EQ(CaptionColorStore::loadSpeakerColors(store),
            (CaptionColorStore::SpeakerColors{CaptionColor::defaultTavro(),
                                              CaptionColor::defaultUser()}));
  EXPECT_EQ(CaptionColorStore::loadBackground(store), CaptionColor::defaultBackground());

  // One readable text, one text that is no hex colour and one value that isn't text at all: each
  // key falls back on its own, so the bad tavro entry does not cost the user's colour.
  store.setValue("userCaptionColor", std::string("#00FF00"));
  store.setValue("tavroCaptionColor", std::string("pink"));
  store.setValue("captionBackgroundColor", int64_t{7});
  const auto colors = CaptionColorStore::loadSpeakerColors(store);
  EXPECT_EQ(colors.user, CaptionColor(0, 1, 0));
  EXPECT_EQ(colors.tavro, CaptionColor::defaultTavro());
  EXPECT_EQ(CaptionColorStore::loadBackground(store), CaptionColor::defaultBackground());
}

TEST(CaptionColorStore, SavesHexTexts) {
  MemoryKeyValueStore store;
  CaptionColorStore::save(CaptionColor(1, 0, 0), CaptionColor(0, 0, 1, 0.5), CaptionColor(0, 0, 0),
                          store);
  EXPECT_EQ(store.string("tavroCaptionColor"), "#FF0000");
  // An alpha of 0.5 becomes 127.5, rounds to 128 and is stored as the extra digits 80.
  EXPECT_EQ(store.string("userCaptionColor"), "#0000FF80");
  EXPECT_EQ(store.string("captionBackgroundColor"), "#000000");
  CaptionColorStore::saveSpeakerColors(CaptionColor(0, 1, 0), CaptionColor(1, 1, 1), store);
  EXPECT_EQ(store.string("tavroCaptionColor"), "#00FF00");
  // Saving only the speaker colours must leave the stored background as it was.
  EXPECT_EQ(store.string("captionBackgroundColor"), "#000000");
  EXPECT_EQ(CaptionColorStore::loadSpeakerColors(store).user, CaptionColor(1, 1, 1));
}

TEST(TavroPronoun, WordFormsAndRawValues) {
  struct Case {
    TavroPronoun pronoun;
    const char *raw, *label, *object, *possessive;
  };
  const std::vector<Case> cases = {
      {TavroPronoun::he, "he", "He", "him", "his"},
      {TavroPronoun::she, "she", "She", "her", "her"},
      {TavroPronoun::they, "they", "They", "them", "their"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(TavroPronouns::rawValue(c.pronoun), c.raw);
    EXPECT_EQ(TavroPronouns::label(c.pronoun), c.label);
    EXPECT_EQ(TavroPronouns::object(c.pronoun), c.object);
    EXPECT_EQ(TavroPronouns::possessive(c.pronoun), c.possessive);
    EXPECT_EQ(TavroPronouns::fromRawValue(c.raw), c.pronoun);
  }
  // Raw values match exactly: neither case nor a trailing space is forgiven, and unknown text
  // gives nothing rather than the fallback.
  for (const char* text : {"He", "SHE", "they ", "", "it"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(TavroPronouns::fromRawValue(text), std::nullopt);
  }
  EXPECT_EQ(TavroPronouns::fallback, TavroPronoun::they);
}

}  // namespace
}  // namespace quillory
