/*
 * Checks the about sheet through its widgets: the build labels, which link buttons are enabled,
 * what reaches the opener callback, and closing by keyboard.
 */
#include "ui/about/about_sheet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "tests/ui/ui_test_support.h"
#include "tests/ui/windows/window_test_support.h"

namespace quillory {
namespace {

TEST(AboutSheet, ShowsTheBuildAndOpensOnlyWebLinks) {
  uiApplication();
  BuildInfo build;
  // One case of each kind: a web address, a local file and no address. Only the first is expected
  // to enable its button.
  build.privacyPolicyURL = "https://quillory.app/privacy";
  build.licenseURL = "file:///usr/share/doc/quillory/LICENSE";
  build.supportPageURL = "";
  std::vector<QUrl> opened;
  AboutSheet sheet(build, [&](const QUrl& url) { opened.push_back(url); });
  sheet.show();
  // The test sets no version or commit, so these texts come from the defaults.
  EXPECT_EQ(sheet.findChild<QLabel*>("version")->text(), "Version 1.0 (1)");
  EXPECT_EQ(sheet.findChild<QLabel*>("commit")->text(), "Commit unknown");

  QPushButton* privacy = quillory::testing::button(sheet, "Privacy policy");
  QPushButton* license = quillory::testing::button(sheet, "License");
  QPushButton* support = quillory::testing::button(sheet, "Contact support");
  // Stops here if a button is missing, before the pointers are used.
  ASSERT_TRUE(privacy && license && support);
  EXPECT_TRUE(privacy->isEnabled());
  EXPECT_FALSE(license->isEnabled());
  EXPECT_FALSE(support->isEnabled());
  privacy->click();
  // Clicking a disabled QPushButton emits nothing, so `opened` must still hold one address.
  license->click();
  EXPECT_EQ(opened, std::vector<QUrl>{QUrl("https://quillory.app/privacy")});
}

TEST(AboutSheet, ReturnClosesIt) {
  uiApplication();
  // No opener is needed, as no link is clicked.
  AboutSheet sheet(BuildInfo{}, nullptr);
  int finished = 0;
  QObject::connect(&sheet, &QDialog::finished, [&] { ++finished; });
  sheet.show();
  QTest::keyClick(&sheet, Qt::Key_Return);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(sheet.isVisible());
}

}  // namespace
}  // namespace quillory
