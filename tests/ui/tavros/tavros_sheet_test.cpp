/*
 * Drives a TavrosSheet through its widgets, with a SessionState as its data and a fake that
 * records each operation as text. The fixture plays the session model between the two: apply()
 * reads a recorded call, edits a copy of the profile list and publishes it, and the sheet shows
 * the result. A test prepares the state, calls open(), then clicks or types and checks the
 * recorded call, the state and the widgets. row(), message() and formShown() read the open sheet,
 * so open() comes first. PronounPicker is checked on its own, by its drawn pixels.
 */
#include "ui/tavros/tavros_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <sys/stat.h>

#include "identification/tavro_library.h"
#include "session/session_state.h"
#include "tests/support/session/fake_session_operations.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_test_support.h"
#include "tests/ui/windows/window_test_support.h"
#include "ui/forms/color_well.h"
#include "ui/support/system_look.h"
#include "ui/tavros/profile_row.h"
#include "ui/tavros/pronoun_picker.h"

namespace quillory {
namespace {

using quillory::testing::button;
using quillory::testing::flushDeletions;

const Uuid miraID = *Uuid::fromText("11111111-2222-4333-8444-555555555555");
const Uuid oonaID = *Uuid::fromText("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");
// Shown when a capture brings no picture: this text while isCapturing is false, noFrame while it
// is true. A picture wins over both, so AddSnapshotToAProfile can capture one with no session
// running.
const std::string noSession = "Start a caption session first, then capture a snapshot.";
const std::string noFrame = "No tavro frame yet. Leave the session running and try again.";

class TavrosSheetTest : public ::testing::Test {
 protected:
  // uiApplication() comes first because Qt allows no widget before its application object exists.
  // The presented flag starts as true so that a test can see Done lower it.
  void SetUp() override {
    uiApplication();
    operations.tavrosFolder = folder.path();
    // What the session model does with the profile operations.
    operations.onCall = [this](const std::string& call) { apply(call); };
    state.setTavrosPresented(true);
  }

  // Reads a call of the form "name id rest" by position. In a renameProfile call the first space
  // is at 13, the 36 characters of the id start at 14 and the new name starts at 51. Calls without
  // an id, such as revealTavrosFolder, and ids of no listed profile publish nothing.
  void apply(const std::string& call) {
    const auto space = call.find(' ');
    if (space == std::string::npos || call.size() < space + 37) return;
    const std::string name = call.substr(0, space);
    const auto id = Uuid::fromText(call.substr(space + 1, 36));
    // A call that ends at the id, or with the space after it, has an empty rest. Testing the size
    // first keeps substr() from starting past the end, where it throws.
    const std::string rest = call.size() > space + 38 ? call.substr(space + 38) : "";
    auto profiles = state.profiles();
    auto found = std::find_if(profiles.begin(), profiles.end(),
                              [&](const TavroProfile& profile) { return profile.id == id; });
    if (found == profiles.end()) return;
    if (name == "renameProfile") {
      const std::string normalized = TavroLibrary::normalizedName(rest);
      // An empty name is dropped without publishing, so the sheet gets no signal to redraw the
      // field from.
      if (normalized.empty()) return;
      found->name = normalized;
    } else if (name == "deleteProfile") {
      profiles.erase(found);
    } else if (name == "removeSnapshot") {
      std::erase(found->snapshots, rest);
    } else if (name == "setProfileColor") {
      found->colorHex = rest;
    } else if (name == "setProfilePronoun") {
      found->pronoun = *TavroPronouns::fromRawValue(rest);
    }
    // The model reloads and republishes the list after every change it saves, also when the
    // list comes out as it was ("Mary " is stored as "Mary").
    if (profiles == state.profiles()) {
      // Calls that name a listed profile but match no branch, such as revealProfileFolder and
      // addSnapshot, end here too, so the signal also follows them.
      emit state.profilesChanged();
    } else {
      state.setProfiles(profiles);
    }
  }

