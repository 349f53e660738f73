/*
 * Drives PushToTalkMonitor with a fake event tap and a hand-run scheduler. Events arrive on a tap
 * thread, are posted to the scheduler, and turn into onDown and onUp only when the test runs the
 * pending work. Between those two moments the tests stop, restart, rebind or destroy the monitor
 * to show which posted events still count. The remaining tests check the status lines that start
 * and inputMonitoringStatus return.
 */
#include "capture/push_to_talk/push_to_talk_monitor.h"

#include <gtest/gtest.h>

#include <thread>

#include "runtime/manual_scheduler.h"
#include "tests/support/capture/fake_input_monitoring.h"

namespace quillory {
namespace {

using PushToTalkEvents::FlagsChanged;
using PushToTalkEvents::KeyDown;
using PushToTalkEvents::KeyUp;

using testing::FakeInputMonitoring;

class PushToTalkMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    monitor.onDown = [this] { ++downs; };
    monitor.onUp = [this] { ++ups; };
  }
  // The tap delivers on its own thread; the monitor must only post from there.
  void tapDelivers(const PushToTalkEvent& event) {
    // Joining at once means the delivery is complete on return, so what is left to happen sits in
    // the scheduler.
    std::thread([&] { access.deliver(event); }).join();
  }

  // Declared before the monitor, which is built from both, so they exist first and are destroyed
  // after it.
  FakeInputMonitoring access;
  ManualScheduler scheduler;
  PushToTalkMonitor monitor{access, scheduler, PushToTalkKey::defaultKey()};
  int downs = 0;
  int ups = 0;
};

TEST_F(PushToTalkMonitorTest, StartReportsTheTapAndKeepsOnlyOne) {
  EXPECT_EQ(monitor.start(), "event tap listening. thread=main cgPreflight=true");
  // A second start returns the same line but leaves the one tap in place, as liveTaps shows.
  EXPECT_EQ(monitor.start(), "event tap listening. thread=main cgPreflight=true");
  EXPECT_TRUE(monitor.isRunning());
  EXPECT_EQ(access.liveTaps, 1);
  monitor.stop();
  EXPECT_FALSE(monitor.isRunning());
  EXPECT_EQ(access.liveTaps, 0);
}

TEST_F(PushToTalkMonitorTest, WithoutAccessNoTapIsMade) {
  access.allowed = false;
  EXPECT_EQ(monitor.start(), "event tap nil. thread=main hid=false cgPreflight=false");
  EXPECT_FALSE(monitor.isRunning());
}

TEST_F(PushToTalkMonitorTest, OffTheMainThreadOnlyAccessIsReported) {
  std::string line;
  // Away from the main thread, start returns a report of the access state before and after its
  // requests, and makes no tap even though access is granted.
  std::thread([&] { line = monitor.start(); }).join();
  EXPECT_EQ(line,
            "event tap skipped. thread=background thread=background beforeHid=granted "
            "beforeCGPreflight=true unsigned binary=/opt/quillory hidRequest=true "
            "cgRequest=true probeTap=true afterHid=granted afterCGPreflight=true");
  EXPECT_EQ(access.tapsMade, 0);
  EXPECT_FALSE(monitor.isRunning());
}

TEST_F(PushToTalkMonitorTest, EdgesArriveOnTheMainThreadOnly) {
  monitor.start();
  // The flags tell the two Command keys apart: 0x100018 holds both 0x10 and 0x08. When 0x100008
  // arrives, 0x10 is gone, so key 54 is up although the shared bit 0x100000 is still set by the
  // other key.
  tapDelivers(FlagsChanged{54, 0x100010});
  // Still zero because the event has only been posted; the callback waits for runPending.
  EXPECT_EQ(downs, 0);
  scheduler.runPending();
  EXPECT_EQ(downs, 1);
  tapDelivers(FlagsChanged{55, 0x100018});  // left Command as well: nothing
  tapDelivers(FlagsChanged{54, 0x100008});  // right released, left still down: up
  scheduler.runPending();
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
  EXPECT_FALSE(monitor.isHeld());
}

