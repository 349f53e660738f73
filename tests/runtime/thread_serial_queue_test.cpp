#include "runtime/thread_serial_queue.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "runtime/manual_scheduler.h"

namespace quillory {
namespace {

// Waits for a real event from another thread, never longer than a few seconds.
class Signal {
 public:
  void fire() {
    std::lock_guard lock(mutex_);
    fired_ = true;
    changed_.notify_all();
  }
  bool wait() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return fired_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool fired_ = false;
};

TEST(ThreadSerialQueue, RunsMixedSyncAndAsyncWorkInOrder) {
  ThreadSerialQueue queue("test.order");
  std::vector<int> order;  // touched only on the queue
  for (int i = 0; i < 50; ++i) {
    if (i % 3 == 0) {
      queue.sync([&order, i] { order.push_back(i); });
    } else {
      queue.async([&order, i] { order.push_back(i); });
    }
  }
  std::vector<int> seen;
  queue.sync([&] { seen = order; });
  ASSERT_EQ(seen.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(seen[i], i);
}

TEST(ThreadSerialQueue, RefusesSyncFromItsOwnThread) {
  ThreadSerialQueue queue("test.refuse");
  bool refused = false;
  bool ranInner = false;
  queue.sync([&] {
    EXPECT_TRUE(queue.isCurrent());
    try {
      queue.sync([&] { ranInner = true; });
    } catch (const std::logic_error&) {
      refused = true;
    }
  });
  EXPECT_TRUE(refused);
  EXPECT_FALSE(ranInner);
  EXPECT_FALSE(queue.isCurrent());
}

TEST(ThreadSerialQueue, SyncRethrowsTheWorksException) {
  ThreadSerialQueue queue("test.throw");
  EXPECT_THROW(queue.sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
  bool stillRuns = false;
  queue.sync([&] { stillRuns = true; });
  EXPECT_TRUE(stillRuns);
}

TEST(ThreadSerialQueue, WorkPostingToTheMainThreadDoesNotDeadlockAWaitingSync) {
  ManualScheduler main;
  ThreadSerialQueue queue("test.hop");
  std::atomic<int> hops = 0;
  // Unrelated queue work keeps posting to the main thread meanwhile.
  for (int i = 0; i < 200; ++i) {
    queue.async([&] { main.post([&] { ++hops; }); });
  }
  for (int i = 0; i < 20; ++i) {
    queue.sync([&] { main.post([&] { ++hops; }); });
  }
  EXPECT_EQ(hops, 0);  // nothing ran inline on the queue
  main.runPending();
  EXPECT_EQ(hops, 220);
}

struct Target {
  int calls = 0;
};

TEST(ThreadSerialQueue, WeakWorkDoesNothingOnceTheTargetIsGone) {
  ThreadSerialQueue queue("test.weak");
  Signal release;
  queue.async([&] { release.wait(); });  // holds the queue until both items are posted

  auto kept = std::make_shared<Target>();
  auto dropped = std::make_shared<Target>();
  std::weak_ptr<Target> droppedWatch = dropped;
  bool droppedRan = false;
  queue.asyncWeak(kept, [](Target& target) { ++target.calls; });
  queue.asyncWeak(dropped, [&](Target&) { droppedRan = true; });
  dropped.reset();
  EXPECT_TRUE(droppedWatch.expired());  // the queue did not keep it alive
  release.fire();
  queue.sync([] {});
  EXPECT_EQ(kept->calls, 1);
  EXPECT_FALSE(droppedRan);
}

TEST(ThreadSerialQueue, CancelledTimersStopFiring) {
  ThreadSerialQueue queue("test.timer");
  // Counters are touched on the queue only.
  int neverTicks = 0;
  int selfCancelTicks = 0;
  int clockTicks = 0;
  int clockTicksAtSelfCancel = -1;
  Signal done;

  CancelHandle never;
  CancelHandle selfCancel;
  queue.sync([&] {
    // Made and cancelled while the queue is busy here, so it cannot have fired in between.
    never = queue.repeating(0.001, [&] { ++neverTicks; });
    never->cancel();
    selfCancel = queue.repeating(0.001, [&] {
      if (++selfCancelTicks == 2) {
        selfCancel->cancel();
        clockTicksAtSelfCancel = clockTicks;
      }
    });
  });
  // The slower timer is this test's clock: five of its ticks after the self-cancel give the
  // cancelled timers plenty of chances to fire.
  CancelHandle clock = queue.repeating(0.003, [&] {
    EXPECT_TRUE(queue.isCurrent());
    ++clockTicks;
    if (clockTicksAtSelfCancel >= 0 && clockTicks == clockTicksAtSelfCancel + 5) done.fire();
  });
  ASSERT_TRUE(done.wait());
  clock->cancel();
  never->cancel();  // idempotent
  queue.sync([&] {
    EXPECT_EQ(neverTicks, 0);
    EXPECT_EQ(selfCancelTicks, 2);
  });
}

TEST(ThreadSerialQueue, RunsOnAThreadNamedAfterItsLabel) {
  ThreadSerialQueue queue("tavro.speech.tavro");
  char name[32] = {};
  queue.sync([&] { pthread_getname_np(pthread_self(), name, sizeof name); });
  EXPECT_STREQ(name, "tavro.speech.ta");
  EXPECT_EQ(queue.label(), "tavro.speech.tavro");
}

TEST(ThreadSerialQueue, FinishesPostedWorkBeforeItGoesAway) {
  std::atomic<int> ran = 0;
  {
    ThreadSerialQueue queue("test.drain");
    for (int i = 0; i < 100; ++i) queue.async([&] { ++ran; });
  }
  EXPECT_EQ(ran, 100);
}

TEST(ThreadSerialQueue, CanBeReleasedByItsOwnWork) {
  auto queue = std::make_shared<ThreadSerialQueue>("test.self");
  Signal released;
  auto* raw = queue.get();
  raw->async([&released, queue = std::move(queue)]() mutable {
    queue.reset();
    released.fire();
  });
  EXPECT_TRUE(released.wait());
}

TEST(ThreadSerialQueue, TimerWorkLetGoOfAtTheEndMayStillPostToTheQueue) {
  // A timer nobody cancelled is let go of when the queue stops; what its work holds may post
  // on the way out. That post is dropped, and the queue still finishes.
  struct PostsWhenReleased {
    ThreadSerialQueue* queue;
    ~PostsWhenReleased() {
      queue->async([] {});
    }
  };
  auto queue = std::make_unique<ThreadSerialQueue>("test.end");
  queue->repeating(3600, [held = std::make_shared<PostsWhenReleased>(queue.get())] {});
  Signal gone;
  std::thread closer([&] {
    queue.reset();
    gone.fire();
  });
  if (!gone.wait()) {
    closer.detach();  // stuck for good; keep the test run going
    FAIL() << "the queue never finished";
  }
  closer.join();
}

}  // namespace
}  // namespace quillory
