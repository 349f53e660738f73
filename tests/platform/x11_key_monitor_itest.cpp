#include "platform/x11/x11_input_monitoring.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "capture/push_to_talk/push_to_talk_monitor.h"
#include "private_x_server.h"
#include "runtime/manual_scheduler.h"
#include "tests/platform/audio_test_support.h"

namespace quillory {
namespace {

// X keycodes (evdev) of the keys injected; the virtual codes they stand for differ.
constexpr unsigned xSuperR = 134, xSuperL = 133, xSpace = 65, xA = 38;

class X11KeyMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    injector = XOpenDisplay(nullptr);
    ASSERT_NE(injector, nullptr) << "integration tests need the X display of scripts/test";
    monitor.onDown = [this] { ++downs; };
    monitor.onUp = [this] { ++ups; };
  }
  void TearDown() override {
    monitor.stop();
    if (injector != nullptr) {
      for (unsigned key : {xSuperR, xSuperL, xSpace, xA})
        XTestFakeKeyEvent(injector, key, False, 0);
      XSync(injector, False);
      XCloseDisplay(injector);
    }
  }

  void inject(unsigned keycode, bool press) {
    XTestFakeKeyEvent(injector, keycode, press ? True : False, 0);
    XSync(injector, False);
  }

  // Runs the main thread's posted work until the condition holds or five seconds pass; the
  // events come from the real server through the tap's thread.
  bool pumpUntil(const std::function<bool()>& condition) {
    return testing::eventually(
        [&] {
          scheduler.runPending();
          return condition();
        },
        std::chrono::seconds(5));
  }

  Display* injector = nullptr;
  X11InputMonitoring access;
  ManualScheduler scheduler;
  PushToTalkMonitor monitor{access, scheduler, PushToTalkKey::defaultKey()};
  int downs = 0;
  int ups = 0;
};

TEST_F(X11KeyMonitorTest, RightSuperDownAndUpGiveOneDownAndOneUp) {
  EXPECT_EQ(monitor.start(), "event tap listening. thread=main cgPreflight=true");
  inject(xSuperR, true);
  ASSERT_TRUE(pumpUntil([&] { return downs == 1; }));
  inject(xSuperR, false);
  ASSERT_TRUE(pumpUntil([&] { return ups == 1; }));
  EXPECT_EQ(downs, 1);
  EXPECT_FALSE(monitor.isHeld());
}

TEST_F(X11KeyMonitorTest, LeftSuperAndRepeatsWhileRightIsHeldGiveNothing) {
  monitor.start();
  inject(xSuperR, true);
  ASSERT_TRUE(pumpUntil([&] { return downs == 1; }));
  inject(xSuperR, true);  // a second press of a held key is a repeat
  inject(xSuperL, true);
  inject(xSuperL, false);
  // Left Super changes nothing; releasing Right is the only edge, so once it arrives every
  // earlier event has been handled too.
  inject(xSuperR, false);
  ASSERT_TRUE(pumpUntil([&] { return ups == 1; }));
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
}

TEST_F(X11KeyMonitorTest, LeftSuperAloneIsNotTheKey) {
  monitor.start();
  inject(xSuperL, true);
  inject(xSuperL, false);
  inject(xSuperR, true);
  ASSERT_TRUE(pumpUntil([&] { return downs == 1; }));
  EXPECT_EQ(ups, 0);
}

// Menus, games and window managers grab the keyboard; the key must still be seen (the user
// talks while another application is in front).
TEST_F(X11KeyMonitorTest, KeysArriveWhileAnotherClientGrabsTheKeyboard) {
  Display* grabber = XOpenDisplay(nullptr);
  ASSERT_NE(grabber, nullptr);
  ASSERT_EQ(XGrabKeyboard(grabber, DefaultRootWindow(grabber), False, GrabModeAsync, GrabModeAsync,
                          CurrentTime),
            GrabSuccess);
  XSync(grabber, False);
  monitor.start();
  inject(xSuperR, true);
  inject(xSuperR, false);
  const bool both = pumpUntil([&] { return downs == 1 && ups == 1; });
  XUngrabKeyboard(grabber, CurrentTime);
  XCloseDisplay(grabber);
  EXPECT_TRUE(both) << "downs=" << downs << " ups=" << ups;
}

