/*
 * Drives the settings window through its own widgets and checks its ties to the session state in
 * both directions. A test builds the view with make, finds controls by object name, clicks or
 * types, then reads the state or the calls the fake operations recorded. In the other direction it
 * changes the state and expects the controls to follow. The fake leaves the state alone unless a
 * test installs an onCall handler that plays the model's part.
 */
#include "ui/settings/app_settings_view.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "session/session_state.h"
#include "tests/support/session/fake_session_operations.h"
#include "tests/ui/ui_test_support.h"
#include "tests/ui/windows/window_test_support.h"
#include "ui/forms/app_picker.h"
#include "ui/forms/color_well.h"

namespace quillory {
namespace {

class SettingsViewTest : public ::testing::Test {
 protected:
  void SetUp() override { uiApplication(); }

  // May be called twice in one test: the new view is built first, then the assignment destroys the
  // old one, so pointers to the old view's children dangle afterwards.
  AppSettingsView& make(bool isTestBuild = false) {
    view = std::make_unique<AppSettingsView>(state, operations, isTestBuild);
    view->show();
    return *view;
  }
  // A missing child is recorded as a failure but null is still returned, so a caller has to assert
  // before it uses the pointer.
  template <class T>
  T* find(const QString& name) {
    T* found = view->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }
  QStringList sectionTitles() {
    QStringList titles;
    for (QGroupBox* section : view->sections()) titles << section->title();
    return titles;
  }

