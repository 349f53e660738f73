// Needs the private X display of scripts/test (DISPLAY).
#include "platform/x11/x11_running_apps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/x11/x11_capture_content.h"
#include "tests/platform/audio_test_support.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::eventually;

// Asks for a new list on every call, so a test can poll it with eventually() while an app starts.
bool listed(X11RunningApps& apps, const std::string& bundleID) {
  const auto running = apps.runningApplications();
  return std::any_of(running.begin(), running.end(), [&](const RunningApplication& app) {
    return app.bundleID == bundleID;
  });
}

class X11RunningAppsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the display of scripts/test";
    // /proc shows every process of the machine: a name of this test's own keeps other runs of
    // the test app out of it.
    testAppID = "tavro_app_" + std::to_string(getpid());
    // The copy's file name is the identifier the tests look up: process 4321 runs its app as
    // tavro_app_4321.
    testApp = dir / testAppID;
    std::filesystem::copy_file(QUILLORY_TAVRO_APP, testApp);
  }
  testing::TempDir dir;
  std::string testAppID;
  std::filesystem::path testApp;
  // Must stay declared before apps, which is constructed from it: members are built in this order
  // and destroyed in reverse.
  X11CaptureContent content;
  X11RunningApps apps{content};
};

TEST_F(X11RunningAppsTest, AnAppWithAWindowIsListedAndRunningUntilItQuits) {
  EXPECT_FALSE(apps.isRunning(testAppID));
  auto app = std::make_unique<ChildProcess>(std::vector<std::string>{testApp.string()});
  ASSERT_TRUE(eventually([&] { return listed(apps, testAppID); }, 5s));
  // Kept in a local because entry is an iterator into it.
  const auto running = apps.runningApplications();
  const auto entry = std::find_if(running.begin(), running.end(), [&](const RunningApplication& a) {
    return a.bundleID == testAppID;
  });
  ASSERT_NE(entry, running.end());
  EXPECT_EQ(entry->localizedName, "quillory-tavro-test");
  EXPECT_EQ(entry->activationPolicy, RunningApplication::ActivationPolicy::regular);
  EXPECT_TRUE(apps.isRunning(testAppID));
  // Ends the app in mid-test, which is why it is held by pointer. The process may take a moment to
  // go, so its end is polled for; the list is checked once after that.
  app.reset();
  EXPECT_TRUE(eventually([&] { return !apps.isRunning(testAppID); }, 5s));
  EXPECT_FALSE(listed(apps, testAppID));
}

TEST_F(X11RunningAppsTest, AProcessWithoutAWindowRunsButIsNotListed) {
  ChildProcess background({"sleep", "30"});
  // Waiting for the process first gives the next check its meaning: before sleep has started, it
  // would be unlisted anyway.
  EXPECT_TRUE(eventually([&] { return apps.isRunning("sleep"); }, 5s));
  EXPECT_FALSE(listed(apps, "sleep"));
  EXPECT_FALSE(apps.isRunning("no.such.app"));
  // An empty identifier matches no process.
  EXPECT_FALSE(apps.isRunning(""));
}

TEST_F(X11RunningAppsTest, ThisProcessKnowsItsOwnIdentifier) {
  EXPECT_EQ(apps.ownBundleID(), "platform_integration_tests");
}

TEST(X11RunningAppsAccess, WithoutADisplayNothingIsListedAndProcessesStillRun) {
  // With no display to connect to, the window side gives an empty list, while isRunning() must
  // still find processes.
  X11CaptureContent content(":98765");
  X11RunningApps apps(content);
  EXPECT_TRUE(apps.runningApplications().empty());
  ChildProcess background({"sleep", "30"});
  EXPECT_TRUE(eventually([&] { return apps.isRunning("sleep"); }, 5s));
}

}  // namespace
}  // namespace quillory