TEST_F(X11KeyMonitorTest, SpaceBindingUsesTheTranslatedCode) {
  // Space is virtual code 49; X keycode 49 is the grave key, and X keycode 65 is Space.
  monitor.setBinding(PushToTalkKey{PushToTalkKey::Kind::key, 49});
  monitor.start();
  inject(49, true);
  inject(49, false);
  inject(xSpace, true);
  ASSERT_TRUE(pumpUntil([&] { return downs == 1; }));
  EXPECT_EQ(ups, 0);
  // Holding: the server's own autorepeat sends no raw presses; a press again by hand is a
  // repeat.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  inject(xSpace, true);
  inject(xSpace, false);
  ASSERT_TRUE(pumpUntil([&] { return ups == 1; }));
  EXPECT_EQ(downs, 1);
}

TEST_F(X11KeyMonitorTest, RebindingWhileHeldSendsUp) {
  monitor.start();
  inject(xSuperR, true);
  ASSERT_TRUE(pumpUntil([&] { return downs == 1; }));
  monitor.setBinding(PushToTalkKey{PushToTalkKey::Kind::key, 0});
  EXPECT_EQ(ups, 1);
  // The new key works at once; the old one's release is nothing now.
  inject(xSuperR, false);
  inject(xA, true);
  ASSERT_TRUE(pumpUntil([&] { return downs == 2; }));
  inject(xA, false);
  ASSERT_TRUE(pumpUntil([&] { return ups == 2; }));
}

TEST_F(X11KeyMonitorTest, StopWhileHeldSendsNoUpAndDeliversNoMore) {
  monitor.start();
  inject(xSuperR, true);
  ASSERT_TRUE(pumpUntil([&] { return downs == 1; }));
  monitor.stop();
  inject(xSuperR, false);
  inject(xSuperR, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  scheduler.runPending();
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 0);
  EXPECT_FALSE(monitor.isHeld());
}

TEST(X11KeyMonitorAccess, NoDisplayMeansNoTap) {
  X11InputMonitoring access(":4711");
  ManualScheduler scheduler;
  PushToTalkMonitor monitor(access, scheduler, PushToTalkKey::defaultKey());
  EXPECT_EQ(monitor.start(), "event tap nil. thread=main hid=false cgPreflight=false");
  EXPECT_FALSE(monitor.isRunning());
  EXPECT_EQ(inputMonitoringStatus(access, "after"), "afterHid=denied afterCGPreflight=false");
}

TEST(X11KeyMonitorAccess, XInput2GrantsListening) {
  X11InputMonitoring access;
  const std::string line = requestInputMonitoringAccess(access, "main");
  EXPECT_EQ(line.rfind("thread=main beforeHid=granted beforeCGPreflight=true unsigned binary=/", 0),
            0u)
      << line;
  EXPECT_NE(line.find("platform_integration_tests hidRequest=true cgRequest=true probeTap=true "
                      "afterHid=granted afterCGPreflight=true"),
            std::string::npos)
      << line;
}

TEST(X11KeyMonitorAccess, AHungServerGivesNoTapWithinTheDeadline) {
  testing::PrivateXServer server;
  ASSERT_FALSE(server.display().empty());
  server.freeze();
  auto line = std::make_shared<std::promise<std::string>>();
  auto answer = line->get_future();
  // Detached: if it hangs, killing the server below lets it finish on its own.
  std::thread([line, display = server.display()] {
    X11InputMonitoring access(display);
    ManualScheduler scheduler;
    PushToTalkMonitor monitor(access, scheduler, PushToTalkKey::defaultKey());
    line->set_value(monitor.start());
  }).detach();
  const bool finished = answer.wait_for(std::chrono::seconds(15)) == std::future_status::ready;
  server.kill();
  ASSERT_TRUE(finished) << "start() blocked on the hung server";
  EXPECT_EQ(answer.get(), "event tap nil. thread=main hid=false cgPreflight=false");
}

TEST(X11KeyMonitorAccess, ALostConnectionEndsTheTapNotTheProcess) {
  testing::PrivateXServer server;
  ASSERT_FALSE(server.display().empty());
  X11InputMonitoring access(server.display());
  ManualScheduler scheduler;
  PushToTalkMonitor monitor(access, scheduler, PushToTalkKey::defaultKey());
  ASSERT_EQ(monitor.start(), "event tap listening. thread=main cgPreflight=true");
  server.kill();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  monitor.stop();  // joins the tap's thread, which ended with the connection
  EXPECT_EQ(monitor.start(), "event tap nil. thread=main hid=false cgPreflight=false");
}

}  // namespace
}  // namespace quillory
