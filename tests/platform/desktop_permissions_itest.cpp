// Needs the private sound server and X display of scripts/test (PULSE_SERVER, DISPLAY).
#include "platform/desktop/desktop_permissions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/platform/audio_test_support.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

class DesktopPermissionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("PULSE_SERVER") || !std::getenv("DISPLAY")) {
      GTEST_SKIP() << "needs the sound server and display of scripts/test";
    }
  }
};

TEST_F(DesktopPermissionsTest, TheTestDesktopGrantsAllThree) {
  DesktopPermissions permissions;
  EXPECT_TRUE(permissions.screenCaptureAllowed());
  EXPECT_EQ(permissions.microphone(), Permissions::Status::authorized);
  EXPECT_EQ(permissions.speechRecognition(), Permissions::Status::authorized);
  int answers = 0;
  permissions.requestMicrophone([&] { ++answers; });
  permissions.requestSpeechRecognition([&] { ++answers; });
  EXPECT_EQ(answers, 2);
}

TEST_F(DesktopPermissionsTest, NoDisplayNoModelAndNoSoundServerAreRefusals) {
  testing::TempDir empty;
  DesktopPermissions permissions(SphinxModel::inFolder(empty.path().string()), ":98765");
  EXPECT_FALSE(permissions.screenCaptureAllowed());
  EXPECT_EQ(permissions.speechRecognition(), Permissions::Status::denied);

  const std::string server = std::getenv("PULSE_SERVER");
  setenv("PULSE_SERVER", ("unix:" + (empty / "no-server").string()).c_str(), 1);
  EXPECT_EQ(permissions.microphone(), Permissions::Status::denied);
  setenv("PULSE_SERVER", server.c_str(), 1);
  EXPECT_EQ(permissions.microphone(), Permissions::Status::authorized);
}

// Without a microphone the server's default input is the output's monitor: captioning that as
// the user would write the tavro's words under the user's name.
TEST_F(DesktopPermissionsTest, AMonitorOfTheOutputIsNoMicrophone) {
  const std::string before = testing::output("pactl get-default-source");
  ASSERT_FALSE(before.empty());
  struct Restore {
    std::string source;
    ~Restore() { testing::run("pactl set-default-source " + source); }
  } restore{before.substr(0, before.find_last_not_of("\n") + 1)};
  ASSERT_TRUE(testing::run("pactl set-default-source quillory_out.monitor"));
  EXPECT_EQ(DesktopPermissions().microphone(), Permissions::Status::denied);
}

}  // namespace
}  // namespace quillory
