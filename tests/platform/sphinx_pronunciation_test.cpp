/*
 * Pins how a word gets phones when they must be put together from dictionary entries. The word is
 * cut into lower-case parts, a part the lookup lacks is split further into words it has, and the
 * phones are joined with spaces. If a part cannot be covered completely, build returns nullopt
 * rather than a partial pronunciation.
 */
#include "platform/speech/sphinx_pronunciation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace quillory {
namespace {

using ::testing::ElementsAreArray;

TEST(SphinxPronunciation, PartsSplitAtHumpsDigitsAndMarks) {
  struct Case {
    std::string name, word;
    std::vector<std::string> parts;
  };
  // In a run of capitals the last one belongs to the lower-case letters after it, so "XMLParser"
  // breaks before the P and not after it.
  const std::vector<Case> cases = {
      {"camel case", "StarWhisker", {"star", "whisker"}},
      {"capital run", "XMLParser", {"xml", "parser"}},
      {"hyphen and apostrophe", "Jean-Luc's", {"jean", "luc", "s"}},
      {"digits", "R2D2", {"r", "2", "d", "2"}},
      {"one word", "Zorblax", {"zorblax"}},
      {"only marks", "--", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(SphinxPronunciation::parts(c.word), ElementsAreArray(c.parts));
  }
}

class SphinxPronunciationBuild : public ::testing::Test {
 protected:
  // Searches the map at call time, so entries a test adds later are found, and declaring the
  // lambda ahead of the map does no harm.
  SphinxPronunciation::Lookup lookup = [this](const std::string& word) {
    auto it = dictionary.find(word);
    return it == dictionary.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  // The entries "st" and "arw" spell "starw" but leave "hisker", which has no entry, so "star"
  // plus "whisker" is the only split that covers "starwhisker".
  std::map<std::string, std::string> dictionary = {
      {"star", "S T AA R"}, {"whisker", "W IH S K ER"}, {"st", "S T"},
      {"arw", "X"},         {"jean", "ZH AA N"},        {"luc", "L UW K"},
      {"moon", "M UW N"},   {"beam", "B IY M"},         {"moonbeam", "M UW N B IY M"}};
};

TEST_F(SphinxPronunciationBuild, PiecesTogetherDictionaryWords) {
  struct Case {
    std::string name, word;
    std::optional<std::string> phones;
  };
  const std::vector<Case> cases = {
      {"dictionary word in any case", "MoonBeam", "M UW N B IY M"},
      {"camel-case parts", "StarWhisker", "S T AA R W IH S K ER"},
      {"split inside one part, no two-letter pieces", "starwhisker", "S T AA R W IH S K ER"},
      {"hyphenated", "Jean-Luc", "ZH AA N L UW K"},
      {"a part that cannot be spelled", "Starzq", std::nullopt},
      {"nothing to spell", "--", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SphinxPronunciation::build(c.word, lookup), c.phones);
  }
}

TEST_F(SphinxPronunciationBuild, SplitPrefersFewestWords) {
  // The additions allow "moonb" + "eam" and "mo" + "onbeam" besides "moon" + "beam", each giving
  // three words with "star"; "moonbeam" + "star" needs two and must win.
  dictionary["moonb"] = "M UW N B";
  dictionary["eam"] = "IY M";
  dictionary["mo"] = "M OW";
  dictionary["onbeam"] = "-";
  EXPECT_THAT(SphinxPronunciation::dictionarySplit("moonbeamstar", lookup),
              ElementsAreArray(std::vector<std::string>{"moonbeam", "star"}));
  EXPECT_THAT(SphinxPronunciation::dictionarySplit("zzz", lookup), ::testing::IsEmpty());
}

}  // namespace
}  // namespace quillory
