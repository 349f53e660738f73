/*
 * Follows a push-to-talk hold from key down to the written line. A press pauses the tavro and
 * opens the user's recognizer in server mode; a release starts a 0.7 s tail, after which the
 * user's audio is ended; when the task closes, or 1.5 s later if it doesn't, the line is written
 * and the tavro starts again. A press that was too short or too quiet goes the same way but leaves
 * no line. The remaining tests interrupt this path with a new press, an early close, a stop or a
 * change of arrangement. Timing checks stop 0.01 s before a limit and then step onto it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/session/recognition_steps.h"
#include "tests/support/session/session_harness.h"

namespace quillory {
namespace {

using testing::countCalls;
using testing::SessionHarness;

// A session in the push-to-talk arrangement (the default: Right Super, the tap allowed).
class PushToTalk : public ::testing::Test {
 protected:
  // The default settings are enough for this arrangement, and the assertion stops a test early if
  // it isn't live. The tavro is made active so that a press has a running recognizer to pause.
  void SetUp() override {
    h.make();
    h.startSession();
    ASSERT_TRUE(h.model().arrangement().pushToTalkLive);
    testing::tavroActive(h, true);
  }

  // Key down, the user's task opens and hears speech-level audio.
  void pressAndSpeak(const std::string& partial) { testing::pressAndSpeak(h, partial); }

  // Picks the user's spoken lines from the transcript and cuts the time off: "[2025-06-15
  // 15:06:40] Me: hi" becomes "Me: hi". A typed note doesn't match, since " (typed)" stands
  // between the name and the colon.
  std::vector<std::string> meLines() const {
    std::vector<std::string> out;
    for (const auto& line : h.transcriptBody()) {
      if (line.find("] Me: ") != std::string::npos) out.push_back(line.substr(line.find("] ") + 2));
    }
    return out;
  }
  // Counts whole lines that are equal to the text, so a line that merely contains it is left out.
  int logCount(const std::string& line) const {
    const auto lines = h.logLines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }

  SessionHarness h;
};

TEST_F(PushToTalk, AHoldPausesTheTavroAndTheLineFollowsTheRelease) {
  size_t mark = h.calls.size();
  pressAndSpeak("hello there");
  // The tavro is paused before the user's recognizer starts. Both of the user's settings also come
  // before the start, since they decide how that task runs.
  EXPECT_EQ(testing::callsMatching(h, mark, {"tavro ", "me "}),
            (std::vector<std::string>{"tavro pause", "me setReopensAfterFinal false",
                                      "me setForcesServer true", "me start"}));
  EXPECT_TRUE(testing::inOrder(h.logLines(),
                               {"Right Super down",
                                "Pausing Tavro recognition while Right Super is held.",
                                "Me task opened. mode server. preroll 0.5s"}));
  EXPECT_EQ(h.shownLines().back(), "|Me|hello there|#7FC8FF|partial");

  h.advance(2);
  testing::micLevel(h, 0.3f);
  testing::releaseKey(h);
  EXPECT_TRUE(h.logged("Right Super up"));
  mark = h.calls.size();
  // The tail lets words spoken around the release still be heard. Audio ends 0.70 s after the key
  // went up, not at the 0.69 s checked here.
  h.advance(0.69);
  EXPECT_EQ(countCalls(h.callsSince(mark), "me endAudio"), 0);
  h.advance(0.01);
  EXPECT_TRUE(h.logged("Right Super tail elapsed. Ending Me audio."));
  EXPECT_EQ(h.callsSince(mark), (std::vector<std::string>{"me endAudio"}));

  testing::meFinalAndClose(h, "hello there friend");
  EXPECT_EQ(meLines(), (std::vector<std::string>{"Me: hello there friend"}));
  // The tavro starts only after the user's task has closed, not when its audio ends, so the two
  // don't overlap.
  EXPECT_EQ(h.callsSince(mark), (std::vector<std::string>{"me endAudio", "tavro start"}));
  EXPECT_EQ(logCount("Tavro recognition resumed."), 1);
  // The close timeout was the normal end's to beat: it does nothing more.
  h.advance(2);
  EXPECT_EQ(h.callsSince(mark), (std::vector<std::string>{"me endAudio", "tavro start"}));
  EXPECT_FALSE(h.logged("Me task did not close after Right Super. Resuming Tavro."));
}

// Presses too short or too quiet to be speech leave no caption.
struct DroppedPress {
  std::string name;
  // Seconds between key down and key up.
  double held;
  // Highest mic level reported during the hold.
  float peak;
  std::string line;
};

class DroppedPresses : public PushToTalk, public ::testing::WithParamInterface<DroppedPress> {};

TEST_P(DroppedPresses, LeaveNoLineAndTheTavroResumesOnceTheTaskClosed) {
  const DroppedPress& c = GetParam();
  testing::pressKey(h);
  testing::meActive(h, true);
  testing::micLevel(h, c.peak);
  h.me->onPartial("uh", 1);
  h.run();
  h.advance(c.held);
  testing::releaseKey(h);
  EXPECT_TRUE(h.logged(c.line));
  // The partial line goes at once, and what the task still reports is discarded.
  EXPECT_TRUE(std::none_of(h.state().lines().begin(), h.state().lines().end(),
                           [](const DisplayLine& line) { return line.stream == Speaker::me; }));
  // The task is still open after the release and goes on reporting. This partial must not bring
  // the removed row back.
  h.me->onPartial("uh huh", 1);
  h.run();
  EXPECT_TRUE(h.state().lines().empty());

  const size_t mark = h.calls.size();
  // A dropped press still runs the full tail and ends its audio; only the result is thrown away.
  // The tavro waits for the close, just as after a press that is kept.
  h.advance(0.7);
  EXPECT_EQ(h.callsSince(mark), (std::vector<std::string>{"me endAudio"}));
  testing::meFinalAndClose(h, "uh huh");
  EXPECT_TRUE(meLines().empty());
  EXPECT_TRUE(h.state().lines().empty());
  EXPECT_EQ(h.callsSince(mark), (std::vector<std::string>{"me endAudio", "tavro start"}));
  // The close report ends the drop. If it stayed set, the next press below would lose its words as
  // well.
  EXPECT_EQ(h.model().arrangement().meDrop, MeTapGate::Decision::keep);

  // The next press is heard again.
  pressAndSpeak("next words");
  h.advance(1);
  testing::releaseKey(h);
  h.advance(0.7);
  testing::meFinalAndClose(h, "next words");
  EXPECT_EQ(meLines(), (std::vector<std::string>{"Me: next words"}));
}

INSTANTIATE_TEST_SUITE_P(
    Release, DroppedPresses,
    ::testing::Values(DroppedPress{"ShortTap", 0.2, 0.2f, "Me result dropped: short tap"},
                      DroppedPress{"SilentHold", 2.0, 0.005f, "Me result dropped: silent"},
                      DroppedPress{"ShortAndSilent", 0.1, 0.0f,
                                   "Me result dropped: short tap / silent"}),
    [](const ::testing::TestParamInfo<DroppedPress>& info) { return info.param.name; });

TEST_F(PushToTalk, LevelsOnlyCountWhileTheKeyIsHeld) {
  // This level comes before the key goes down and must not count: the peak is 0.2 from the hold,
  // not 0.5. The later 0.1 doesn't lower it, since the highest level of the hold is kept.
  testing::micLevel(h, 0.5f);
  pressAndSpeak("so");
  EXPECT_EQ(h.model().arrangement().meHoldPeak, 0.2f);
  testing::micLevel(h, 0.1f);
  EXPECT_EQ(h.model().arrangement().meHoldPeak, 0.2f);
}

TEST_F(PushToTalk, ATaskThatNeverClosesIsFinalizedAtTheCloseTimeout) {
  pressAndSpeak("are you there");
  h.advance(1);
  testing::releaseKey(h);
  const size_t mark = h.calls.size();
  h.advance(0.7);
  // The timeout runs from the end of the audio, not from the release: 0.7 s and 1.5 s make 2.2 s
  // after key up. This step stops at 2.19 s.
  h.advance(1.49);
  EXPECT_EQ(h.callsSince(mark), (std::vector<std::string>{"me endAudio"}));
  h.advance(0.01);
  EXPECT_TRUE(h.logged("Me task did not close after Right Super. Resuming Tavro."));
  // No final text ever came, so the last partial becomes the line.
  EXPECT_EQ(meLines(), (std::vector<std::string>{"Me: are you there"}));
  EXPECT_EQ(h.callsSince(mark), (std::vector<std::string>{"me endAudio", "tavro start"}));
  EXPECT_TRUE(h.logged("Tavro recognition resumed."));
}

TEST_F(PushToTalk, APressInsideTheTailKeepsTheTavroPausedAndOpensTheUserAgain) {
  pressAndSpeak("one");
  h.advance(1);
  testing::releaseKey(h);
  // The new press comes 0.3 s into the tail, which would have ended at 0.7 s. It has to cancel
  // that tail, or the audio of the new hold would be ended 0.4 s after it began.
  h.advance(0.3);
  const size_t mark = h.calls.size();
  testing::pressKey(h);
  EXPECT_EQ(testing::callsMatching(h, mark, {"tavro ", "me "}),
            (std::vector<std::string>{"tavro pause", "me setReopensAfterFinal false",
                                      "me setForcesServer true", "me start"}));
  // The cancelled tail ends no audio and resumes nothing.
  h.advance(3);
  EXPECT_EQ(countCalls(h.callsSince(mark), "me endAudio"), 0);
  EXPECT_EQ(countCalls(h.callsSince(mark), "tavro start"), 0);
  EXPECT_TRUE(h.model().arrangement().tavroPausedForTalk);

  testing::micLevel(h, 0.2f);
  testing::releaseKey(h);
  h.advance(0.7);
  testing::meFinalAndClose(h, "one two");
  EXPECT_EQ(meLines(), (std::vector<std::string>{"Me: one two"}));
  // Two presses but a single resume: the first release never got as far as starting the tavro.
  EXPECT_EQ(countCalls(h.callsSince(mark), "tavro start"), 1);
}

TEST_F(PushToTalk, TheTaskClosedBeforeTheTailEndsTheLineAtTheTail) {
  pressAndSpeak("quick words");
  h.advance(1);
  testing::releaseKey(h);
  // The recognizer closed on its own meanwhile, without a line of its own.
  testing::meActive(h, false);
  const size_t mark = h.calls.size();
  h.advance(0.7);
  EXPECT_EQ(meLines(), (std::vector<std::string>{"Me: quick words"}));
  // The task is already closed when the tail ends, so there is no audio to end and no close to
  // wait for. The partial becomes the line and the tavro starts directly.
  EXPECT_EQ(h.callsSince(mark), (std::vector<std::string>{"tavro start"}));
}

// With the user's recognizer given up, pausing the tavro for a press would cost its captions and
// gain nothing. The press is therefore ignored before it is even logged.
TEST_F(PushToTalk, APressIsIgnoredOnceMicCaptioningIsOff) {
  h.me->onGaveUp("No captions after repeated recognition restarts (PocketSphinx 2). See "
                 "diagnostics.");
  h.run();
  ASSERT_TRUE(h.state().micCaptioningOff());
  const size_t mark = h.calls.size();
  testing::pressKey(h);
  testing::releaseKey(h);
  h.advance(3);
  EXPECT_TRUE(testing::callsMatching(h, mark, {"tavro ", "me "}).empty());
  EXPECT_FALSE(h.logged("Right Super down"));
}

// What cuts the release tail of a dropped press short.
struct TailCut {
  std::string name;
  // Runs during the tail and has to leave the session in an always-on arrangement, because the
  // test then expects the mic to be armed.
  std::function<void(SessionHarness&)> cut;
};

class TailCutShort : public PushToTalk, public ::testing::WithParamInterface<TailCut> {};

// The press's task closed before the key went up (the recognizer failed at once), so no close
// report ends the drop: the always-on recognizer that follows still hears the user's first
// utterance.
TEST_P(TailCutShort, LeavesTheNextUtteranceAlone) {
  // The order matters: the task is reported closed while the key is still down, so the drop
  // decided at the release has no later close report to clear it.
  testing::pressKey(h);
  testing::meActive(h, true);
  testing::micLevel(h, 0.2f);
  testing::meActive(h, false);
  h.advance(0.2);
  testing::releaseKey(h);
  ASSERT_EQ(h.model().arrangement().meDrop, MeTapGate::Decision::shortTap);
  // 0.3 s is inside the 0.7 s tail, so the tail can't have ended the drop before the cut does.
  h.advance(0.3);
  GetParam().cut(h);
  ASSERT_TRUE(h.model().arrangement().micSpeechArmed);
  testing::alwaysOnUtterance(h, "always on now");
  EXPECT_EQ(meLines(), (std::vector<std::string>{"Me: always on now"}));
}

INSTANTIATE_TEST_SUITE_P(
    Release, TailCutShort,
    ::testing::Values(TailCut{"ByStopAndAnAlwaysOnSession",
                              [](SessionHarness& h) {
                                // The session is stopped first, so the setting changes while
                                // nothing runs and the next session starts always-on. The other
                                // case changes the same setting in the middle of a running
                                // session.
                                h.stopSession();
                                h.model().setPushToTalkEnabled(false);
                                h.advance(60);
                                h.startSession();
                              }},
                      TailCut{"BySwitchingPushToTalkOff",
                              [](SessionHarness& h) { h.model().setPushToTalkEnabled(false); }}),
    [](const ::testing::TestParamInfo<TailCut>& info) { return info.param.name; });

// Still open at the re-arrangement, the dropped press's task closes then: its close report
// discards what it heard and ends the drop.
TEST_F(PushToTalk, ADroppedPressWhoseTaskCloseIsReportedLaterLeavesNoLine) {
  // Unlike in TailCutShort, the task is never reported closed before the switch. The drop
  // therefore has to outlive the change of arrangement until that report comes.
  testing::pressKey(h);
  testing::meActive(h, true);
  h.me->onPartial("mm", 1);
  h.run();
  h.advance(0.2);
  testing::releaseKey(h);
  h.advance(0.3);
  h.model().setPushToTalkEnabled(false);
  // What the closed task still reports, then the dual arrangement's first utterance.
  h.me->onFinal("mm");
  // This first end report belongs to the dropped press: it discards "mm" and clears the drop. The
  // second pair of calls is identical in form, and its text is kept only because the drop is over
  // by then.
  h.me->onUtteranceEnded(0.1, true);
  h.run();
  h.me->onFinal("now me");
  h.me->onUtteranceEnded(0.1, true);
  h.run();
  EXPECT_EQ(meLines(), (std::vector<std::string>{"Me: now me"}));
}

}  // namespace
}  // namespace quillory
