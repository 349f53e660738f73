/*
 * Checks the permission rows as plain data, before any widget shows them. Rows are built from a
 * set of flags and a style: the flags decide what is granted, and the style decides the detail and
 * help texts. The cases fix the row order first, because the later ones pick rows by index.
 */
#include "ui/permissions/permission_rows.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using PermissionRows::Flags;
using PermissionRows::Request;
using PermissionRows::Style;

// Reduces the rows to their granted marks in row order, so that one comparison covers the whole
// pattern and catches a flag that also changes another row.
std::vector<bool> granted(const Flags& flags) {
  std::vector<bool> shown;
  for (const auto& row : PermissionRows::rows(flags, Style::settings)) shown.push_back(row.granted);
  return shown;
}

TEST(PermissionRows, FourRowsWithTheirRequestsAndPanes) {
  const auto rows = PermissionRows::rows(Flags{}, Style::settings);
  // Ends the test on a wrong count, since the loop below indexes lists of four entries.
  ASSERT_EQ(rows.size(), 4u);
  const std::vector<std::string> titles = {"Screen Recording", "Microphone", "Speech Recognition",
                                           "Input Monitoring"};
  const std::vector<Request> requests = {Request::screenRecording, Request::microphone,
                                         Request::speechRecognition, Request::inputMonitoring};
  // Only the microphone has a settings program on this desktop; the others explain in the app.
  const std::vector<std::string> settingsTitles = {"How to Enable", "Sound Settings",
                                                   "How to Enable", "How to Enable"};
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(titles[i]);
    EXPECT_EQ(rows[i].title, titles[i]);
    EXPECT_EQ(rows[i].request, requests[i]);
    // The rows number their panes 0 to 3 in this order.
    EXPECT_EQ(PrivacyPanes::fromIndex(static_cast<int>(i)), rows[i].pane);
    // The request help is built from the row's title, for example "Request Microphone".
    EXPECT_EQ(rows[i].requestHelp, "Request " + titles[i]);
    EXPECT_EQ(rows[i].settingsTitle, settingsTitles[i]);
    EXPECT_EQ(rows[i].settingsHelp, settingsTitles[i]);
    EXPECT_FALSE(rows[i].detail.empty());
  }
}

TEST(PermissionRows, EachRowFollowsItsFlag) {
  struct Case {
    const char* name;
    Flags flags;
    std::vector<bool> expected;
  };
  // Two flags lead to the first row: either the screen probe or a proven capture is enough to
  // grant it. Fields that a case does not name keep their defaults, and the last case fills all
  // five flags by position.
  const std::vector<Case> cases = {
      {"nothing granted", Flags{}, {false, false, false, false}},
      {"screen probe", Flags{.screenGranted = true}, {true, false, false, false}},
      {"a capture started in this run", Flags{.screenProven = true}, {true, false, false, false}},
      {"microphone", Flags{.micGranted = true}, {false, true, false, false}},
      {"speech", Flags{.speechGranted = true}, {false, false, true, false}},
      {"input monitoring", Flags{.inputMonitorGranted = true}, {false, false, false, true}},
      {"everything", Flags{true, true, true, true, true}, {true, true, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(granted(c.flags), c.expected);
  }
  EXPECT_EQ(PermissionRows::statusText(true), "Granted");
  EXPECT_EQ(PermissionRows::statusText(false), "Not granted");
}

TEST(PermissionRows, TheGuideHasItsOwnDetailsAndNoHelpTexts) {
  const auto settings = PermissionRows::rows(Flags{}, Style::settings);
  // Only the proven flag is set, so the first row being granted shows that the guide follows it as
  // well. The flag does not affect the fields compared in the loop.
  const auto guide = PermissionRows::rows(Flags{.screenProven = true}, Style::guide);
  ASSERT_EQ(guide.size(), settings.size());
  EXPECT_TRUE(guide[0].granted);
  for (size_t i = 0; i < guide.size(); ++i) {
    SCOPED_TRACE(guide[i].title);
    EXPECT_EQ(guide[i].title, settings[i].title);
    EXPECT_EQ(guide[i].pane, settings[i].pane);
    EXPECT_EQ(guide[i].settingsTitle, settings[i].settingsTitle);
    // Titles, panes and button texts are shared by both styles; the details must differ in every
    // row.
    EXPECT_NE(guide[i].detail, settings[i].detail);
    EXPECT_TRUE(guide[i].requestHelp.empty());
    EXPECT_TRUE(guide[i].settingsHelp.empty());
  }
  // Index 3 is Input Monitoring, whose guide text must name the Right Super key.
  EXPECT_NE(guide[3].detail.find("Right Super"), std::string::npos);
}

}  // namespace
}  // namespace quillory
