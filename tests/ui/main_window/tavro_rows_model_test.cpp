/*
 * Checks the texts and choices of the main window's small rows as plain values, without building a
 * widget. The picker cases build option lists from profiles and then look an id up in the same
 * list, so id spelling and order matter to both steps. The other cases pass flags, names or
 * colours straight to static functions and compare the result.
 */
#include "ui/main_window/tavro_rows_model.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

// The id must be well-formed UUID text, because the parse result is dereferenced without a check.
TavroProfile profile(const char* id, const char* name) {
  return TavroProfile{*Uuid::fromText(id), name, "#FFFFFF", {}, TavroPronoun::they};
}

TEST(TavroPicker, AutoThenTheProfilesInTheModelsOrder) {
  using Option = TavroPicker::Option;
  // Without profiles the list is not empty: Auto is still offered.
  EXPECT_EQ(TavroPicker::options({}), (std::vector<Option>{{"Auto", "auto"}}));
  const auto options = TavroPicker::options({profile("00000000-0000-0000-0000-00000000000c", "Zed"),
                                             profile("00000000-0000-0000-0000-00000000000a", "Ann"),
                                             profile("00000000-0000-0000-0000-00000000000b", "Bo")});
  // The input order Zed, Ann, Bo is neither alphabetical nor by id, so any sorting would show
  // here. Ids come back in upper case: the one ending in 0c is listed as 0C.
  EXPECT_EQ(options, (std::vector<Option>{{"Auto", "auto"},
                                          {"Zed", "00000000-0000-0000-0000-00000000000C"},
                                          {"Ann", "00000000-0000-0000-0000-00000000000A"},
                                          {"Bo", "00000000-0000-0000-0000-00000000000B"}}));
  EXPECT_EQ(TavroPicker::selected(options, "auto"), 0u);
  EXPECT_EQ(TavroPicker::selected(options, "00000000-0000-0000-0000-00000000000A"), 2u);
  // An id that is not in the list gives no index, rather than falling back to Auto at 0.
  EXPECT_EQ(TavroPicker::selected(options, "00000000-0000-0000-0000-0000000000FF"), std::nullopt);
}

TEST(ActiveTavroLine, PossessiveByPronounAndTheSwatchFallsBackToTheTavroColor) {
  EXPECT_EQ(ActiveTavroLine::note("Aria", TavroPronoun::she),
            "Aria is active. New captions use her color. Default tavro color is for lines with no "
            "profile.");
  EXPECT_EQ(ActiveTavroLine::note("Bo", TavroPronoun::he),
            "Bo is active. New captions use his color. Default tavro color is for lines with no "
            "profile.");
  // A missing pronoun reads as "their".
  EXPECT_EQ(ActiveTavroLine::note("Cy", std::nullopt),
            "Cy is active. New captions use their color. Default tavro color is for lines with no "
            "profile.");
  const CaptionColor tavro = CaptionColor::defaultTavro();
  const CaptionColor green(0, 1, 0);
  // The fallback is used only without a colour of its own; green below wins over it.
  EXPECT_EQ(ActiveTavroLine::dotColor(std::nullopt, tavro), tavro);
  EXPECT_EQ(ActiveTavroLine::dotColor(green, tavro), green);
}

TEST(SnapshotBannerText, NamesTheProfileTwice) {
  EXPECT_EQ(SnapshotBannerText::text("Aria"),
            "Aria looked different for a moment. Add this snapshot to Aria?");
}

TEST(NoteEntry, LogOnlyANoteWithMoreThanWhiteSpace) {
  EXPECT_FALSE(NoteEntry::canLog(""));
  EXPECT_FALSE(NoteEntry::canLog("  \n\t "));
  // Spaces around the text do not matter as long as something else is there.
  EXPECT_TRUE(NoteEntry::canLog(" hi "));
}

TEST(FooterNote, BothRecognizersWinOverMicCaptioningOffWhichNeedsASession) {
  EXPECT_EQ(FooterNote::text(true, true, true), "Both recognizers are running");
  EXPECT_EQ(FooterNote::text(true, false, false), "Both recognizers are running");
  // With the first flag false, the second and third must both be true to give this text. Either
  // one alone gives the empty string, as the next two lines show.
  EXPECT_EQ(FooterNote::text(false, true, true), "Mic captioning is off. Typed notes still work.");
  EXPECT_EQ(FooterNote::text(false, true, false), "");
  EXPECT_EQ(FooterNote::text(false, false, true), "");
}

}  // namespace
}  // namespace quillory