TEST_F(PushToTalkMonitorTest, RepeatsOfAnOrdinaryKeyGiveOneDown) {
  monitor.setBinding(PushToTalkKey{PushToTalkKey::Kind::key, 49});
  monitor.start();
  // The second value marks a repeat. One real press and two repeats give a single down, and the
  // release gives a single up.
  tapDelivers(KeyDown{49, false});
  tapDelivers(KeyDown{49, true});
  tapDelivers(KeyDown{49, true});
  tapDelivers(KeyUp{49});
  scheduler.runPending();
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
}

TEST_F(PushToTalkMonitorTest, StopForgetsAHeldKeyWithoutUp) {
  monitor.start();
  tapDelivers(FlagsChanged{54, 0x100010});
  scheduler.runPending();
  ASSERT_TRUE(monitor.isHeld());
  monitor.stop();
  // Stopping clears the held state without calling onUp, unlike a change of binding, which does
  // call it.
  EXPECT_FALSE(monitor.isHeld());
  EXPECT_EQ(ups, 0);
}

TEST_F(PushToTalkMonitorTest, EventsOfAStoppedTapAreDropped) {
  monitor.start();
  tapDelivers(FlagsChanged{54, 0x100010});  // posted, not yet handled
  monitor.stop();
  // The new tap must not take over what the old one posted. Without that distinction the late
  // event would count as a press in the new run.
  monitor.start();
  scheduler.runPending();
  EXPECT_EQ(downs, 0);
  EXPECT_FALSE(monitor.isHeld());
}

TEST_F(PushToTalkMonitorTest, RebindingWhileHeldSendsUp) {
  struct Case {
    const char* name;
    bool holdFirst;
    PushToTalkKey newBinding;
    int ups;
    bool heldAfter;
  };
  const std::vector<Case> cases = {
      {"other key while held", true, {PushToTalkKey::Kind::key, 49}, 1, false},
      {"same key while held", true, PushToTalkKey::defaultKey(), 0, true},
      {"other key while not held", false, {PushToTalkKey::Kind::modifier, 55}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // These hide the fixture's members of the same names, so each case starts with a fresh monitor
    // and its own count.
    FakeInputMonitoring access;
    ManualScheduler scheduler;
    PushToTalkMonitor monitor(access, scheduler, PushToTalkKey::defaultKey());
    int ups = 0;
    monitor.onUp = [&] { ++ups; };
    monitor.start();
    if (c.holdFirst) {
      access.deliver(FlagsChanged{54, 0x100010});
      scheduler.runPending();
    }
    monitor.setBinding(c.newBinding);
    // Checked without running the scheduler: the up is sent inside setBinding itself. Binding the
    // same key again changes nothing and keeps it held.
    EXPECT_EQ(ups, c.ups);
    EXPECT_EQ(monitor.isHeld(), c.heldAfter);
    EXPECT_EQ(monitor.binding(), c.newBinding);
  }
}

TEST_F(PushToTalkMonitorTest, WorkPostedAfterTheMonitorIsGoneDoesNothing) {
  auto doomed = std::make_unique<PushToTalkMonitor>(access, scheduler, PushToTalkKey::defaultKey());
  doomed->onDown = [this] { ++downs; };
  doomed->start();
  // The copy can still be called after the monitor is gone, which imitates an event already on its
  // way at that moment.
  auto deliver = access.deliver;
  doomed.reset();
  deliver(FlagsChanged{54, 0x100010});
  scheduler.runPending();
  EXPECT_EQ(downs, 0);
}

TEST(InputMonitoringStatus, PrefixBeforeEachKey) {
  FakeInputMonitoring access;
  // The prefix goes directly before both keys, with no separator added.
  EXPECT_EQ(inputMonitoringStatus(access, "after"), "afterHid=granted afterCGPreflight=true");
  access.allowed = false;
  EXPECT_EQ(inputMonitoringStatus(access, "x"), "xHid=denied xCGPreflight=false");
}

}  // namespace
}  // namespace quillory