  TavrosSheet& open() {
    sheet = std::make_unique<TavrosSheet>(state, operations);
    sheet->show();
    return *sheet;
  }
  // Mira has one readable picture followed by three names that must not be shown as pictures; Oona
  // has no snapshots and a colour that does not parse. The function has to return void, because
  // ASSERT_EQ leaves it with a plain return.
  void addProfiles() {
    quillory::testing::writePicture(folder / miraID.text() / "snapshot.png", 96, 128,
                                    qRgb(200, 120, 160));
    // A FIFO where a picture should be would block a plain read.
    const auto fifo = folder / miraID.text() / "snapshot-fifo.png";
    // Comes after writePicture(), because mkfifo() does not create Mira's folder.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The order of the names counts: a test clicks the second delete button and expects
    // snapshot-gone.png to be removed.
    state.setProfiles({
        TavroProfile{miraID,
                     "Mira",
                     "#7FD4A0",
                     {"snapshot.png", "snapshot-gone.png", "../x.png", "snapshot-fifo.png"},
                     TavroPronoun::she},
        TavroProfile{oonaID, "Oona", "not a colour", {}, TavroPronoun::they},
    });
  }
  // Null when the profile has no row. After a delete, the tests call flushDeletions() before they
  // look for the row again.
  ProfileRow* row(const Uuid& id) {
    return sheet->findChild<ProfileRow*>("profile-" + QString::fromStdString(id.text()));
  }
  QLineEdit* nameField(const Uuid& id) { return row(id)->findChild<QLineEdit*>("profileName"); }
  // Gives the text only while the label is shown, so text left in a hidden label counts as no
  // message. isVisibleTo() asks whether the label would show along with the sheet, whether or not
  // the sheet is on screen.
  QString message() {
    auto* label = sheet->findChild<QLabel*>("message");
    return label->isVisibleTo(sheet.get()) ? label->text() : QString();
  }
  bool formShown() { return sheet->findChild<QWidget*>("addTavroForm")->isVisibleTo(sheet.get()); }

