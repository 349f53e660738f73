/*
 * Checks the delayed closing of a report window: a scheduled close runs 10 s later, once, provided
 * it was not cancelled and the generation is still the one read at scheduling. The fixture drives
 * the closer on virtual time and records when each close ran. Tests change the generation
 * directly, standing in for whoever opens the window again.
 */
#include "session/bug_report_closer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "runtime/manual_scheduler.h"

namespace quillory {
namespace {

// The closer on virtual time, with the generation the openers raise and the times at which the
// windows were closed.
class BugReportCloserTest : public ::testing::Test {
 protected:
  std::function<void()> recordClose() {
    return [this] { closedAt.push_back(scheduler.monotonicSeconds()); };
  }

  ManualScheduler scheduler;
  int generation = 1;
  std::vector<double> closedAt;
  // Declared last, so the scheduler and the generation it refers to are built before it and
  // destroyed after it.
  BugReportCloser closer{scheduler, [this] { return generation; }};
};

TEST_F(BugReportCloserTest, ClosesTenSecondsAfterTheSentReport) {
  scheduler.advance(3);
  closer.schedule(recordClose());
  EXPECT_TRUE(closer.isPending());

  // Scheduled at 3, the close is due at 13, and this stops at 12.999.
  scheduler.advance(9.999);
  EXPECT_TRUE(closedAt.empty());
  scheduler.advance(0.001);
  EXPECT_EQ(closedAt, std::vector<double>{13});
  EXPECT_FALSE(closer.isPending());

  scheduler.advance(60);
  EXPECT_EQ(closedAt.size(), 1u);
}

// What the openers do: cancel, then raise the generation. Either alone keeps the window open.
TEST_F(BugReportCloserTest, AWindowOpenedAgainIsNeverClosedByTheEarlierReport) {
  closer.schedule(recordClose());
  scheduler.advance(4);
  closer.cancel();
  ++generation;
  scheduler.advance(20);
  EXPECT_TRUE(closedAt.empty());
  EXPECT_FALSE(closer.isPending());

  closer.schedule(recordClose());
  scheduler.advance(4);
  // Scheduled under generation 2, the close finds 3 when its time comes and does nothing.
  ++generation;  // an opener that did not cancel
  scheduler.advance(20);
  EXPECT_TRUE(closedAt.empty());
}

TEST_F(BugReportCloserTest, ASecondReportRestartsTheWaitAndClosesOnce) {
  closer.schedule(recordClose());
  scheduler.advance(6);
  // The second report at 6 s replaces the close due at 10 with one due at 16.
  closer.schedule(recordClose());
  scheduler.advance(6);
  EXPECT_TRUE(closedAt.empty());
  scheduler.advance(4);
  EXPECT_EQ(closedAt, std::vector<double>{16});
  scheduler.advance(30);
  EXPECT_EQ(closedAt.size(), 1u);
}

TEST_F(BugReportCloserTest, TheGenerationIsTakenWhenTheCloseIsScheduled) {
  // The closer was built while the generation was 1, so a value kept from construction would block
  // this close.
  generation = 7;
  closer.schedule(recordClose());
  scheduler.advance(10);
  EXPECT_EQ(closedAt, std::vector<double>{10});
}

TEST_F(BugReportCloserTest, AClosedWindowMayBeScheduledAgainFromItsOwnClose) {
  bool rescheduled = false;
  closer.schedule([&] {
    closedAt.push_back(scheduler.monotonicSeconds());
    if (!rescheduled) {
      rescheduled = true;
      // Scheduling from inside the running close must not be undone when that close finishes. It
      // gives a second close at 10 + 10 = 20.
      closer.schedule(recordClose());
    }
  });
  scheduler.advance(25);
  EXPECT_EQ(closedAt, (std::vector<double>{10, 20}));
}

TEST(BugReportCloser, AClosePendingWhenTheCloserGoesNeverRuns) {
  ManualScheduler scheduler;
  bool closed = false;
  auto closer = std::make_unique<BugReportCloser>(scheduler, [] { return 0; });
  closer->schedule([&] { closed = true; });
  // Destroying the closer takes its pending close out of the scheduler, so the callback cannot
  // reach a closer that is gone.
  closer.reset();
  scheduler.advance(20);
  EXPECT_FALSE(closed);
  EXPECT_EQ(scheduler.pendingCount(), 0u);
}

}  // namespace
}  // namespace quillory
