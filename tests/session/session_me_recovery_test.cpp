/*
 * Checks what a session does when a recognizer fails, goes idle, stalls, clashes or gives up, in
 * three arrangements: dual, shared and push-to-talk. A test reports the event through a recognizer
 * callback, lets h.run() deliver it, and moves the clock to see which recognizer is reopened and
 * when. Calls on both recognizers are recorded in h.calls in order, so a mark taken beforehand
 * limits a check to what came after it. In the dual arrangement failures climb a ladder of delays
 * that can end with mic captioning off, while the other two don't climb it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/session/recognition_steps.h"
#include "tests/support/session/session_harness.h"

namespace quillory {
namespace {

using testing::countCalls;
using testing::SessionHarness;

// The log lines and the final status repeat this text word for word after their own wording, so
// the expected strings are built from it.
const std::string failure = "PocketSphinx 2: decoding failed";
const std::string idle = "kAFAssistantErrorDomain 1110: No speech detected";

// A session with push-to-talk off: the dual arrangement, or the shared one when saved.
class MeRecovery : public ::testing::Test {
 protected:
  // The settings are written before make() and startSession(), so that the session is arranged
  // from them at its start. Push-to-talk is the default, so it has to be turned off for both other
  // arrangements.
  void start(bool shared = false) {
    h.settings.setValue("pushToTalkEnabled", false);
    if (shared) h.settings.setValue("alwaysOnSharedRecognizer", true);
    h.make();
    h.startSession();
  }
  void fail(const std::string& reason = failure) {
    h.me->onFastFailure(reason);
    h.run();
  }
  // The user's recognizer is reopened exactly `delay` seconds later, not before.
  void expectReopenAfter(double delay) {
    // The first step stops 0.01 s early and must see no start; the second reaches the delay
    // exactly. The last check compares the whole list, so a call on the tavro's recognizer during
    // the wait fails it too.
    const size_t mark = h.calls.size();
    h.advance(delay - 0.01);
    EXPECT_EQ(countCalls(h.callsSince(mark), "me start"), 0) << delay;
    h.advance(0.01);
    EXPECT_EQ(h.callsSince(mark), (std::vector<std::string>{"me start"})) << delay;
  }
  SessionHarness h;
};

// Traces all eight failures. The first three wait 2, 5 and 10 s, the fourth swaps the server and
// on-device roles, the next three wait 2, 5 and 10 s again, and the eighth turns mic captioning
// off.
TEST_F(MeRecovery, TheDualLadderRetriesSwapsOnceRetriesAgainAndTurnsMicCaptioningOff) {
  start();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (double delay : {2.0, 5.0, 10.0}) {
      fail();
      EXPECT_TRUE(h.logged("Retrying Me in " + std::to_string(static_cast<int>(delay)) + "s. " +
                           failure));
      expectReopenAfter(delay);
    }
    // The second round stops after its three retries, which leaves the eighth failure to the
    // checks below the loop.
    if (round == 1) break;
    const size_t mark = h.calls.size();
    fail();
    EXPECT_TRUE(h.logged("Switching arrangement: Tavro server, Me on-device. " + failure));
    // Both modes are set before the tavro starts again. The user's recognizer is not started with
    // it: it waits 2 s, the first step of the new round.
    EXPECT_EQ(h.callsSince(mark), (std::vector<std::string>{"tavro setForcesServer true",
                                                            "me setForcesServer false",
                                                            "tavro start"}));
    expectReopenAfter(2.0);
  }

  const size_t mark = h.calls.size();
  // Both are made active so that bothRecognizers() has something to lose when the last failure
  // arrives.
  testing::tavroActive(h, true);
  testing::meActive(h, true);
  fail();
  EXPECT_EQ(h.state().status(), "Mic captioning is off. " + failure);
  EXPECT_TRUE(h.logged("Mic captioning off after retries. " + failure));
  EXPECT_TRUE(h.state().micCaptioningOff());
  EXPECT_FALSE(h.state().bothRecognizers());
  EXPECT_FALSE(h.model().arrangement().micSpeechArmed);
  // With the user's recognizer stopped, the swap is undone: the tavro leaves the server and starts
  // again in that mode.
  EXPECT_EQ(testing::callsMatching(h, mark, {"tavro ", "me "}),
            (std::vector<std::string>{"me stop", "tavro setForcesServer false", "tavro start"}));

  // Nothing reopens the user's recognizer now; tavro captions go on.
  fail();
  h.advance(30);
  EXPECT_EQ(countCalls(h.callsSince(mark), "me start"), 0);
  h.tavro->onFinal("still talking");
  h.run();
  EXPECT_TRUE(h.transcriptBody().back().ends_with("] Tavro: still talking"));
}

TEST_F(MeRecovery, IdleEndsInTheDualArrangementReopenAfterTwoFiveThenTenSecondsForever) {
  start();
  // The delay stays at 10 s from the third idle end on. The fourth would bring the swap if it were
  // a failure; here expectReopenAfter() sees only "me start", so idle ends neither swap nor turn
  // anything off.
  for (double delay : {2.0, 5.0, 10.0, 10.0, 10.0, 10.0}) {
    h.me->onIdle(idle);
    h.run();
    EXPECT_TRUE(h.logged("Me idle: " + idle + ". Mic captioning stays available."));
    EXPECT_TRUE(h.logged("Me idle reopen in " + std::to_string(static_cast<int>(delay)) + "s."));
    expectReopenAfter(delay);
  }
  EXPECT_FALSE(h.state().micCaptioningOff());
}

TEST_F(MeRecovery, IdleEndsMoveTheSameCountAsFailures) {
  start();
  h.me->onIdle(idle);
  h.run();
  expectReopenAfter(2.0);
  fail();
  // The idle end used up the 2 s step, so the first failure already waits 5 s.
  EXPECT_TRUE(h.logged("Retrying Me in 5s. " + failure));
}

TEST_F(MeRecovery, ANewerReopenReplacesTheOlderOne) {
  start();
  fail();
  h.advance(1);
  h.me->onIdle(idle);
  h.run();
  // The failure's reopen (due at 2 s) is gone; the idle's comes 5 s after it.
  const size_t mark = h.calls.size();
  // On the test's clock the failure comes at 0 s and the idle end at 1 s. This step runs to 5.99 s
  // and so passes the failure's due time of 2 s without a start; the only start comes at 6 s.
  h.advance(4.99);
  EXPECT_EQ(countCalls(h.callsSince(mark), "me start"), 0);
  h.advance(0.01);
  EXPECT_EQ(countCalls(h.callsSince(mark), "me start"), 1);
}

TEST_F(MeRecovery, InTheSharedArrangementAFailureOrIdleOnlyLogs) {
  start(/*shared=*/true);
  const size_t mark = h.calls.size();
  fail();
  h.me->onIdle(idle);
  h.run();
  // 15 s is longer than the ladder's longest delay of 10 s, so a reopen wrongly scheduled by
  // either event would have shown up.
  h.advance(15);
  EXPECT_TRUE(h.logged("Me failed: " + failure));
  EXPECT_FALSE(h.logged("Retrying Me in 2s. " + failure));
  EXPECT_TRUE(testing::callsMatching(h, mark, {"tavro ", "me "}).empty());
  EXPECT_EQ(h.model().arrangement().micFailures, 0);
}

