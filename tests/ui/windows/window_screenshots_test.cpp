/*
 * Saves pictures of the settings window, the setup guide and the sheets, each in a bare state and
 * then with data. The tests themselves check little more than that the widgets are found and the
 * picture files are not empty. The widgets read the fixture's state and operations, so the order
 * of state changes and shots decides what a picture shows. An inner block ends the life of the
 * first widget before the data for the next one is set.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "core/caption/custom_vocabulary.h"
#include "session/session_state.h"
#include "tests/support/session/fake_session_operations.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_test_support.h"
#include "tests/ui/windows/window_test_support.h"
#include "ui/about/about_sheet.h"
#include "ui/custom_words/custom_words_sheet.h"
#include "ui/settings/app_settings_view.h"
#include "ui/setup_guide/setup_guide_sheet.h"
#include "ui/tavros/tavros_sheet.h"

namespace quillory {
namespace {

// Pictures of the settings window, the setup guide and the sheets, empty and filled, for a
// person to look at.
class WindowScreenshots : public ::testing::Test {
 protected:
  void SetUp() override {
    uiApplication();
    // The same folder under which the TavrosSheet test writes its snapshots.
    operations.tavrosFolder = folder.path();
  }

  // The widget is shown and given 30 ms of event loop first, so that layout and queued updates are
  // done before the grab. A missing file has size 0, so a failed save fails the check too, unless
  // an older picture is still there.
  void shoot(QWidget& widget, const QString& name) {
    widget.show();
    settle(30);
    const QString path = saveScreenshot(widget, name);
    EXPECT_GT(QFileInfo(path).size(), 0) << path.toStdString();
  }
  // The whole of a scrolling form, beyond what its window shows.
  void shootScrolled(QWidget& root, const QString& scrollName, const QString& name) {
    auto* scroll = root.findChild<QScrollArea*>(scrollName);
    ASSERT_NE(scroll, nullptr);
    QWidget* content = scroll->widget();
    // Keeps the width the viewport gives and takes the full height the content asks for, so the
    // grab includes rows that would need scrolling. The viewport has its final width only after
    // layout, which is why shoot() on the whole widget comes first.
    content->resize(scroll->viewport()->width(), content->sizeHint().height());
    shoot(*content, name);
  }
  void fill() {
    state.setApps({{"org.example.Lumen", "Lumen"}, {"org.example.Pixie", "Pixie Talk"}});
    // One of the two apps just set, so the selection is found in the list.
    state.setSelectedBundleID(std::string("org.example.Lumen"));
    state.setTavroName("Mira");
    state.setUserName("Sam");
    // fromHex() returns an optional that is read without a check, so the text has to be a valid
    // colour.
    state.setUserColor(*CaptionColor::fromHex("#9BE37D"));
    state.setCaptionBackground(*CaptionColor::fromHex("#1E1A2E"));
    state.setPushToTalkKey(PushToTalkKey{PushToTalkKey::Kind::modifier, 61});
    state.setBetaAutoPunctuation(true);
    state.setScreenProven(true);
    state.setMicGranted(true);
    state.setSpeechGranted(true);
  }

  quillory::testing::TempDir folder;
  SessionState state;
  quillory::testing::FakeSessionOperations operations;
};

TEST_F(WindowScreenshots, SettingsWindow) {
  {
    AppSettingsView view(state, operations, false);
    shoot(view, "settings-empty");
    shootScrolled(view, "settingsScroll", "settings-empty-whole");
  }
  fill();
  AppSettingsView view(state, operations, true);
  shoot(view, "settings-filled");
  shootScrolled(view, "settingsScroll", "settings-filled-whole");
  // Changed while the view is open, so this picture shows how the existing widgets follow the
  // state. The content's height is measured again for it.
  state.setIsRecordingPushToTalkKey(true);
  state.setIsCapturing(true);
  shootScrolled(view, "settingsScroll", "settings-recording-key-while-capturing");
}

TEST_F(WindowScreenshots, SetupGuide) {
  {
    // The callback does nothing, since no button of the guide is clicked here.
    SetupGuideSheet guide(state, operations, [] {});
    guide.resize(640, 640);
    shoot(guide, "setup-guide-empty");
    shootScrolled(guide, "setupScroll", "setup-guide-empty-whole");
  }
  fill();
  SetupGuideSheet guide(state, operations, [] {});
  guide.resize(640, 640);
  shoot(guide, "setup-guide-filled");
  shootScrolled(guide, "setupScroll", "setup-guide-filled-whole");
}

TEST_F(WindowScreenshots, CustomWordsSheet) {
  {
    CustomWordsSheet sheet(state, operations);
    shoot(sheet, "custom-words-empty");
  }
  state.setCustomWords(CustomVocabulary::builtInWords());
  // The draft is set apart from the word list, so the picture has text still being entered as well
  // as finished words.
  state.setCustomWordDraft("Quillon");
  CustomWordsSheet sheet(state, operations);
  shoot(sheet, "custom-words-filled");
}

TEST_F(WindowScreenshots, AboutSheet) {
  {
    AboutSheet sheet(BuildInfo{}, nullptr);
    shoot(sheet, "about-defaults");
  }
  BuildInfo build;
  build.version = "1.4";
  build.buildNumber = "212";
  build.gitCommit = "9f2c4e1a7b3d";
  build.privacyPolicyURL = "https://quillory.app/privacy";
  build.licenseURL = "https://quillory.app/license";
  build.supportPageURL = "support.html";  // not a web address: shown disabled
  AboutSheet sheet(build, nullptr);
  shoot(sheet, "about-filled");
}

TEST_F(WindowScreenshots, TavrosSheet) {
  {
    TavrosSheet sheet(state, operations);
    shoot(sheet, "tavros-empty");
  }
  const Uuid mira = *Uuid::fromText("11111111-2222-4333-8444-555555555555");
  const Uuid oona = *Uuid::fromText("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");
  // Snapshots lie in a folder named after the profile's id. One is upright (90 by 120) and one
  // wide (160 by 90), so the list has to fit both shapes.
  quillory::testing::writePicture(folder / mira.text() / "snapshot.png", 90, 120,
                                  qRgb(230, 140, 180));
  quillory::testing::writePicture(folder / mira.text() / "snapshot-2.png", 160, 90,
                                  qRgb(140, 200, 230));
  // No file is written for "lost.png", so the list also has to cope with a snapshot that is named
  // but absent. Oona has no snapshots at all.
  state.setProfiles({
      TavroProfile{mira, "Mira", "#F29BC4", {"snapshot.png", "snapshot-2.png", "lost.png"},
                   TavroPronoun::she},
      TavroProfile{oona, "Oona", "#7FD4A0", {}, TavroPronoun::they},
  });
  TavrosSheet sheet(state, operations);
  sheet.resize(640, 460);
  shoot(sheet, "tavros-list");

  // Set before the capture click, so the fake operations have an image to offer.
  operations.windowImage = quillory::testing::sampleBitmap(160, 120, 120, 200, 255);
  quillory::testing::button(sheet, QString::fromUtf8("Add tavro\u2026"))->click();
  QTest::keyClicks(sheet.findChild<QLineEdit*>("draftName"), "Lumi");
  quillory::testing::button(sheet, "Capture snapshot")->click();
  shoot(sheet, "tavros-add-form");

  // Now there is no image while a session runs. Cancel leaves the filled form, and the same clicks
  // then lead to a capture that gets no frame.
  operations.windowImage.reset();
  state.setIsCapturing(true);
  quillory::testing::button(sheet, "Cancel")->click();
  quillory::testing::button(sheet, QString::fromUtf8("Add tavro\u2026"))->click();
  quillory::testing::button(sheet, "Capture snapshot")->click();
  shoot(sheet, "tavros-add-form-no-frame");
}

}  // namespace
}  // namespace quillory
