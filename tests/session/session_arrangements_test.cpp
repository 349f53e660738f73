/*
 * Starts whole sessions on the harness and checks how recognition is split between the tavro and
 * me transcribers: push-to-talk, two recognizers at once, or one recognizer passed between them by
 * a voice gate. A parameter table compares the calls, flags and log lines of each starting
 * arrangement. The fixtures then begin in the dual or the shared arrangement and feed in clashes,
 * sound levels and switch changes. Tests read the size of the call log as a mark before they act
 * and look only at the calls after it. Settings and permissions go in before make() and
 * startSession(), since those two calls settle the arrangement.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/session/recognition_steps.h"
#include "tests/support/session/session_harness.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::SessionHarness;

// Every transcriber call but the vocabulary and punctuation, from `from` on.
std::vector<std::string> recognizerCalls(const SessionHarness& h, size_t from) {
  std::vector<std::string> out;
  for (const auto& call : h.callsSince(from)) {
    // rfind(prefix, 0) == 0 is a "begins with" test. It drops the audio and mic calls, so the
    // expected lists hold transcriber calls alone and can be compared for exact equality.
    if ((call.rfind("tavro ", 0) == 0 || call.rfind("me ", 0) == 0) &&
        call.find("setContextualStrings") == std::string::npos &&
        call.find("setAddsPunctuation") == std::string::npos) {
      out.push_back(call);
    }
  }
  return out;
}

// The index in the call log just after the capture started: what follows is the arrangement.
size_t afterCaptureStarted(const SessionHarness& h) {
  // Searches backwards so the latest capture start counts. i is one past the entry it tests: a
  // match at index 4 returns 5, and the unsigned counter stops at 0 without wrapping.
  for (size_t i = h.calls.size(); i > 0; --i) {
    if (h.calls[i - 1] == "audio watchOutputDevice") return i;
  }
  // With no capture start the slice is empty, so a table row that expects calls fails.
  return h.calls.size();
}

// inOrder compares whole lines for equality, so these texts must match the logged ones to the
// letter.
const std::string pushToTalkLine =
    "Push-to-talk: Right Super via Input Monitoring. Me recognizer opens only while the key is "
    "held. Tavro stays on-device.";
const std::string dualLine =
    "Me mode always-on, server. Tavro stays on-device. A clash switches to one recognizer at a "
    "time.";
const std::string noTapLine =
    "Input Monitoring event tap was not created. Me stays always-on. 1110 is idle, not a reason "
    "to turn the mic off.";
// The full stop after the reason is added here, so callers pass it without one.
std::string sharedLine(const std::string& reason) {
  return "Always-on arrangement: one recognizer, gated by voice activity. " + reason +
         ". Tavro wins when both sides are speaking.";
}

// The arrangement a session starts with: its transcriber settings in order, its flags and the
// lines it logs.
struct ArrangementCase {
  // Becomes the test's name suffix, so it must be unique in the table and made of letters and
  // digits only.
  std::string name;
  // Runs before the model exists, to put settings and permissions in place.
  std::function<void(SessionHarness&)> arrange;
  // The complete list after the capture started: an extra, missing or reordered call fails the
  // test.
  std::vector<std::string> calls;
  bool micSpeechArmed, pushToTalkLive, sharedMode;
  // Lines that must appear in this order; other lines may come between them.
  std::vector<std::string> lines;
};

class SessionArrangement : public ::testing::TestWithParam<ArrangementCase> {};

TEST_P(SessionArrangement, SetsTheTranscribersAsItsTableSays) {
  const ArrangementCase& c = GetParam();
  SessionHarness h;
  // The row's changes must precede make(). After that the session starts with no further help, so
  // everything compared below comes from the start itself.
  c.arrange(h);
  h.make();
  h.startSession();
  EXPECT_EQ(recognizerCalls(h, afterCaptureStarted(h)), c.calls);
  const RecognitionArrangementState& a = h.model().arrangement();
  EXPECT_EQ(a.micSpeechArmed, c.micSpeechArmed);
  EXPECT_EQ(a.pushToTalkLive, c.pushToTalkLive);
  EXPECT_EQ(a.sharedMode, c.sharedMode);
  EXPECT_TRUE(testing::inOrder(h.logLines(), c.lines)) << ::testing::PrintToString(h.logLines());
}

// Entering an arrangement first undoes the one before: me stops and only buffers, and neither side
// reports clashes until the new arrangement asks for it. These globals are built in the order they
// are defined, so this list must stay above the ones made from it.
const std::vector<std::string> leaveTheLastArrangement = {
    "me bufferOnly", "me setReportsClash false", "tavro setReportsClash false"};

// Takes the first list by value, so the common prefix is copied and not extended. For the dual
// arrangement, 3 entries and 7 more give 10.
std::vector<std::string> then(std::vector<std::string> first,
                              const std::vector<std::string>& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

// Only me is started in this stretch of the log. Clash reports are switched on before that start,
// so a clash in the very first task is heard.
const std::vector<std::string> dualCalls = then(
    leaveTheLastArrangement,
    {"me setReopensAfterFinal true", "me setForcesServer true", "tavro setReportsClash true",
     "me setReportsClash true", "me setHoldLineOpen false", "tavro setHoldLineOpen false",
     "me start"});
// Neither side starts here: both end up buffering until the gate picks an owner. The server
// setting is absent too, because it is sent at each handover, just before the start.
const std::vector<std::string> sharedCalls = then(
    leaveTheLastArrangement,
    {"me setReopensAfterFinal true", "tavro setReopensAfterFinal true",
     "tavro setReportsClash true", "me setReportsClash true", "me setPrerollSeconds 0.8",
     "me setHoldLineOpen true", "tavro setHoldLineOpen true", "tavro bufferOnly",
     "me bufferOnly"});

// Rows that reach the same arrangement by different routes share one call list and differ in their
// log lines. A refused event tap, for example, gives the dual calls with the tap failure logged
// first.
INSTANTIATE_TEST_SUITE_P(
    Start, SessionArrangement,
    ::testing::Values(
        ArrangementCase{"PushToTalk",
                        [](SessionHarness&) {},
                        then(leaveTheLastArrangement,
                             {"me setReopensAfterFinal false", "me setForcesServer true",
                              "me setPrerollSeconds 0.5", "me setHoldLineOpen false",
                              "tavro setHoldLineOpen false", "me bufferOnly",
                              "tavro setForcesServer false"}),
                        false,
                        true,
                        false,
                        {"event tap listening. thread=main cgPreflight=true",
                         "push-to-talk event tap success key=Right Super", pushToTalkLine}},
        ArrangementCase{"Dual",
                        [](SessionHarness& h) { h.settings.setValue("pushToTalkEnabled", false); },
                        dualCalls,
                        true,
                        false,
                        false,
                        {dualLine}},
        ArrangementCase{"DualWhenTheEventTapIsRefused",
                        [](SessionHarness& h) { h.input.allowed = false; },
                        dualCalls,
                        true,
                        false,
                        false,
                        {"event tap nil. thread=main hid=false cgPreflight=false",
                         "push-to-talk event tap failed key=Right Super", noTapLine, dualLine}},
        ArrangementCase{"SharedWhenSaved",
                        [](SessionHarness& h) {
                          // Both settings are needed: the saved shared choice applies only to the
                          // always-on side, which is chosen by turning push-to-talk off.
                          h.settings.setValue("pushToTalkEnabled", false);
                          h.settings.setValue("alwaysOnSharedRecognizer", true);
                        },
                        sharedCalls,
                        true,
                        false,
                        true,
                        {sharedLine("saved after an earlier clash on this Mac")}},
        ArrangementCase{"SharedWhenSavedAndTheEventTapIsRefused",
                        [](SessionHarness& h) {
                          // Push-to-talk is left at its default of on. The refused tap is what
                          // sends the session to the always-on side, where the saved choice then
                          // applies.
                          h.input.allowed = false;
                          h.settings.setValue("alwaysOnSharedRecognizer", true);
                        },
                        sharedCalls,
                        true,
                        false,
                        true,
                        {"push-to-talk event tap failed key=Right Super", noTapLine,
                         sharedLine("saved after an earlier clash on this Mac")}}),
    [](const ::testing::TestParamInfo<ArrangementCase>& info) { return info.param.name; });

// Falling back to always-on is a matter for this session alone. The chosen mode stays on in the
// state, and the setting stays unwritten, so the refusal is not stored as if the user had switched
// it off.
TEST(SessionArrangements, ARefusedTapKeepsPushToTalkChosen) {
  SessionHarness h;
  h.input.allowed = false;
  h.make();
  h.startSession();
  EXPECT_TRUE(h.state().pushToTalkEnabled());
  EXPECT_EQ(h.settings.boolean("pushToTalkEnabled"), std::nullopt);
  EXPECT_EQ(h.input.liveTaps, 0);
}

class DualSession : public ::testing::Test {
 protected:
  // Push-to-talk off with no saved clash gives the dual arrangement. Both must be settled before
  // make().
  void SetUp() override {
    h.settings.setValue("pushToTalkEnabled", false);
    h.make();
    h.startSession();
  }
  SessionHarness h;
};

// A clash while two recognizers run changes the arrangement for good, by way of the saved setting.
// In the shared arrangement a later clash only causes a pause.
TEST_F(DualSession, AClashSwitchesToSharedSavesItAndIgnoresTheNextReport) {
  size_t mark = h.calls.size();
  h.me->onClash();
  h.run();
  EXPECT_TRUE(h.model().arrangement().sharedMode);
  EXPECT_EQ(h.settings.boolean("alwaysOnSharedRecognizer"), true);
  EXPECT_TRUE(h.logged(sharedLine("both recognizers were ending as soon as they opened")));
  const auto entered = recognizerCalls(h, mark);
  ASSERT_FALSE(entered.empty());
  EXPECT_EQ(std::vector<std::string>(entered.end() - 2, entered.end()),
            (std::vector<std::string>{"tavro bufferOnly", "me bufferOnly"}));

  // The other recognizer's report of the same clash.
  mark = h.calls.size();
  h.tavro->onClash();
  h.run();
  // No time has passed since the switch, so the second report is taken as part of the same clash:
  // no new calls and no pause.
  EXPECT_TRUE(recognizerCalls(h, mark).empty());

  // 1.1 s is enough for a report to count again. The mark is not renewed, so the single pair of
  // calls expected below also shows that the ignored report added none.
  h.advance(1.1);
  h.me->onClash();
  h.run();
  EXPECT_TRUE(h.logged("recognition backoff 0.25s"));
  EXPECT_EQ(recognizerCalls(h, mark), (std::vector<std::string>{"tavro bufferOnly", "me bufferOnly"}));
}

// The saved clash outlives a spell of push-to-talk: switching back goes straight to the shared
// arrangement without trying two recognizers again.
TEST_F(DualSession, ThePushToTalkSwitchLeavesSharedAndReturnsToIt) {
  h.me->onClash();
  h.run();
  size_t mark = h.calls.size();
  h.model().setPushToTalkEnabled(true);
  EXPECT_TRUE(h.model().arrangement().pushToTalkLive);
  EXPECT_FALSE(h.model().arrangement().sharedMode);
  // The tavro's recognizer was held by the gate: it runs again, on-device.
  const auto onPushToTalk = recognizerCalls(h, mark);
  // back() on an empty vector is undefined, so the test has to stop here if no calls came.
  ASSERT_FALSE(onPushToTalk.empty());
  EXPECT_EQ(onPushToTalk.back(), "tavro start");
  EXPECT_TRUE(h.logged(pushToTalkLine));

  h.advance(1.1);
  mark = h.calls.size();
  h.model().setPushToTalkEnabled(false);
  EXPECT_TRUE(h.model().arrangement().sharedMode);
  EXPECT_FALSE(h.model().arrangement().pushToTalkLive);
  // Leaving push-to-talk also gives up its event tap.
  EXPECT_EQ(h.input.liveTaps, 0);
  // The reason is the saved setting and not a fresh clash, as it would be for a session that
  // started this way.
  EXPECT_TRUE(h.logged(sharedLine("saved after an earlier clash on this Mac")));
  // Re-entry during a session sends the same full list as a start, including the steps that leave
  // the last arrangement.
  EXPECT_EQ(recognizerCalls(h, mark), sharedCalls);
}

TEST_F(DualSession, BothLiveRecognizersShowInTheStatusAndADropLeavesIt) {
  testing::tavroActive(h, true);
  EXPECT_EQ(h.state().status(), "Listening.");
  testing::meActive(h, true);
  EXPECT_TRUE(h.state().bothRecognizers());
  EXPECT_EQ(h.state().status(), "Listening. Tavro and Me are both captioning.");
  testing::meActive(h, false);
  EXPECT_FALSE(h.state().bothRecognizers());
  // The flag follows the recognizers at once, but the text is left as it was: one side dropping
  // out does not rewrite the status.
  EXPECT_EQ(h.state().status(), "Listening. Tavro and Me are both captioning.");
}

// A failure in the status line stays readable while the recognizers keep reopening tasks.
struct StandingFailure {
  std::string name;
  // Runs in a started dual session and must leave the failure text in the status, which is checked
  // before the recognizers are touched.
  std::function<void(SessionHarness&)> fail;
  std::string status;  // a prefix
};

class FailureStatus : public ::testing::TestWithParam<StandingFailure> {};

TEST_P(FailureStatus, IsNotReplacedByTheBothCaptioningText) {
  SessionHarness h;
  h.settings.setValue("pushToTalkEnabled", false);
  h.make();
  h.startSession();
  GetParam().fail(h);
  ASSERT_TRUE(h.state().status().starts_with(GetParam().status)) << h.state().status();
  // Each round reports both sides active again, as reopened tasks do, so the failure has to
  // survive repeated reports and not just the first.
  for (int reopen = 0; reopen < 3; ++reopen) {
    testing::tavroActive(h, true);
    testing::meActive(h, true);
  }
  // Shows that the condition for the both-captioning text really held, so the kept status is not
  // due to that text never being called for.
  EXPECT_TRUE(h.state().bothRecognizers());
  EXPECT_TRUE(h.state().status().starts_with(GetParam().status)) << h.state().status();
}

INSTANTIATE_TEST_SUITE_P(
    Session, FailureStatus,
    ::testing::Values(
        StandingFailure{"TranscriptWriteFailed",
                        [](SessionHarness& h) {
                          // The month folder becomes a file: the next line cannot be written.
                          const fs::path month = h.documents / "Quillory" / "Transcripts" / "2025-06";
                          // The rename needs the folder to exist and throws if it does not. A file
                          // then takes its path, so a transcript file can no longer be opened
                          // beneath it.
                          fs::rename(month, h.folder / "away");
                          testing::writeFile(month, "blocker");
                          h.tavro->onFinal("a line that is lost");
                          h.run();
                        },
                        "Couldn't write the log. "},
        // As the capture restarts leave the session once they are used up or refused.
        StandingFailure{"RestartsUsedUp",
                        [](SessionHarness& h) {
                          // Puts the end state in place directly, retry flag and text together, so
                          // no capture restart has to be played out.
                          h.state().setNeedsRetry(true);
                          h.state().setStatus("Couldn't restart capture.");
                        },
                        "Couldn't restart capture."},
        StandingFailure{"ScreenRecordingRefused",
                        [](SessionHarness& h) {
                          h.state().setNeedsRetry(true);
                          h.state().setScreenGranted(false);
                          h.state().setStatus("Screen Recording was denied. Grant it, reopen "
                                              "this app, then retry.");
                        },
                        "Screen Recording was denied."}),
    [](const ::testing::TestParamInfo<StandingFailure>& info) { return info.param.name; });

class SharedSession : public ::testing::Test {
 protected:
  // Push-to-talk off together with the saved choice starts the session in the shared arrangement,
  // with no clash needed first.
  void SetUp() override {
    h.settings.setValue("pushToTalkEnabled", false);
    h.settings.setValue("alwaysOnSharedRecognizer", true);
    h.make();
    h.startSession();
  }
  // Keeps log order and repeats, so a step logged twice would show up in the comparison.
  std::vector<std::string> logFromBackoff() const {
    std::vector<std::string> out;
    for (const auto& line : h.logLines()) {
      if (line.starts_with("recognition backoff")) out.push_back(line);
    }
    return out;
  }
  SessionHarness h;
};

TEST_F(SharedSession, StartHoldsTheTavroBackForTheGate) {
  EXPECT_EQ(testing::countCalls(h.calls, "tavro start"), 0);
  // The search runs over the whole call log: the longer preroll has to be set before the
  // microphone delivers its first audio.
  EXPECT_TRUE(testing::inOrder(h.calls, {"me setPrerollSeconds 0.8", "mic start", "audio start org.tavro.app"}));
}

// The clock and the levels are moved by hand. After each advance a level is delivered before the
// calls are checked, so the gate has fresh input at the new time.
TEST_F(SharedSession, TheGateHandsTheRecognizerToWhoeverSpeaksAndTheTavroWinsTies) {
  size_t mark = h.calls.size();
  testing::tavroLevel(h, 0.05f);
  // With nobody holding the recognizer, one level of 0.05 is enough to claim it. The on-device
  // setting goes first so that it applies to the task being opened.
  EXPECT_EQ(recognizerCalls(h, mark),
            (std::vector<std::string>{"tavro setForcesServer false", "tavro start"}));
  EXPECT_TRUE(h.logged("recognizer owned by Tavro"));

  // The tavro falls silent while the user speaks: the floor moves after 0.5 s of silence.
  h.advance(1);
  // Silence is counted from the zero level below. At 0.4 s the tavro still holds the recognizer
  // although the user speaks; at 0.5 s it passes to me.
  mark = h.calls.size();
  testing::tavroLevel(h, 0.0f);
  testing::micLevel(h, 0.1f);
  h.advance(0.4);
  testing::micLevel(h, 0.1f);
  EXPECT_TRUE(recognizerCalls(h, mark).empty());
  h.advance(0.1);
  testing::micLevel(h, 0.1f);
  EXPECT_EQ(recognizerCalls(h, mark), (std::vector<std::string>{"tavro bufferOnly",
                                                                 "me setForcesServer true",
                                                                 "me start"}));
  EXPECT_TRUE(h.logged("recognizer owned by Me"));

  // Both speak: the tavro takes the recognizer at once from the speaking user.
  h.advance(1);
  mark = h.calls.size();
  testing::tavroLevel(h, 0.05f);
  // No silence is waited for in this direction. The holder is stopped before the other side
  // starts, so two tasks are not open together.
  EXPECT_EQ(recognizerCalls(h, mark), (std::vector<std::string>{"me bufferOnly",
                                                                 "tavro setForcesServer false",
                                                                 "tavro start"}));

  // Neither speaks for 0.5 s: the holder closes and the idle line comes once.
  h.advance(1);
  mark = h.calls.size();
  testing::tavroLevel(h, 0.0f);
  testing::micLevel(h, 0.0f);
  h.advance(0.5);
  testing::tavroLevel(h, 0.0f);
  EXPECT_EQ(recognizerCalls(h, mark), (std::vector<std::string>{"tavro bufferOnly"}));
  // The mark is still the one from before the silence, so the single call expected again shows
  // that 2 s of quiet close the holder once and not repeatedly.
  h.advance(1.5);
  testing::tavroLevel(h, 0.0f);
  testing::micLevel(h, 0.0f);
  EXPECT_EQ(recognizerCalls(h, mark), (std::vector<std::string>{"tavro bufferOnly"}));
  const auto lines = h.logLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "recognizer idle. Neither side is speaking."),
            1);
}

// The pauses run 0.25, 0.5, 1, 2 and 2 s. The fifth equals the fourth, so five clashes leave four
// log lines.
TEST_F(SharedSession, CountedClashesPauseLongerUpToTwoSecondsAndLogEachStepOnce) {
  // The first report after entering the arrangement is the clash that chose it.
  h.me->onClash();
  h.run();
  EXPECT_TRUE(logFromBackoff().empty());
  for (int clash = 0; clash < 5; ++clash) {
    // Passes the time in which a report is ignored. It is shorter than the 2 s pause, so the fifth
    // clash arrives while the fourth pause is still running and begins a new one.
    h.advance(1.1);
    const size_t mark = h.calls.size();
    h.tavro->onClash();
    h.run();
    EXPECT_EQ(recognizerCalls(h, mark),
              (std::vector<std::string>{"tavro bufferOnly", "me bufferOnly"}));
  }
  EXPECT_EQ(logFromBackoff(),
            (std::vector<std::string>{"recognition backoff 0.25s", "recognition backoff 0.5s",
                                      "recognition backoff 1.0s", "recognition backoff 2.0s"}));

  // The fifth pause is 2 s: the gate hears nobody until it has passed.
  const size_t mark = h.calls.size();
  // Counted from the fifth clash: at 1.9 s a speaking level is ignored, and at 2.1 s the same
  // level opens the tavro's task.
  h.advance(1.9);
  testing::tavroLevel(h, 0.05f);
  EXPECT_TRUE(recognizerCalls(h, mark).empty());
  h.advance(0.2);
  testing::tavroLevel(h, 0.05f);
  EXPECT_EQ(recognizerCalls(h, mark),
            (std::vector<std::string>{"tavro setForcesServer false", "tavro start"}));
}

}  // namespace
}  // namespace quillory