TEST_F(MeRecovery, ATavroStallInTheDualArrangementClimbsTheLadder) {
  start();
  // The tavro's recognizer reports the stall, yet the user's ladder moves: the reason is passed on
  // with "Tavro stalled: " in front, one failure is counted, and the first retry is due in 2 s.
  h.tavro->onStarved("task died with audio and no words (PocketSphinx 2)");
  h.run();
  EXPECT_TRUE(testing::inOrder(
      h.logLines(),
      {"task died with audio and no words (PocketSphinx 2)",
       "Tavro stalled. Me is not turned off for this. It retries, and a real failure shows in "
       "the status.",
       "Me failed: Tavro stalled: task died with audio and no words (PocketSphinx 2)",
       "Retrying Me in 2s. Tavro stalled: task died with audio and no words (PocketSphinx 2)"}));
  EXPECT_EQ(h.model().arrangement().micFailures, 1);
}

TEST_F(MeRecovery, AReopenPendingWhenTheSharedArrangementBeginsIsDropped) {
  start();
  fail();
  h.me->onClash();
  h.run();
  ASSERT_TRUE(h.model().arrangement().sharedMode);
  // Nobody speaks: the gate opens neither recognizer, and the dual reopen must not either.
  const size_t mark = h.calls.size();
  // Runs past the 2 s at which the reopen from the dual arrangement was due.
  h.advance(3);
  EXPECT_EQ(countCalls(h.callsSince(mark), "me start"), 0);
}

