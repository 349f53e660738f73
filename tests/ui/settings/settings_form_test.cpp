/*
 * Pins down text and rules that the settings form, the push-to-talk key control and the about
 * sheet take from plain functions. No widget or application object is created: each test passes in
 * values and compares what comes back. The order of sections and links is part of what is
 * compared.
 */
#include "ui/settings/settings_form.h"

#include <gtest/gtest.h>

#include "ui/about/about_sheet_text.h"
#include "ui/push_to_talk/push_to_talk_key_control_text.h"

namespace quillory {
namespace {

TEST(SettingsForm, TestToggleSectionOnlyOnATestBuild) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(SettingsForm::sections(true),
            (V{"Tavro App", "Names", "Push-to-Talk", "Appearance", "Test Toggles", "Permissions"}));
  EXPECT_EQ(SettingsForm::sections(false),
            (V{"Tavro App", "Names", "Push-to-Talk", "Appearance", "Permissions"}));
}

TEST(PushToTalkKeyControlText, ShowsTheKeyOrAsksForOne) {
  using Shown = PushToTalkKeyControlText::Shown;
  // The same key gives different text depending on the second argument: false shows the key and
  // offers to record one, true asks for a key press and offers to cancel.
  EXPECT_EQ(PushToTalkKeyControlText::shown(PushToTalkKey::defaultKey(), false),
            (Shown{"Right Super", "Right Super", "Record key\u2026"}));
  EXPECT_EQ(PushToTalkKeyControlText::shown(PushToTalkKey{PushToTalkKey::Kind::modifier, 55}, false)
                .key,
            "Left Super");
  EXPECT_EQ(PushToTalkKeyControlText::shown(PushToTalkKey::defaultKey(), true),
            (Shown{"Press a key\u2026", "Press a key", "Cancel"}));
}

TEST(AboutSheetText, BuildLinesAndTheirDefaults) {
  EXPECT_EQ(AboutSheetText::versionLine(BuildInfo{}), "Version 1.0 (1)");
  EXPECT_EQ(AboutSheetText::commitLine(BuildInfo{}), "Commit unknown");
  BuildInfo build;
  build.version = "2.3";
  build.buildNumber = "41";
  build.gitCommit = "0123abc";
  EXPECT_EQ(AboutSheetText::versionLine(build), "Version 2.3 (41)");
  EXPECT_EQ(AboutSheetText::commitLine(build), "Commit 0123abc");
}

TEST(AboutSheetText, OnlyAbsoluteWebAddressesOpen) {
  struct Case {
    const char* address;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"https://quillory.app/privacy", true},
      {"http://example.org", true},
      {"HTTPS://Example.org/a?b#c", true},
      {"https://user@example.org:8443/x", true},
      {"", false},
      {"quillory.app/privacy", false},
      {"/privacy", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:support@quillory.app", false},
      {"https://", false},
      {"https:///path", false},
      {"https://:443/", false},
      {"https://exa mple.org", false},
      {"https://example.org/\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(AboutSheetText::isWebAddress(c.address), c.expected);
  }

  BuildInfo build;
  build.privacyPolicyURL = "https://quillory.app/privacy";
  build.licenseURL = "license.html";
  // All three links come back in a fixed order even when they cannot be opened. The relative
  // "license.html" keeps its text but gets false as its last value, by the same rule as the cases
  // above.
  const auto links = AboutSheetText::links(build);
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0], (AboutSheetText::Link{"Privacy policy", "https://quillory.app/privacy", true}));
  EXPECT_EQ(links[1], (AboutSheetText::Link{"License", "license.html", false}));
  EXPECT_EQ(links[2], (AboutSheetText::Link{"Contact support", "", false}));
}

}  // namespace
}  // namespace quillory
