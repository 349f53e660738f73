/*
 * Checks the scheduler that brings work to the Qt GUI thread, which here is the thread running the
 * tests. Work is handed over directly or from a serial queue's thread, and nothing runs until
 * runUntil turns the event loop; the tests then look at order, thread and count. Variables
 * captured by reference are declared so that they outlive the work that touches them.
 */
#include "platform/qt/qt_scheduler.h"

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <string>
#include <vector>

#include "runtime/thread_serial_queue.h"
#include "tests/support/qt/qt_test_loop.h"

namespace quillory {
namespace {

class QtSchedulerTest : public ::testing::Test {
 protected:
  // Posted events and timers need a Qt application object, so it exists before the first test
  // makes a scheduler.
  static void SetUpTestSuite() { ensureCoreApplication(); }
};

TEST_F(QtSchedulerTest, RunsPostedWorkOnTheGuiThreadInOrder) {
  QtScheduler scheduler;
  ThreadSerialQueue queue("test.poster");
  std::vector<int> order;  // touched on the GUI thread only
  std::atomic<int> offGuiThread = 0;
  QThread* gui = QThread::currentThread();
  queue.sync([&] {
    for (int i = 0; i < 100; ++i) {
      // i is copied because the loop is long over when the work runs.
      scheduler.post([&, i] {
        if (QThread::currentThread() != gui) ++offGuiThread;
        order.push_back(i);
      });
    }
  });
  // sync has returned, so all 100 items are posted, yet none may have run: the loop has not turned
  // since.
  EXPECT_TRUE(order.empty());
  ASSERT_TRUE(runUntil([&] { return order.size() == 100; }));
  EXPECT_EQ(offGuiThread, 0);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST_F(QtSchedulerTest, RunsDelayedWorkByDueTimeAndNeverCancelledWork) {
  QtScheduler scheduler;
  std::vector<std::string> order;
  // The returned handle is dropped at once and the work is still expected to run, so only an
  // explicit cancel() stops it.
  scheduler.after(0.03, [&] { order.push_back("30 ms"); });
  auto cancelled = scheduler.after(0.02, [&] { order.push_back("cancelled"); });
  scheduler.after(0.01, [&] { order.push_back("10 ms"); });
  scheduler.post([&] { order.push_back("posted"); });
  scheduler.after(0, [&] { order.push_back("due now"); });
  scheduler.post([&] { order.push_back("posted after"); });
  cancelled->cancel();
  bool finished = false;
  // Due after everything else, so once it has run, the cancelled 20 ms work would already have
  // shown up in the list.
  scheduler.after(0.05, [&] { finished = true; });
  ASSERT_TRUE(runUntil([&] { return finished; }));
  // A delay of zero keeps its place between the two posts instead of going behind them.
  EXPECT_EQ(order,
            (std::vector<std::string>{"posted", "due now", "posted after", "10 ms", "30 ms"}));
}

TEST_F(QtSchedulerTest, TimersAskedForOnAnotherThreadRunOnTheGuiThread) {
  QtScheduler scheduler;
  ThreadSerialQueue queue("test.timer");
  QThread* ranOn = nullptr;
  CancelHandle cancelled;
  queue.sync([&] {
    scheduler.after(0.01, [&] { ranOn = QThread::currentThread(); });
    cancelled = scheduler.after(0.005, [&] { ranOn = nullptr; });
    cancelled->cancel();
  });
  ASSERT_TRUE(runUntil([&] { return ranOn != nullptr; }));
  EXPECT_EQ(ranOn, QThread::currentThread());
}

TEST_F(QtSchedulerTest, QueueWorkPostingToTheGuiThreadDoesNotBlockASync) {
  QtScheduler scheduler;
  ThreadSerialQueue queue("test.hop");
  int hops = 0;
  for (int i = 0; i < 10; ++i) {
    // The GUI thread waits in sync while the queue's work posts back to it.
    queue.sync([&] { scheduler.post([&] { ++hops; }); });
  }
  // Each sync came back although its post had not run; a post that waited for the GUI thread would
  // have deadlocked.
  EXPECT_EQ(hops, 0);
  EXPECT_TRUE(runUntil([&] { return hops == 10; }));
}

TEST_F(QtSchedulerTest, DropsPendingWorkWhenItGoesAway) {
  bool ran = false;
  {
    QtScheduler scheduler;
    scheduler.post([&] { ran = true; });
    scheduler.after(0.001, [&] { ran = true; });
  }
  // A second scheduler keeps the loop turning for 20 ms, well past the 1 ms at which the dropped
  // timer was due.
  QtScheduler later;
  bool finished = false;
  later.after(0.02, [&] { finished = true; });
  ASSERT_TRUE(runUntil([&] { return finished; }));
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace quillory
