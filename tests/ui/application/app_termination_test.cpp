/*
 * Checks when a quit happens at once and when it waits for a capturing session to stop. The
 * fixture wires the flow to a fake session and a manual scheduler and counts terminations, so each
 * test can place the end of the stop before or after the time limit. Since time is virtual, the
 * limit is tested without real waiting.
 */
#include "ui/application/app_termination.h"

#include <gtest/gtest.h>

#include "runtime/manual_scheduler.h"

namespace quillory {
namespace {

// A session whose stop finishes when the test says so (or never).
class FakeQuitSession final : public QuitSession {
 public:
  bool isCapturing() const override { return capturing; }
  void stop(std::function<void()> done) override {
    ++stops;
    pendingStop = std::move(done);
  }
  void finishOpenTranscript() override { ++transcriptsFinished; }

  void finishStop() {
    // Cleared before the callback runs, so the flow sees a session that has already stopped.
    capturing = false;
    // Emptied before the call, so a second finishStop can't report the same stop twice.
    auto done = std::exchange(pendingStop, nullptr);
    if (done) done();
  }

  bool capturing = false;
  int stops = 0;
  int transcriptsFinished = 0;
  std::function<void()> pendingStop;
};

class AppTerminationTest : public testing::Test {
 protected:
  // The body runs once all members exist, so `flow` is ready although it is declared last.
  AppTerminationTest() { flow.setTerminationModel(session); }

  ManualScheduler scheduler;
  std::shared_ptr<FakeQuitSession> session = std::make_shared<FakeQuitSession>();
  std::vector<std::string> lines;
  int terminations = 0;
  // Declared after the members its callbacks touch, so it is built after them and destroyed before
  // them.
  AppTermination flow{scheduler, [this](const std::string& line) { lines.push_back(line); },
                [this] { ++terminations; }};
};

TEST_F(AppTerminationTest, WithNoSessionRunningQuitsAtOnce) {
  EXPECT_EQ(flow.shouldTerminate(), AppTermination::Reply::terminateNow);
  EXPECT_TRUE(flow.quitRequested());
  flow.requestQuit();
  EXPECT_EQ(terminations, 1);
  EXPECT_EQ(session->stops, 0);
}

TEST_F(AppTerminationTest, ARunningSessionIsStoppedFirstAndASecondQuitWaitsForTheSameStop) {
  session->capturing = true;
  flow.requestQuit();
  EXPECT_TRUE(flow.finishingCapture());
  // Runs posted work before counting, so the test holds whether the stop is called directly or
  // posted.
  scheduler.runPending();
  EXPECT_EQ(session->stops, 1);
  EXPECT_EQ(terminations, 0);

  // Asked during the stop, the reply must be to wait, and the repeated request below must neither
  // stop the session again nor end the application early.
  EXPECT_EQ(flow.shouldTerminate(), AppTermination::Reply::terminateLater);
  flow.requestQuit();  // Ctrl+Q again, or a signal
  scheduler.runPending();
  EXPECT_EQ(session->stops, 1);
  EXPECT_EQ(terminations, 0);

  session->finishStop();
  EXPECT_EQ(terminations, 1);
  EXPECT_EQ(session->transcriptsFinished, 1);
  EXPECT_FALSE(flow.finishingCapture());
  scheduler.advance(10);  // the timeout no longer fires
  EXPECT_EQ(terminations, 1);
  EXPECT_TRUE(lines.empty());
}

TEST_F(AppTerminationTest, AStopThatHangsEndsInAQuitAfterFiveSeconds) {
  session->capturing = true;
  flow.requestQuit();
  // Just short of the limit; the further 0.1 s makes 5 s in total and must bring exactly one
  // termination, with the transcript finished.
  scheduler.advance(4.9);
  EXPECT_EQ(terminations, 0);
  scheduler.advance(0.1);
  EXPECT_EQ(terminations, 1);
  EXPECT_EQ(session->transcriptsFinished, 1);
  EXPECT_EQ(lines, std::vector<std::string>{"quit: the session did not stop within 5 s; "
                                            "finishing the transcript and quitting"});
  session->finishStop();  // a late stop changes nothing
  EXPECT_EQ(terminations, 1);
}

TEST_F(AppTerminationTest, WhileTheSetupGuideIsOpenQuitsAtOnceWithoutStopping) {
  // With a capture running, an immediate quit can only be due to the open setup guide, not to an
  // idle session.
  session->capturing = true;
  flow.setSetupGuideWindowOpen(true);
  flow.requestQuit();
  EXPECT_EQ(terminations, 1);
  EXPECT_EQ(session->stops, 0);
  EXPECT_FALSE(flow.quitRequested());
  EXPECT_EQ(session->transcriptsFinished, 1);  // finished as the application ends
}

TEST_F(AppTerminationTest, ClosingTheMainWindowQuitsUnlessAQuitIsUnderWay) {
  session->capturing = true;
  flow.mainWindowClosing();
  scheduler.runPending();
  EXPECT_EQ(session->stops, 1);
  flow.mainWindowClosing();  // the close that the quit itself causes
  scheduler.runPending();
  EXPECT_EQ(session->stops, 1);
  // Two window closes and one finished stop must add up to a single termination.
  session->finishStop();
  EXPECT_EQ(terminations, 1);
}

TEST_F(AppTerminationTest, AModelThatIsGoneQuitsAtOnce) {
  session->capturing = true;
  // Releases the fixture's owning pointer while the session still counts as capturing; the quit is
  // expected without any wait.
  session.reset();
  flow.requestQuit();
  EXPECT_EQ(terminations, 1);
}

TEST_F(AppTerminationTest, BeforeTheMainWindowShowsNoSessionIsAwaited) {
  // This flow never gets a session through setTerminationModel, and its log callback is null. It
  // shares the counter with the fixture's flow, which is not asked to quit here.
  AppTermination fresh{scheduler, nullptr, [this] { ++terminations; }};
  fresh.requestQuit();
  EXPECT_EQ(terminations, 1);
}

}  // namespace
}  // namespace quillory