  SessionState state;
  quillory::testing::FakeSessionOperations operations;
  // Declared last so that it is destroyed first, while the state and operations it was built on
  // still exist.
  std::unique_ptr<AppSettingsView> view;
};

TEST_F(SettingsViewTest, SixSectionsOnATestBuildFiveOtherwise) {
  make(true);
  EXPECT_EQ(sectionTitles(), (QStringList{"Tavro App", "Names", "Push-to-Talk", "Appearance",
                                          "Test Toggles", "Permissions"}));
  EXPECT_NE(view->findChild<QCheckBox*>("autoPunctuation"), nullptr);
  make(false);
  EXPECT_EQ(sectionTitles(),
            (QStringList{"Tavro App", "Names", "Push-to-Talk", "Appearance", "Permissions"}));
  // Looked up directly, because find would count the expected null as a failure.
  EXPECT_EQ(view->findChild<QCheckBox*>("autoPunctuation"), nullptr);
}

TEST_F(SettingsViewTest, FixedSizeFitsTheScreen) {
  make();
  const QSize area = QGuiApplication::primaryScreen()->availableGeometry().size();
  // With 800 by 600 usable pixels, for example, the expected size is 560 by 600. Equal minimum and
  // maximum sizes keep the user from resizing it.
  EXPECT_EQ(view->size(), QSize(560, 640).boundedTo(area));
  EXPECT_EQ(view->minimumSize(), view->maximumSize());
}

TEST_F(SettingsViewTest, ThePickerWritesTheChoiceAndFollowsTheSession) {
  state.setApps({{"org.alpha", "Alpha"}, {"org.beta", "Beta"}});
  make();
  auto* picker = find<AppPicker>("tavroAppPicker");
  ASSERT_NE(picker, nullptr);
  // The prompt at index 0 plus two apps make three entries, which puts Beta at index 2.
  ASSERT_EQ(picker->count(), 3);
  EXPECT_EQ(picker->currentText(), "Choose a running app");

  picker->setCurrentIndex(2);
  // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the signal is
  // sent by hand.
  emit picker->activated(2);
  EXPECT_EQ(state.selectedBundleID(), "org.beta");
  picker->setCurrentIndex(0);
  emit picker->activated(0);
  EXPECT_EQ(state.selectedBundleID(), std::nullopt);

  state.setApps({{"org.gamma", "Gamma (not running)"}, {"org.alpha", "Alpha"}});
  state.setSelectedBundleID("org.gamma");
  EXPECT_EQ(picker->currentText(), "Gamma (not running)");

  QPushButton* refresh = quillory::testing::button(*view, "Refresh");
  ASSERT_NE(refresh, nullptr);
  EXPECT_EQ(refresh->toolTip(), "Refresh");
  refresh->click();
  EXPECT_EQ(operations.count("refreshApps"), 1);

  state.setIsCapturing(true);
  EXPECT_FALSE(picker->isEnabled());
  EXPECT_FALSE(refresh->isEnabled());
  state.setIsCapturing(false);
  EXPECT_TRUE(picker->isEnabled());
  EXPECT_TRUE(refresh->isEnabled());
}

TEST_F(SettingsViewTest, NamesAreWrittenOnEveryEdit) {
  make();
  auto* tavro = find<QLineEdit>("tavroName");
  auto* me = find<QLineEdit>("userName");
  ASSERT_TRUE(tavro && me);
  EXPECT_EQ(tavro->placeholderText(), "Tavro name");
  EXPECT_EQ(me->placeholderText(), "Your name");

  std::vector<std::string> written;
  QObject::connect(&state, &SessionState::tavroNameChanged,
                   [&] { written.push_back(state.tavroName()); });
  QTest::keyClicks(tavro, "Mo b");
  // One write per key, with the space after "Mo" kept as typed. Trimming here could eat the space
  // between two words, since the field also follows the state.
  EXPECT_EQ(written, (std::vector<std::string>{"M", "Mo", "Mo ", "Mo b"}));
  QTest::keyClicks(me, "Sam");
  EXPECT_EQ(state.userName(), "Sam");

  state.setUserName("Alex");  // written elsewhere, e.g. by the setup guide
  EXPECT_EQ(me->text(), "Alex");
}

TEST_F(SettingsViewTest, APickedColourIsStoredRoundedAndCancelChangesNothing) {
  make();
  auto* well = find<ColorWell>("Me color");
  ASSERT_NE(well, nullptr);
  EXPECT_EQ(well->color(), CaptionColor::defaultUser());

  well->click();
  QColorDialog* picker = well->picker();
  ASSERT_NE(picker, nullptr);
  // The colour changes before the cancel, so a view that stored the dialog's live colour would
  // fail the checks below.
  picker->setCurrentColor(QColor::fromRgbF(0.5f, 0.1f, 0.999f));
  picker->reject();
  EXPECT_EQ(state.userColor(), CaptionColor::defaultUser());
  EXPECT_EQ(operations.count("saveCaptionColors"), 0);

  well->click();
  picker = well->picker();
  ASSERT_NE(picker, nullptr);
  picker->setCurrentColor(QColor::fromRgbF(0.5f, 0.1f, 0.999f));
  picker->accept();
  // Channels are rounded to whole bytes: 0.5 * 255 = 127.5 gives 128 (80), 0.1 * 255 = 25.5 gives
  // 26 (1A), and 0.999 * 255 = 254.7 gives 255 (FF). The state holds the rounded 128/255, not 0.5.
  EXPECT_EQ(state.userColor().hexString(), "#801AFF");
  EXPECT_DOUBLE_EQ(state.userColor().red, 128.0 / 255.0);
  EXPECT_EQ(operations.count("saveCaptionColors"), 1);
  EXPECT_EQ(well->color(), state.userColor());
  EXPECT_EQ(state.tavroColor(), CaptionColor::defaultTavro());

  // Closed with its window's close button: nothing either.
  find<ColorWell>("Caption background")->click();
  QColorDialog* background = find<ColorWell>("Caption background")->picker();
  ASSERT_NE(background, nullptr);
  background->setCurrentColor(Qt::red);
  background->close();
  EXPECT_EQ(state.captionBackground(), CaptionColor::defaultBackground());
  EXPECT_EQ(operations.count("saveCaptionColors"), 1);
}

TEST_F(SettingsViewTest, ResetColorsAndTheWellsFollowTheModel) {
  // Without this handler the click would be recorded but the colours, and so the well, would stay
  // as they were.
  operations.onCall = [this](const std::string& call) {
    if (call != "resetCaptionColors") return;
    state.setTavroColor(CaptionColor::defaultTavro());
    state.setUserColor(CaptionColor::defaultUser());
    state.setCaptionBackground(CaptionColor::defaultBackground());
  };
  state.setTavroColor(*CaptionColor::fromHex("#112233"));
  make();
  auto* tavroWell = find<ColorWell>("Default tavro color");
  ASSERT_NE(tavroWell, nullptr);
  EXPECT_EQ(tavroWell->color().hexString(), "#112233");
  EXPECT_EQ(tavroWell->toolTip(), "Color used when a tavro line has no saved profile.");
  QPushButton* reset = quillory::testing::button(*view, "Reset colors");
  ASSERT_NE(reset, nullptr);
  reset->click();
  EXPECT_EQ(operations.count("resetCaptionColors"), 1);
  EXPECT_EQ(tavroWell->color().hexString(), "#FF9EC7");
}

// A click asks the model for a value, and the box then shows the state. The first click asks for
// true and is turned down, so the second must ask for true again, and the third for false.
TEST_F(SettingsViewTest, TheAutoPunctuationToggleShowsWhatTheModelDecided) {
  make(true);
  auto* toggle = find<QCheckBox>("autoPunctuation");
  ASSERT_NE(toggle, nullptr);
  toggle->click();
  EXPECT_EQ(operations.last(), "setAutoPunctuation true");
  // The fake model kept it off: the toggle shows that.
  EXPECT_FALSE(toggle->isChecked());

  operations.onCall = [this](const std::string& call) {
    state.setBetaAutoPunctuation(call == "setAutoPunctuation true");
  };
  toggle->click();
  EXPECT_TRUE(toggle->isChecked());
  toggle->click();
  EXPECT_EQ(operations.last(), "setAutoPunctuation false");
  EXPECT_FALSE(toggle->isChecked());
}

}  // namespace
}  // namespace quillory
