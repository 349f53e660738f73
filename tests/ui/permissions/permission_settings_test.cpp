/*
 * Drives the permission rows as real widgets against a session state and a fake that records
 * operation calls. Setting a flag on the state must change the status labels, and clicking a
 * button must reach the fake as named calls. Widgets are found by object name: the row by its
 * title, then the parts inside it. The last cases lay the rows out and measure spacing and
 * contrast in both styles or looks.
 */
#include "ui/permissions/permission_settings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "session/session_state.h"
#include "tests/support/session/fake_session_operations.h"
#include "tests/ui/ui_test_support.h"
#include "ui/support/system_look.h"

namespace quillory {
namespace {

// Shared setup for the cases. A test calls make first, because the lookup helpers all search the
// widget held in rows.
class PermissionSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { uiApplication(); }

  // A second call builds the new widget and then destroys the old one, so references and child
  // pointers from an earlier call are no longer valid.
  PermissionSettings& make(PermissionRows::Style style) {
    rows = std::make_unique<PermissionSettings>(state, operations, style);
    return *rows;
  }
  // A missing row is reported but does not stop the test, and the helpers below use the pointer at
  // once, so the title must be the object name of an existing row.
  QWidget* row(const QString& title) {
    QWidget* found = rows->findChild<QWidget*>(title);
    EXPECT_NE(found, nullptr) << title.toStdString();
    return found;
  }
  QString status(const QString& title) { return row(title)->findChild<QLabel*>("status")->text(); }
  QPushButton* rowButton(const QString& title, const char* name) {
    return row(title)->findChild<QPushButton*>(name);
  }