TEST_F(MeRecovery, AfterTheLadderEndsTheSharedGateHearsNoUser) {
  start();
  // Eight failures take the ladder to its end. The 11 s between them outlast the longest delay, so
  // each reopen is over before the next failure comes.
  for (int n = 0; n < 8; ++n) {
    fail();
    h.advance(11);
  }
  ASSERT_TRUE(h.state().micCaptioningOff());
  // The tavro still reports clashes; the shared arrangement follows.
  h.tavro->onClash();
  h.run();
  ASSERT_TRUE(h.model().arrangement().sharedMode);
  const size_t mark = h.calls.size();
  // Mic level is given twice, a second apart, so that sustained sound is covered as well as a
  // single reading. The gate still has to open for the tavro afterwards, or captions would stop
  // altogether.
  testing::micLevel(h, 0.3f);
  h.advance(1);
  testing::micLevel(h, 0.3f);
  EXPECT_EQ(countCalls(h.callsSince(mark), "me start"), 0);
  testing::tavroLevel(h, 0.05f);
  EXPECT_EQ(countCalls(h.callsSince(mark), "tavro start"), 1);
}

TEST_F(MeRecovery, AfterTheUserRecognizerGaveUpTheSharedGateHearsNoUser) {
  start(/*shared=*/true);
  h.me->onGaveUp("No captions after repeated recognition restarts (PocketSphinx 2). See "
                 "diagnostics.");
  h.run();
  EXPECT_EQ(h.state().status(),
            "No captions after repeated recognition restarts (PocketSphinx 2). See diagnostics.");
  ASSERT_TRUE(h.state().micCaptioningOff());
  const size_t mark = h.calls.size();
  testing::micLevel(h, 0.3f);
  EXPECT_EQ(countCalls(h.callsSince(mark), "me start"), 0);
  // The mic goes quiet before the tavro is heard, so the start can be put down to the tavro's
  // level alone.
  testing::micLevel(h, 0.0f);
  testing::tavroLevel(h, 0.05f);
  EXPECT_EQ(countCalls(h.callsSince(mark), "tavro start"), 1);
}

// The next session starts its recognizers from their own settings, not the last session's.
TEST_F(MeRecovery, TheSwapAndTheClashReportsEndWithTheSession) {
  start();
  // Four failures reach the swap but not the end of the ladder, which leaves the tavro on the
  // server with clash reports on. Both have to be gone in the next session.
  for (int n = 0; n < 4; ++n) {
    fail();
    h.advance(11);
  }
  ASSERT_TRUE(h.tavro->forcesServer);
  ASSERT_TRUE(h.tavro->reportsClash);
  h.stopSession();

  // Microphone refused: the session is not arranged and the tavro runs alone.
  h.permissions.mic = Permissions::Status::denied;
  h.advance(60);
  h.startSession();
  // No arrangement sets the modes in this session, so values left from the last one would show
  // here.
  EXPECT_FALSE(h.tavro->forcesServer);
  EXPECT_FALSE(h.tavro->reportsClash);
  EXPECT_FALSE(h.me->reportsClash);
  EXPECT_EQ(h.state().status(), "Listening. Mic captioning is off. Typed notes still work.");
  h.stopSession();

  // With the microphone: dual again, the tavro on-device.
  h.permissions.mic = Permissions::Status::authorized;
  h.advance(60);
  const size_t mark = h.calls.size();
  h.startSession();
  EXPECT_FALSE(h.tavro->forcesServer);
  // The mode has to be set before the start for the new session to open the tavro on-device. The
  // failure below then waits 2 s again, so the failure count was reset as well.
  EXPECT_TRUE(testing::inOrder(h.callsSince(mark), {"tavro setForcesServer false", "tavro start"}));
  fail();
  EXPECT_TRUE(h.logged("Retrying Me in 2s. " + failure));
}