  quillory::testing::TempDir folder;
  SessionState state;
  quillory::testing::FakeSessionOperations operations;
  // Declared last, so it is destroyed first, while the state and the operations it was built with
  // still exist.
  std::unique_ptr<TavrosSheet> sheet;
};

TEST_F(TavrosSheetTest, WithNoProfilesTheListSaysSoAndTheFooterStays) {
  open();
  auto* none = sheet->findChild<QLabel*>("noTavros");
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->isVisibleTo(sheet.get()));
  EXPECT_EQ(none->text(), "No tavros yet.");
  EXPECT_FALSE(formShown());
  EXPECT_TRUE(message().isEmpty());
  ASSERT_NE(button(*sheet, QString::fromUtf8("Add tavro\u2026")), nullptr);
  ASSERT_NE(button(*sheet, "Done"), nullptr);
  button(*sheet, "Show in Folder")->click();
  EXPECT_EQ(operations.last(), "revealTavrosFolder");
  // Return belongs to Done only while the form is closed; with the form open, Save is the default
  // and Done is gone.
  EXPECT_TRUE(button(*sheet, "Done")->isDefault());
  button(*sheet, "Done")->click();
  EXPECT_FALSE(state.tavrosPresented());
}

TEST_F(TavrosSheetTest, RowsShowTheProfilesAndAMissingSnapshotAsAnOutline) {
  addProfiles();
  open();
  EXPECT_FALSE(sheet->findChild<QLabel*>("noTavros")->isVisibleTo(sheet.get()));
  ASSERT_NE(row(miraID), nullptr);
  ASSERT_NE(row(oonaID), nullptr);
  EXPECT_EQ(nameField(miraID)->text(), "Mira");
  EXPECT_TRUE(row(miraID)->findChild<QToolButton*>("She")->isChecked());
  EXPECT_EQ(row(miraID)->findChild<ColorWell*>("profileColor")->color().hexString(), "#7FD4A0");
  // A colour text that does not parse shows the default tavro colour.
  EXPECT_EQ(row(oonaID)->findChild<ColorWell*>("profileColor")->color(), state.tavroColor());

  EXPECT_EQ(row(miraID)->findChildren<QLabel*>("snapshotPicture").size(), 1);
  // A file that is not there, a name that is no plain file name and a FIFO are outlines.
  const auto missing = row(miraID)->findChildren<QLabel*>("missingSnapshot");
  ASSERT_EQ(missing.size(), 3);
  ASSERT_NE(missing.front()->pixmap().size(), QSize());
  auto deletes = row(miraID)->findChildren<QPushButton*>("deleteSnapshot");
  ASSERT_EQ(deletes.size(), 4);
  deletes[1]->click();
  EXPECT_EQ(operations.last(), "removeSnapshot " + miraID.text() + " snapshot-gone.png");
  flushDeletions();
  EXPECT_EQ(row(miraID)->findChildren<QPushButton*>("deleteSnapshot").size(), 3);
  // Only "Add snapshot" is left on a profile without snapshots.
  EXPECT_TRUE(row(oonaID)->findChildren<QWidget*>("snapshot").isEmpty());
  EXPECT_NE(row(oonaID)->findChild<QPushButton*>("addSnapshot"), nullptr);
}

// A link in place of a profile folder leads out of the library: nothing behind it is shown.
TEST_F(TavrosSheetTest, ALinkedProfileFolderShowsNoPictureFromOutside) {
  quillory::testing::TempDir outside;
  quillory::testing::writePicture(outside / "snapshot.png", 96, 128, qRgb(200, 120, 160));
  // The link takes the place of Oona's folder, so nothing may exist at that path before. Behind it
  // lies a readable picture with the listed name, so it is the link, not a missing file, that
  // makes the outline.
  std::filesystem::create_directory_symlink(outside.path(), folder / oonaID.text());
  state.setProfiles({TavroProfile{oonaID, "Oona", "#7FD4A0", {"snapshot.png"}, TavroPronoun::they}});
  open();
  EXPECT_TRUE(row(oonaID)->findChildren<QLabel*>("snapshotPicture").isEmpty());
  EXPECT_EQ(row(oonaID)->findChildren<QLabel*>("missingSnapshot").size(), 1);
}

// Keystrokes rename the profile and republish the list while the user is still typing. A redraw
// that wrote the stored name back would drop the space after "Mary" and turn the next letters into
// "MaryAnn", so a focused field keeps its own text.
TEST_F(TavrosSheetTest, MaryAnnCanBeTypedWholeWhileEveryEditReachesTheModel) {
  addProfiles();
  open();
  sheet->activateWindow();
  // A widget has keyboard focus only in the active window, so this wait comes before the field
  // asks for focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
  QLineEdit* field = nameField(miraID);
  field->setFocus();
  ASSERT_TRUE(runUntil([field] { return field->hasFocus(); }));

  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  // The model ignores an empty name; the cleared field does not snap back while typed in.
  EXPECT_EQ(operations.last(), "renameProfile " + miraID.text() + " ");
  EXPECT_EQ(field->text().toStdString(), "");
  EXPECT_EQ(state.profiles()[0].name, "Mira");

  // Another edit republishes the list meanwhile.
  row(oonaID)->findChild<QToolButton*>("He")->click();
  // click() moves no keyboard focus, so the field still counts as being typed in and is not reset
  // to "Mira".
  EXPECT_EQ(field->text().toStdString(), "");

  QTest::keyClicks(field, "Mary ");
  EXPECT_EQ(state.profiles()[0].name, "Mary");
  EXPECT_EQ(field->text().toStdString(), "Mary ");
  QTest::keyClicks(field, "Ann");
  EXPECT_EQ(field->text().toStdString(), "Mary Ann");
  EXPECT_EQ(state.profiles()[0].name, "Mary Ann");
  // Typing sends "M", "Ma" and so on, and only one keystroke leaves the text at "Mary ". A second
  // such call would mean that the redraw had sent the name back to the model.
  EXPECT_EQ(operations.count("renameProfile " + miraID.text() + " Mary "), 1);

  QTest::keyClicks(field, "  ");
  EXPECT_EQ(field->text().toStdString(), "Mary Ann  ");
  // Once the field lets go, it shows the name as stored.
  nameField(oonaID)->setFocus();
  ASSERT_TRUE(runUntil([field] { return !field->hasFocus(); }));
  EXPECT_EQ(field->text().toStdString(), "Mary Ann");
}

TEST_F(TavrosSheetTest, PronounColourAndDeleteTakeEffectAtOnce) {
  addProfiles();
  open();
  row(oonaID)->findChild<QToolButton*>("He")->click();
  EXPECT_EQ(operations.last(), "setProfilePronoun " + oonaID.text() + " he");
  EXPECT_TRUE(row(oonaID)->findChild<QToolButton*>("He")->isChecked());

  auto* well = row(oonaID)->findChild<ColorWell*>("profileColor");
  well->click();
  ASSERT_NE(well->picker(), nullptr);
  well->picker()->setCurrentColor(QColor(0x12, 0x34, 0x56));
  well->picker()->reject();
  EXPECT_EQ(operations.count("setProfileColor"), 0);
  well->click();
  well->picker()->setCurrentColor(QColor(0x12, 0x34, 0x56));
  well->picker()->accept();
  EXPECT_EQ(operations.last(), "setProfileColor " + oonaID.text() + " #123456");
  // The same well is read after the list was republished: the row has to update in place, since a
  // rebuilt row would leave this pointer stale.
  EXPECT_EQ(well->color().hexString(), "#123456");

  row(miraID)->findChild<QPushButton*>("showProfileFolder")->click();
  EXPECT_EQ(operations.last(), "revealProfileFolder " + miraID.text());
  row(miraID)->findChild<QPushButton*>("deleteProfile")->click();
  EXPECT_EQ(operations.last(), "deleteProfile " + miraID.text());
  flushDeletions();
  EXPECT_EQ(row(miraID), nullptr);
  EXPECT_NE(row(oonaID), nullptr);
}

TEST_F(TavrosSheetTest, TheAddFormNeedsANameAndASnapshot) {
  state.setTavroColor(*CaptionColor::fromHex("#33AAAA"));
  open();
  button(*sheet, QString::fromUtf8("Add tavro\u2026"))->click();
  EXPECT_EQ(operations.last(), "logTavroFormShown");
  ASSERT_TRUE(formShown());
  QPushButton* save = button(*sheet, "Save");
  ASSERT_NE(save, nullptr);
  EXPECT_TRUE(save->isDefault());
  EXPECT_FALSE(save->isEnabled());
  EXPECT_TRUE(quillory::testing::buttons(*sheet, "Done").isEmpty());

  button(*sheet, "Capture snapshot")->click();
  EXPECT_EQ(message().toStdString(), noSession);
  state.setIsCapturing(true);
  button(*sheet, "Capture snapshot")->click();
  EXPECT_EQ(message().toStdString(), noFrame);

  operations.windowImage = quillory::testing::sampleBitmap(160, 120, 120, 200, 255);
  button(*sheet, "Capture snapshot")->click();
  EXPECT_TRUE(message().isEmpty());
  auto* picture = sheet->findChild<QLabel*>("draftPicture");
  EXPECT_TRUE(picture->isVisibleTo(sheet.get()));
  // The 160 by 120 picture is scaled by 0.75 and keeps its shape: 120 by 90.
  EXPECT_EQ(picture->pixmap().size(), QSize(120, 90));
  EXPECT_FALSE(save->isEnabled());

  auto* name = sheet->findChild<QLineEdit*>("draftName");
  QTest::keyClicks(name, "   ");
  EXPECT_FALSE(save->isEnabled());
  QTest::keyClicks(name, "Mira  Vale");
  EXPECT_TRUE(save->isEnabled());

  operations.addTavroResult = "Enter a name.";
  QTest::keyClick(name, Qt::Key_Return);  // Save is the default button
  // The name goes out as typed, with its three leading and two inner spaces, so the sheet does no
  // trimming. "they" is the pronoun of a draft in which none was picked.
  EXPECT_EQ(operations.last(), "addTavro    Mira  Vale they #33AAAA");
  EXPECT_EQ(message(), "Enter a name.");
  EXPECT_TRUE(formShown());

  operations.addTavroResult.reset();
  save->click();
  EXPECT_FALSE(formShown());
  EXPECT_TRUE(message().isEmpty());
}

// Cancel closes the form but leaves the capture's message; opening the form again clears both the
// message and the draft.
TEST_F(TavrosSheetTest, CancelKeepsTheMessageAndAddStartsFromAnEmptyDraft) {
  open();
  button(*sheet, QString::fromUtf8("Add tavro\u2026"))->click();
  QTest::keyClicks(sheet->findChild<QLineEdit*>("draftName"), "Mira");
  button(*sheet, "Capture snapshot")->click();
  button(*sheet, "Cancel")->click();
  EXPECT_FALSE(formShown());
  EXPECT_EQ(message().toStdString(), noSession);
  button(*sheet, QString::fromUtf8("Add tavro\u2026"))->click();
  EXPECT_TRUE(sheet->findChild<QLineEdit*>("draftName")->text().isEmpty());
  EXPECT_TRUE(message().isEmpty());
}

TEST_F(TavrosSheetTest, TheModelsRequestOpensTheFormWithItsSnapshot) {
  state.setPendingSnapshot(quillory::testing::sampleBitmap(64, 64, 255, 160, 200));
  state.setPresentAddTavro(true);
  open();
  EXPECT_TRUE(formShown());
  EXPECT_TRUE(message().isEmpty());
  // The sheet takes the picture out of the state and lowers the flag, so the second request below
  // finds no picture left from the first.
  EXPECT_EQ(state.pendingSnapshot(), std::nullopt);
  EXPECT_FALSE(state.presentAddTavro());
  EXPECT_TRUE(sheet->model().draftImage.has_value());

  // Asked again while the sheet is open, with no picture and a session running.
  button(*sheet, "Cancel")->click();
  // Decides the message: the request brings no picture, and with a session running that means
  // noFrame, not noSession.
  state.setIsCapturing(true);
  state.setPresentAddTavro(true);
  EXPECT_TRUE(formShown());
  EXPECT_EQ(message().toStdString(), noFrame);
  EXPECT_FALSE(sheet->model().draftImage.has_value());
  EXPECT_FALSE(state.presentAddTavro());
}

TEST_F(TavrosSheetTest, AddSnapshotToAProfile) {
  addProfiles();
  open();
  QPushButton* add = row(oonaID)->findChild<QPushButton*>("addSnapshot");
  add->click();
  EXPECT_EQ(message().toStdString(), noSession);
  operations.windowImage = quillory::testing::sampleBitmap(8, 8, 10, 20, 30);
  operations.addSnapshotResult = "That tavro is gone.";
  add->click();
  EXPECT_EQ(operations.last(), "addSnapshot " + oonaID.text());
  EXPECT_EQ(message(), "That tavro is gone.");
  operations.addSnapshotResult.reset();
  add->click();
  EXPECT_TRUE(message().isEmpty());
}

TEST_F(TavrosSheetTest, ACaptureThatReturnsLateStillLandsUnlessTheSheetIsGone) {
  // Holds the answers back until completeHeld(), which lets other steps come between a capture's
  // request and its picture.
  operations.holdCompletions = true;
  operations.windowImage = quillory::testing::sampleBitmap(4, 4, 1, 2, 3);
  open();
  button(*sheet, QString::fromUtf8("Add tavro\u2026"))->click();
  button(*sheet, "Capture snapshot")->click();
  button(*sheet, "Cancel")->click();
  operations.completeHeld();
  EXPECT_TRUE(sheet->model().draftImage.has_value());

  // Closed before the picture came: the answer reaches nothing (the sanitizers watch this).
  button(*sheet, QString::fromUtf8("Add tavro\u2026"))->click();
  button(*sheet, "Capture snapshot")->click();
  ASSERT_EQ(operations.heldCompletions.size(), 1u);
  // Destroys the sheet with one answer outstanding. The callback still runs in completeHeld(), so
  // it must not touch the sheet without knowing that it exists.
  sheet.reset();
  operations.completeHeld();
  EXPECT_TRUE(operations.heldCompletions.empty());
}

// The chosen pronoun takes the accent: it stands out from the other segments at the contrast
// that marks a state, and its title reads on it. In a dark look its title still reads (there
// the accent's hue marks it, against dark grey).
TEST(PronounPicker, TheChosenSegmentIsMarkedAndItsTitleReads) {
  uiApplication();
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    PronounPicker picker;
    picker.setPronoun(TavroPronoun::she);
    if (dark) picker.setPalette(darkPalette());
    picker.show();
    QApplication::processEvents();
    const QImage picture = picker.grab().toImage();
    // geometry() counts from the parent's corner. That fits the picture's pixels as long as the
    // segments are direct children of the picker and the screen's pixel ratio is 1.
    const QRect chosen = picker.findChild<QToolButton*>("She")->geometry();
    const QRect other = picker.findChild<QToolButton*>("He")->geometry();
    // Inside the border, left of the title.
    const QColor fill = picture.pixelColor(chosen.left() + 3, chosen.center().y());
    const QColor otherFill = picture.pixelColor(other.left() + 3, other.center().y());
    if (!dark) {
      EXPECT_GE(SystemLook::contrast(fill, otherFill), SystemLook::stateContrast)
          << fill.name().toStdString() << " beside " << otherFill.name().toStdString();
    }
    const QColor title = picker.palette().color(QPalette::HighlightedText);
    EXPECT_GE(SystemLook::contrast(title, fill), SystemLook::readableContrast)
        << title.name().toStdString() << " on " << fill.name().toStdString();
    // The title is drawn: the segment holds more than its fill.
    EXPECT_GT(inkContrast(picture, chosen.adjusted(3, 3, -3, -3), fill), 2);
  }
}

}  // namespace
}  // namespace quillory