  // The state and the fake are declared before rows, so they are destroyed after the widget that
  // was built with them.
  SessionState state;
  quillory::testing::FakeSessionOperations operations;
  std::unique_ptr<PermissionSettings> rows;
};

// These texts serve both as visible titles and as the object names of the rows.
const QStringList titles = {"Screen Recording", "Microphone", "Speech Recognition",
                            "Input Monitoring"};

TEST_F(PermissionSettingsTest, StatesFollowTheRepublishedFlags) {
  make(PermissionRows::Style::settings);
  for (const QString& title : titles) EXPECT_EQ(status(title), "Not granted") << title.toStdString();

  // No events are processed between the setters and the checks, so the labels must change within
  // the setter call.
  state.setMicGranted(true);
  state.setInputMonitorGranted(true);
  EXPECT_EQ(status("Microphone"), "Granted");
  EXPECT_EQ(status("Input Monitoring"), "Granted");
  EXPECT_EQ(status("Speech Recognition"), "Not granted");

  // A capture that started in this run proves Screen Recording whatever the probe says.
  state.setScreenProven(true);
  EXPECT_EQ(status("Screen Recording"), "Granted");
  // Proving the capture leaves the probe's own flag alone, which is why clearing the proof below
  // takes the row back to "Not granted".
  EXPECT_FALSE(state.screenGranted());
  state.setScreenProven(false);
  EXPECT_EQ(status("Screen Recording"), "Not granted");
}

TEST_F(PermissionSettingsTest, ButtonsAskTheModelAndOpenTheirPanes) {
  make(PermissionRows::Style::settings);
  struct Case {
    QString title;
    std::vector<std::string> requestCalls;
    QString settingsTitle;
    std::string settingsCall;
  };
  // The request calls are compared in order: Screen Recording asks and then refreshes. Input
  // Monitoring's request opens settings through a call of its own, different from the one its
  // second button makes.
  const std::vector<Case> cases = {
      {"Screen Recording", {"requestScreenRecording", "refreshPermissions"}, "How to Enable",
       "openPrivacySettings screenRecording"},
      {"Microphone", {"requestMicrophone"}, "Sound Settings", "openPrivacySettings microphone"},
      {"Speech Recognition", {"requestSpeech"}, "How to Enable",
       "openPrivacySettings speechRecognition"},
      {"Input Monitoring", {"openInputMonitoringSettings"}, "How to Enable",
       "openPrivacySettings inputMonitoring"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    QPushButton* request = rowButton(c.title, "request");
    QPushButton* settings = rowButton(c.title, "systemSettings");
    ASSERT_TRUE(request && settings);
    EXPECT_EQ(request->text(), "Request");
    EXPECT_EQ(request->toolTip(), "Request " + c.title);
    EXPECT_EQ(settings->text(), c.settingsTitle);
    EXPECT_EQ(settings->toolTip(), c.settingsTitle);
    // Cleared before each click, so the exact comparison also catches an extra call.
    operations.calls.clear();
    request->click();
    EXPECT_EQ(operations.calls, c.requestCalls);
    operations.calls.clear();
    settings->click();
    EXPECT_EQ(operations.calls, (std::vector<std::string>{c.settingsCall}));
  }
  // Never disabled: a granted row asks again.
  state.setMicGranted(true);
  operations.calls.clear();
  rowButton("Microphone", "request")->click();
  EXPECT_EQ(operations.calls, (std::vector<std::string>{"requestMicrophone"}));
}

TEST_F(PermissionSettingsTest, GuideStepsHaveNoHelpTexts) {
  make(PermissionRows::Style::guide);
  for (const QString& title : titles) {
    SCOPED_TRACE(title.toStdString());
    EXPECT_TRUE(rowButton(title, "request")->toolTip().isEmpty());
    EXPECT_TRUE(rowButton(title, "systemSettings")->toolTip().isEmpty());
    // The guide's details must break over lines instead of forcing the row wide.
    EXPECT_TRUE(row(title)->findChild<QLabel*>("detail")->wordWrap());
  }
  rowButton("Speech Recognition", "systemSettings")->click();
  EXPECT_EQ(operations.last(), "openPrivacySettings speechRecognition");
}

// The status stands apart from the title at the desktop's usual spacing, not glued to it.
TEST_F(PermissionSettingsTest, TheStatusDoesNotTouchTheTitle) {
  for (auto style : {PermissionRows::Style::settings, PermissionRows::Style::guide}) {
    SCOPED_TRACE(style == PermissionRows::Style::settings ? "settings" : "guide");
    make(style).resize(520, 400);
    rows->show();
    // The label positions mean nothing until the layout has run, so pending events are handled
    // before measuring.
    QApplication::processEvents();
    for (const QString& title : titles) {
      SCOPED_TRACE(title.toStdString());
      auto* shownTitle = row(title)->findChild<QLabel*>("title");
      auto* shownStatus = row(title)->findChild<QLabel*>("status");
      ASSERT_TRUE(shownTitle && shownStatus);
      // QRect's right() is the last column inside the rectangle, hence the extra 1. A title ending
      // at column 79 and a status starting at 86 have 6 free pixels between them.
      const int gap = shownStatus->geometry().left() - shownTitle->geometry().right() - 1;
      // A style may return -1 here when it has no single spacing value; the minimum of 6 covers
      // that case.
      const int usual = rows->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
      EXPECT_GE(gap, std::max(usual, 6)) << gap << " px between the title and its status";
    }
  }
}

// "Granted" and "Not granted" read at the guidelines' contrast on what is drawn behind them:
// bare, as in the guide, and inside a section, as in the settings window; in a light look and
// after a switch to a dark one.
TEST_F(PermissionSettingsTest, EachStatusReadsOnWhatIsBehindIt) {
  // With one permission granted, the same picture holds both wordings: the Microphone row reads
  // "Granted" and the others "Not granted".
  state.setMicGranted(true);
  for (bool dark : {false, true}) {
    for (bool inSection : {false, true}) {
      SCOPED_TRACE(std::string(dark ? "dark" : "light") + (inSection ? ", in a section" : ""));
      // The window lives for one pass of the loop and deletes its child widgets when it goes, so
      // each combination starts afresh.
      QWidget window;
      auto* layout = new QVBoxLayout(&window);
      QWidget* holder = &window;
      if (inSection) {
        auto* section = new QGroupBox("Permissions", &window);
        layout->addWidget(section);
        // From here layout and holder mean the section, so the code that adds the rows is the same
        // for both arrangements.
        layout = new QVBoxLayout(section);
        holder = section;
      }
      auto* shown = new PermissionSettings(state, operations, PermissionRows::Style::settings,
                                           holder);
      layout->addWidget(shown);
      // The palette changes after the rows were built, so a status colour chosen once at
      // construction would fail in the dark look.
      if (dark) window.setPalette(darkPalette());
      window.resize(560, 420);
      window.show();
      QApplication::processEvents();
      // The whole window is pictured rather than the label alone, so the section's background is
      // included.
      const QImage picture = window.grab().toImage();
      for (const QString& title : titles) {
        SCOPED_TRACE(title.toStdString());
        auto* status = shown->findChild<QWidget*>(title)->findChild<QLabel*>("status");
        // The label's position is relative to its parent; mapping it to the window makes it match
        // the picture.
        const QRect area(status->mapTo(&window, QPoint(0, 0)), status->size());
        // The label draws no background: its corner shows what is behind it.
        const QColor behind = picture.pixelColor(area.topLeft());
        EXPECT_GE(inkContrast(picture, area, behind), SystemLook::readableContrast)
            << status->text().toStdString() << " in "
            << status->palette().color(QPalette::WindowText).name().toStdString() << " on "
            << behind.name().toStdString();
      }
    }
  }
}

}  // namespace
}  // namespace quillory
