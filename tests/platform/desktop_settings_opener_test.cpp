#include "platform/qt/desktop_settings_opener.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

class DesktopSettingsOpenerTest : public ::testing::Test {
 protected:
  DesktopSettingsOpenerTest() {
    opener.showInApp = [this](PrivacyPane pane) { shownInApp.push_back(pane); };
  }
  DesktopSettingsOpener opener;
  std::vector<PrivacyPane> shownInApp;
};

TEST_F(DesktopSettingsOpenerTest, TheMicrophoneOpensTheFirstInstalledSoundSettings) {
  std::vector<std::string> launched;
  opener.findProgram = [](const std::string& name) {
    return name == "systemsettings" || name == "pavucontrol" ? "/usr/bin/" + name
                                                              : std::string();
  };
  opener.launch = [&](const std::string& program, const std::vector<std::string>& arguments) {
    launched.push_back(program);
    for (const auto& a : arguments) launched.back() += " " + a;
    return true;
  };
  opener.open(PrivacyPane::microphone);
  EXPECT_EQ(launched, (std::vector<std::string>{"/usr/bin/systemsettings kcm_pulseaudio"}));
  EXPECT_TRUE(shownInApp.empty());
}

TEST_F(DesktopSettingsOpenerTest, PanesWithoutASettingsProgramAreExplainedInTheApp) {
  opener.findProgram = [](const std::string&) { return std::string(); };
  opener.open(PrivacyPane::microphone);
  opener.open(PrivacyPane::screenRecording);
  opener.open(PrivacyPane::inputMonitoring);
  EXPECT_EQ(shownInApp, (std::vector<PrivacyPane>{PrivacyPane::microphone,
                                                  PrivacyPane::screenRecording,
                                                  PrivacyPane::inputMonitoring}));
}

// The real lookup and launch: a sound-settings program of the test's own on PATH.
TEST_F(DesktopSettingsOpenerTest, StartsTheProgramFoundOnThePath) {
  testing::TempDir dir;
  const auto marker = dir / "started";
  const auto program = dir / "pavucontrol";
  testing::writeFile(program, "#!/bin/sh\n/usr/bin/touch '" + marker.string() + "'\n");
  chmod(program.c_str(), 0755);
  const char* path = std::getenv("PATH");
  const std::string saved = path ? path : "";
  setenv("PATH", dir.path().c_str(), 1);
  opener.open(PrivacyPane::microphone);
  setenv("PATH", saved.c_str(), 1);
  for (int i = 0; i < 200 && !std::filesystem::exists(marker); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(std::filesystem::exists(marker));
  EXPECT_TRUE(shownInApp.empty());
}

}  // namespace
}  // namespace quillory
