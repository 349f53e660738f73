/*
 * Follows the add form's draft, its open flag and its message through opening, capturing, saving
 * and cancelling. The model is plain data with methods and needs no widgets, so tests set fields
 * directly and read them back. The message carries the reason for a missing picture or a failed
 * save, and a later success clears it.
 */
#include "ui/tavros/tavros_sheet_model.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

// Two pixels by one at four bytes each make the 8 bytes.
BitmapImage picture() { return BitmapImage{2, 1, std::vector<uint8_t>(8, 200)}; }

const CaptionColor teal = *CaptionColor::fromHex("#33AAAA");

TEST(TavrosSheetModel, TheModelsRequestOpensTheFormWithWhatItCaptured) {
  struct Case {
    const char* name;
    std::optional<BitmapImage> pending;
    bool isCapturing;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"with a snapshot", picture(), false, ""},
      {"no session", std::nullopt, false, "Start a caption session first, then capture a snapshot."},
      {"no frame yet", std::nullopt, true,
       "No tavro frame yet. Leave the session running and try again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TavrosSheetModel model;
    // Leftovers from an earlier draft, so the checks show that opening the form resets them
    // instead of finding defaults.
    model.draftName = "Old";
    model.draftPronoun = TavroPronoun::she;
    model.message = "earlier";
    // The message depends on both arguments: with a picture it is empty, and without one the
    // capturing flag decides between "start a session" and "no frame yet".
    model.prepareAddForm(c.pending, teal, c.isCapturing);
    EXPECT_TRUE(model.adding);
    EXPECT_EQ(model.draftName, "");
    EXPECT_EQ(model.draftPronoun, TavroPronoun::they);
    EXPECT_EQ(model.draftColor, teal);
    EXPECT_EQ(model.draftImage, c.pending);
    EXPECT_EQ(model.message, c.message);
  }
}

TEST(TavrosSheetModel, CancelKeepsTheDraftAndAddStartsAfresh) {
  TavrosSheetModel model;
  model.prepareAddForm(std::nullopt, teal, false);
  model.draftName = "Mira";
  model.cancel();
  EXPECT_FALSE(model.adding);
  EXPECT_EQ(model.draftName, "Mira");
  EXPECT_EQ(model.message, "Start a caption session first, then capture a snapshot.");

  // Puts a picture into the cancelled draft, so that startAdding has a name, a picture and a
  // message to clear.
  model.captured(picture(), true);
  model.startAdding(CaptionColor::defaultUser());
  EXPECT_TRUE(model.adding);
  EXPECT_EQ(model.draftName, "");
  EXPECT_EQ(model.draftImage, std::nullopt);
  EXPECT_EQ(model.draftColor, CaptionColor::defaultUser());
  EXPECT_EQ(model.message, "");
}

TEST(TavrosSheetModel, SaveNeedsANameAndASnapshot) {
  struct Case {
    const char* name;
    std::string draftName;
    bool withImage;
    bool expected;
  };
  // A name counts when something other than white space is in it. Extra spaces around or between
  // words do not block saving.
  const std::vector<Case> cases = {
      {"both", "Mira", true, true},
      {"no snapshot", "Mira", false, false},
      {"empty name", "", true, false},
      {"white space only", " \t\n ", true, false},
      {"words with runs of spaces", "  Mary   Ann ", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TavrosSheetModel model;
    model.draftName = c.draftName;
    if (c.withImage) model.draftImage = picture();
    EXPECT_EQ(model.canSave(), c.expected);
  }
}

TEST(TavrosSheetModel, ASaveErrorStaysInTheForm) {
  TavrosSheetModel model;
  model.startAdding(teal);
  model.saved(std::string("Enter a name."));
  EXPECT_TRUE(model.adding);
  EXPECT_EQ(model.message, "Enter a name.");
  // No error means the save worked: the form closes and the earlier message goes away.
  model.saved(std::nullopt);
  EXPECT_FALSE(model.adding);
  EXPECT_EQ(model.message, "");
}

TEST(TavrosSheetModel, CapturesSetThePictureOrSayWhyNot) {
  TavrosSheetModel model;
  model.startAdding(teal);
  model.captured(std::nullopt, true);
  EXPECT_EQ(model.message, "No tavro frame yet. Leave the session running and try again.");
  model.captured(picture(), true);
  EXPECT_EQ(model.draftImage, picture());
  EXPECT_EQ(model.message, "");

  // False means no session is capturing, which selects the same text as in the add form.
  model.profileSnapshotMissing(false);
  EXPECT_EQ(model.message, "Start a caption session first, then capture a snapshot.");
  model.profileSnapshotAdded(std::string("That tavro is gone."));
  EXPECT_EQ(model.message, "That tavro is gone.");
  model.profileSnapshotAdded(std::nullopt);
  EXPECT_EQ(model.message, "");
}

TEST(TavrosSheetModel, ProfileColours) {
  TavroProfile profile;
  profile.colorHex = "#00FF00";
  EXPECT_EQ(profileColor(profile, teal), *CaptionColor::fromHex("#00FF00"));
  // Text that is not a hex colour falls back to the second argument instead of failing.
  profile.colorHex = "green";
  EXPECT_EQ(profileColor(profile, teal), teal);
}

}  // namespace
}  // namespace quillory
