/*
 * Checks the virtual-time scheduler and the serial queues that sit on it, without threads or
 * sleeping. Work goes in through post, after or a queue and waits until the test calls advance,
 * runPending or sync, and it has run by the time that call returns. Callbacks can therefore write
 * to the test's locals without locks, and the recorded order and times are exact. A queue holds on
 * to the scheduler it is given, so each test declares the scheduler first.
 */
#include "runtime/manual_scheduler.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/manual_serial_queue.h"

namespace quillory {
namespace {

// Equality compares the time exactly, with no tolerance, so a whole run list can be checked in one
// comparison.
struct Ran {
  std::string name;
  double at;
  bool operator==(const Ran&) const = default;
};

TEST(ManualScheduler, RunsDueWorkInTimeOrderAtItsOwnTime) {
  ManualScheduler scheduler;
  std::vector<Ran> runs;
  auto record = [&](std::string name) {
    // The name is captured by copy because record's parameter is gone when the work runs. The time
    // is read at the run, not at scheduling.
    return [&runs, &scheduler, name] { runs.push_back({name, scheduler.monotonicSeconds()}); };
  };
  scheduler.after(2, record("two"));
  scheduler.after(1, record("one"));
  scheduler.post(record("posted"));
  // Due at 1 like "one" but scheduled after it, so it also shows that equal times run in
  // scheduling order.
  scheduler.after(1, [&] {
    runs.push_back({"one again", scheduler.monotonicSeconds()});
    scheduler.after(0.5, record("chained"));  // falls due inside the same advance
    scheduler.after(5, record("later"));      // does not
  });
  EXPECT_TRUE(runs.empty());  // nothing runs inline

  scheduler.advance(3);
  // "chained" falls due at 1 + 0.5 = 1.5 and so overtakes "two", which was scheduled long before
  // it. "later" is due at 1 + 5 = 6 and stays pending.
  EXPECT_EQ(runs, (std::vector<Ran>{
                      {"posted", 0}, {"one", 1}, {"one again", 1}, {"chained", 1.5}, {"two", 2}}));
  EXPECT_DOUBLE_EQ(scheduler.monotonicSeconds(), 3);
  EXPECT_EQ(scheduler.pendingCount(), 1u);
  scheduler.advance(3);
  EXPECT_EQ(runs.back(), (Ran{"later", 6}));
}

TEST(ManualScheduler, DecimalStepsAddUpExactly) {
  // Virtual time must not drift: ten 0.1 s steps are one second, whichever way they are taken.
  ManualScheduler scheduler;
  ManualSerialQueue queue("test.ticks", scheduler);
  std::vector<double> ticks;
  auto tick = queue.repeating(0.1, [&] { ticks.push_back(scheduler.monotonicSeconds()); });
  std::vector<double> chain;
  // The function schedules itself by name, so it is captured by reference and has to outlive the
  // advance that runs it.
  std::function<void()> link = [&] {
    chain.push_back(scheduler.monotonicSeconds());
    if (chain.size() < 3) scheduler.after(0.1, link);
  };
  scheduler.after(0.1, link);

  scheduler.advance(0.3);
  // Exact comparison is the point: adding 0.1 three times in plain doubles gives slightly more
  // than 0.3 and would fail here.
  EXPECT_EQ(chain, (std::vector<double>{0.1, 0.2, 0.3}));
  // The 0.3 step gave 3 ticks and these 27 steps give one each, which makes 30 ticks at 3.0 s.
  for (int i = 0; i < 27; ++i) scheduler.advance(0.1);
  ASSERT_EQ(ticks.size(), 30u);
  for (size_t i = 0; i < ticks.size(); ++i) EXPECT_EQ(ticks[i], double(i + 1) / 10) << i;
  EXPECT_EQ(scheduler.monotonicSeconds(), 3.0);

  bool due = false;
  scheduler.after(0.7, [&] { due = true; });
  for (int i = 0; i < 7; ++i) scheduler.advance(0.1);
  EXPECT_TRUE(due);
  tick->cancel();
}

TEST(ManualScheduler, CancelledWorkNeverRuns) {
  ManualScheduler scheduler;
  int ran = 0;
  auto handle = scheduler.after(1, [&] { ++ran; });
  auto kept = scheduler.after(1, [&] { ran += 10; });
  auto watched = std::make_shared<int>(0);
  std::weak_ptr<int> watch = watched;
  // The move leaves the scheduled work as the sole owner, so the weak pointer expires when the
  // work itself is destroyed.
  auto holding = scheduler.after(1, [watched = std::move(watched)] {});
  handle->cancel();
  holding->cancel();
  EXPECT_TRUE(watch.expired());  // cancelling lets go of what the work holds
  EXPECT_EQ(scheduler.pendingCount(), 1u);
  scheduler.advance(2);
  // Cancelling again after the due time has passed must be harmless. The total of 10 means that
  // just the kept work ran, once.
  handle->cancel();
  EXPECT_EQ(ran, 10);
}

TEST(ManualScheduler, RunPendingKeepsTimeStill) {
  ManualScheduler scheduler;
  std::vector<int> order;
  scheduler.post([&] {
    order.push_back(1);
    // Posted during the drain, this goes behind the 2 already waiting and still runs in the same
    // runPending call.
    scheduler.post([&] { order.push_back(3); });
  });
  scheduler.post([&] { order.push_back(2); });
  scheduler.after(0.001, [&] { order.push_back(99); });
  scheduler.runPending();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(scheduler.monotonicSeconds(), 0);
}

TEST(ManualScheduler, WallTimeMovesWithVirtualTime) {
  Date start = dateFromSeconds(1'000'000);
  ManualScheduler scheduler(start);
  scheduler.advance(1.5);
  EXPECT_DOUBLE_EQ(secondsBetween(start, scheduler.now()), 1.5);

  bool ran = false;
  scheduler.after(1, [&] { ran = true; });
  // Delays follow monotonic time, so setting the wall clock back neither postpones nor drops the
  // pending work.
  scheduler.setWallTime(dateFromSeconds(5));  // the user set the clock back
  EXPECT_DOUBLE_EQ(secondsSince1970(scheduler.now()), 5);
  scheduler.advance(1);
  EXPECT_TRUE(ran);
  EXPECT_DOUBLE_EQ(secondsSince1970(scheduler.now()), 6);
  EXPECT_DOUBLE_EQ(scheduler.monotonicSeconds(), 2.5);
  EXPECT_THROW(scheduler.advance(-1), std::invalid_argument);
}

TEST(ManualSerialQueue, RepeatingTimerFollowsVirtualTime) {
  ManualScheduler scheduler;
  ManualSerialQueue queue("test.watchdog", scheduler);
  std::vector<double> ticks;
  CancelHandle watchdog = queue.repeating(0.5, [&] {
    EXPECT_TRUE(queue.isCurrent());
    ticks.push_back(scheduler.monotonicSeconds());
    // A timer may cancel itself from its own tick. The fifth tick comes at 2.5, and the remaining
    // time of the 30 s advance adds none.
    if (ticks.size() == 5) watchdog->cancel();
  });
  queue.runPending();  // timers wait for time
  EXPECT_TRUE(ticks.empty());
  scheduler.advance(2.2);
  EXPECT_EQ(ticks, (std::vector<double>{0.5, 1.0, 1.5, 2.0}));
  scheduler.advance(30);
  EXPECT_EQ(ticks.size(), 5u);
  EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST(ManualSerialQueue, SyncRunsEarlierWorkFirstAndRefusesItsOwnThread) {
  ManualScheduler scheduler;
  ManualSerialQueue queue("test.sync", scheduler);
  ManualSerialQueue other("test.other", scheduler);
  std::vector<std::string> order;
  queue.async([&] { order.push_back("a"); });
  other.async([&] { order.push_back("other"); });
  queue.async([&] {
    order.push_back("b");
    EXPECT_THROW(queue.sync([] {}), std::logic_error);
    EXPECT_FALSE(other.isCurrent());
  });
  // Sync first drains this queue's own earlier work, "a" and "b", and leaves the other queue's
  // item waiting.
  queue.sync([&] {
    EXPECT_TRUE(queue.isCurrent());
    order.push_back("sync");
  });
  EXPECT_FALSE(queue.isCurrent());
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "sync"}));
  scheduler.runPending();  // the scheduler runs every queue's due work too
  EXPECT_EQ(order.back(), "other");
}

TEST(ManualSerialQueue, WeakWorkAndDroppedQueues) {
  ManualScheduler scheduler;
  auto target = std::make_shared<int>(0);
  int ticks = 0;
  {
    ManualSerialQueue queue("test.weak", scheduler);
    queue.asyncWeak(target, [](int& value) { ++value; });
    auto gone = std::make_shared<int>(0);
    bool goneRan = false;
    queue.asyncWeak(gone, [&](int&) { goneRan = true; });
    gone.reset();
    queue.runPending();
    EXPECT_EQ(*target, 1);
    EXPECT_FALSE(goneRan);

    queue.async([&] { ++*target; });
    // The returned handle is dropped, so nothing but the end of the queue stops this timer.
    queue.repeating(1, [&] { ++ticks; });
  }
  // The queue went away with work and a timer still pending: neither runs.
  scheduler.advance(5);
  EXPECT_EQ(*target, 1);
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(scheduler.pendingCount(), 0u);
}

}  // namespace
}  // namespace quillory