// The push-to-talk arrangement: a failure never turns mic captioning off.
class MeRecoveryPushToTalk : public ::testing::Test {
 protected:
  void SetUp() override {
    h.make();
    h.startSession();
  }
  SessionHarness h;
};

// The key is up but its release tail is still running. The failed task has nothing more to
// deliver, so the tavro starts at once instead of after the tail, and it is the only call made.
TEST_F(MeRecoveryPushToTalk, AFailureWithTheKeyUpResumesTheTavroAtOnce) {
  testing::pressKey(h);
  testing::micLevel(h, 0.2f);
  h.advance(1);
  testing::releaseKey(h);
  const size_t mark = h.calls.size();
  h.me->onFastFailure(failure);
  h.run();
  EXPECT_TRUE(h.logged("Me failure during push-to-talk does not turn captioning off. Next key "
                       "press tries again."));
  EXPECT_EQ(h.callsSince(mark), (std::vector<std::string>{"tavro start"}));
  EXPECT_FALSE(h.state().micCaptioningOff());
}

TEST_F(MeRecoveryPushToTalk, AFailureWithTheKeyHeldOnlyLogs) {
  testing::pressKey(h);
  const size_t mark = h.calls.size();
  // As many failures as end the dual ladder. With the key held they cause no recognizer call, not
  // even a retry, because the next key press is the retry.
  for (int n = 0; n < 8; ++n) {
    h.me->onFastFailure(failure);
    h.run();
    h.advance(11);
  }
  EXPECT_TRUE(h.logged("Me failed: " + failure));
  EXPECT_TRUE(h.callsSince(mark).empty());
  EXPECT_FALSE(h.state().micCaptioningOff());
}

TEST_F(MeRecoveryPushToTalk, AnIdleEndWhileTheKeyIsHeldReopensOnTheServerAfterHalfASecond) {
  testing::pressKey(h);
  h.me->onIdle(idle);
  h.run();
  EXPECT_TRUE(h.logged("Me idle Right Super is held. Reopening the Me task in 0.5s."));
  const size_t mark = h.calls.size();
  // The delay is a fixed half second, apart from the 2, 5 and 10 s ladder. Server mode is set
  // again before the start.
  h.advance(0.49);
  EXPECT_TRUE(h.callsSince(mark).empty());
  h.advance(0.01);
  EXPECT_EQ(h.callsSince(mark),
            (std::vector<std::string>{"me setForcesServer true", "me start"}));
}

TEST_F(MeRecoveryPushToTalk, AnIdleEndJustBeforeTheReleaseReopensNothing) {
  testing::pressKey(h);
  h.me->onIdle(idle);
  h.run();
  // The reopen was due 0.5 s after the idle end. The release comes at 0.2 s and the clock then
  // runs to 0.7 s, so a reopen that survived the release would be seen.
  h.advance(0.2);
  testing::releaseKey(h);
  const size_t mark = h.calls.size();
  h.advance(0.5);
  EXPECT_EQ(countCalls(h.callsSince(mark), "me start"), 0);
  // And with the key up an idle end waits for the next press.
  h.advance(3);
  h.me->onIdle(idle);
  h.run();
  h.advance(15);
  EXPECT_EQ(countCalls(h.callsSince(mark), "me start"), 0);
}

// Same callback as in the dual test, but here the stall is not passed on as a failure of the
// user's recognizer.
TEST_F(MeRecoveryPushToTalk, ATavroStallOnlyLogs) {
  h.tavro->onStarved("task died with audio and no words (PocketSphinx 2)");
  h.run();
  EXPECT_TRUE(h.logged("Tavro stalled. Me is not turned off for this. It retries, and a real "
                       "failure shows in the status."));
  EXPECT_FALSE(h.logged("Me failed: Tavro stalled: task died with audio and no words "
                        "(PocketSphinx 2)"));
}

}  // namespace
}  // namespace quillory
