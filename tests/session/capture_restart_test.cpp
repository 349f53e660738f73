// Unexpected stops of the app-audio capture, restarts within their allowance, the watch of the
// tavro app, output-device changes, Retry and the microphone's input tap, on fakes and virtual
// time.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "capture/audio/capture_content.h"
#include "capture/audio/capture_error.h"
#include "tests/support/session/session_harness.h"

namespace quillory {
namespace {

using testing::countCalls;
using testing::SessionHarness;

// The transcript line for a stop is built from the domain and the code, "PulseAudio 6". The
// message does not appear in it.
const PlatformError serverLost("PulseAudio", 6, "Connection terminated");
const PlatformError appQuit("quillory.capture", 1, "The app quit.");
// Written in the form restartLines() returns, without the time and the dashes.
const std::string lostLine = "Capture restarted: Capture stopped (PulseAudio 6)";

// Names a table's row in test output by its name.
template <typename Case>
requires requires(const Case& c) {
  c.name;
}
// GoogleTest finds this through argument-dependent lookup when it prints a parameter. The
// constraint limits it to types with a name member, so other types keep their usual printing.
void PrintTo(const Case& row, std::ostream* out) {
  *out << row.name;
}

// A session that captures from the harness's app, and what its restarts leave behind.
class CaptureRestart : public ::testing::Test {
 public:
  void SetUp() override {
    h.make();
    h.startSession();
    // Marked after the session has started, so callsSince(started) leaves out the calls of the
    // start itself.
    started = h.calls.size();
  }

  // Reports the stop as the capture would, then lets the resulting work run without moving virtual
  // time. The 1.5 s wait therefore begins at the moment of this call.
  void streamStops(const PlatformError& error = serverLost) {
    h.appAudio.onStopped(error);
    h.run();
  }
  void outputDeviceChanges() {
    h.appAudio.onOutputDeviceChanged();
    h.run();
  }
  // Changes just the list of running apps and notifies nobody. The session learns of it from a
  // stop or from its next look at the list.
  void appQuits() { h.runningApps.apps.clear(); }
  void appReturns() { h.runningApps.add(SessionHarness::tavroApp, "Tavro App"); }

  // Capture starts since the session began.
  int captureStarts() const { return countCalls(h.callsSince(started), "audio start"); }
  // The transcript's capture-restarted lines, without their time.
  std::vector<std::string> restartLines() const {
    std::vector<std::string> found;
    for (const auto& line : h.transcriptBody()) {
      const auto at = line.find("--- Capture restarted: ");
      // Cuts "--- " from the front and " ---" from the end. With a 22-character time prefix and a
      // line of 79 characters, the text starts at 26 and is 79 - 22 - 8 = 49 long.
      if (at != std::string::npos) found.push_back(line.substr(at + 4, line.size() - at - 8));
    }
    return found;
  }
  std::string status() { return h.state().status(); }

  SessionHarness h;
  size_t started = 0;
};

TEST_F(CaptureRestart, AStopWhileTheAppRunsIsWrittenAndTheStreamReplaced1_5sLater) {
  streamStops();
  EXPECT_EQ(status(), "Reconnecting…");
  EXPECT_TRUE(h.state().reconnecting());
  EXPECT_FALSE(h.state().needsRetry());
  // The line is written at the stop itself, before any restart has been tried, so it is there even
  // if the restart fails.
  EXPECT_EQ(h.transcriptBody().back(),
            "[2025-06-15 15:06:40] --- Capture restarted: Capture stopped (PulseAudio 6) ---");

  // The two steps put the check on either side of the 1.5 s boundary: nothing at 1.49, the new
  // stream at 1.5.
  h.advance(1.49);
  EXPECT_EQ(captureStarts(), 0);
  h.advance(0.01);
  // Only the stream is replaced: no transcriber, microphone or arrangement call.
  EXPECT_EQ(h.callsSince(started),
            (std::vector<std::string>{"audio stop", "audio start org.tavro.app",
                                      "audio watchOutputDevice"}));
  EXPECT_EQ(status(), "Listening.");
  EXPECT_FALSE(h.state().reconnecting());
  EXPECT_TRUE(
      h.logged("audio capture restarting bundle=org.tavro.app sandbox container=none "
               "appstoreFlag=no bundle=quillory"));
  EXPECT_TRUE(h.logged("audio capture restarted bundle=org.tavro.app"));
  EXPECT_EQ(restartLines(), (std::vector<std::string>{lostLine}));
}

TEST_F(CaptureRestart, TheFourthStopWithin30sAsksForRetryWhichBringsAFreshAllowance) {
  // Each round takes 1.5 + 3.5 = 5 s, so the stops come at 0, 5 and 10 s and the fourth at 15 s,
  // with all three earlier attempts still inside the 30 s window.
  for (int stop = 1; stop <= 3; ++stop) {
    streamStops();
    h.advance(1.5);
    EXPECT_EQ(status(), "Listening.") << "stop " << stop;
    h.advance(3.5);
  }
  EXPECT_EQ(captureStarts(), 3);
  streamStops();
  EXPECT_EQ(status(), "Couldn't restart capture.");
  EXPECT_TRUE(h.state().needsRetry());
  EXPECT_FALSE(h.state().reconnecting());
  h.advance(20);
  EXPECT_EQ(captureStarts(), 3);
  // The refused fourth stop still writes its line, which gives four lines for three capture
  // starts.
  EXPECT_EQ(restartLines().size(), 4u);

  bool retried = false;
  // The callback reports the end of the retry, not its acceptance: it stays uncalled through the
  // wait and runs once the capture has started again.
  h.model().retry([&] { retried = true; });
  h.run();
  EXPECT_FALSE(h.state().needsRetry());
  // The status keeps its text until the restart ends it.
  EXPECT_EQ(status(), "Couldn't restart capture.");
  EXPECT_FALSE(retried);
  EXPECT_EQ(restartLines().back(), "Capture restarted: manual retry");
  h.advance(1.5);
  EXPECT_TRUE(retried);
  EXPECT_EQ(captureStarts(), 4);
  EXPECT_EQ(status(), "Listening.");
  // The retry's restart was the first of three again.
  for (int stop = 1; stop <= 2; ++stop) {
    streamStops();
    h.advance(1.5);
    EXPECT_EQ(status(), "Listening.") << "stop " << stop << " after the retry";
  }
  // The retry and the two stops after it have used up the fresh allowance of three, so this stop
  // is refused at once.
  streamStops();
  EXPECT_EQ(status(), "Couldn't restart capture.");
}

// Three restarts at 0, 10 and 20 s; the fourth stop comes at `fourthAt`.
struct WindowCase {
  std::string name;
  double fourthAt;
  bool restarts;
};

class CaptureRestartWindow : public CaptureRestart,
                             public ::testing::WithParamInterface<WindowCase> {};

TEST_P(CaptureRestartWindow, AnAttemptExactly30sOldStillCounts) {
  for (int stop = 0; stop < 3; ++stop) {
    streamStops();
    h.advance(10);
  }
  // The loop has brought the clock to 30 s, so this adds 0 or 0.001 s. At 30 s the attempt from 0
  // s still counts and makes three. At 30.001 s just those from 10 and 20 s are left. An attempt's
  // age runs from the stop, not from the start 1.5 s later.
  h.advance(GetParam().fourthAt - 30);
  streamStops();
  EXPECT_EQ(status(), GetParam().restarts ? "Reconnecting…" : "Couldn't restart capture.");
  h.advance(1.5);
  EXPECT_EQ(captureStarts(), GetParam().restarts ? 4 : 3);
}

// The empty first argument leaves the suite without a prefix, and the lambda names each test after
// its row.
INSTANTIATE_TEST_SUITE_P(, CaptureRestartWindow,
                         ::testing::Values(WindowCase{"Exactly30s", 30.0, false},
                                           WindowCase{"JustOver30s", 30.001, true}),
                         [](const auto& info) { return info.param.name; });

// Capture starts of a restart that fail in a row.
struct FailingStartCase {
  std::string name;
  int failures;
  std::string status;
  // All capture starts of the restart, failed ones included.
  int starts;
};

class CaptureRestartFailingStart : public CaptureRestart,
                                   public ::testing::WithParamInterface<FailingStartCase> {};

TEST_P(CaptureRestartFailingStart, EachFailureTriesAgain1_5sLaterWithinTheAllowance) {
  for (int i = 0; i < GetParam().failures; ++i) {
    // Each queued failure is used up by one start, so once the queue is empty the next start
    // succeeds.
    h.appAudio.startFailures.push_back(std::make_exception_ptr(
        CaptureError("That app isn't available to capture. Refresh the list and try again.")));
  }
  // One stop at 0 s leads to starts at 1.5, 3 and 4.5 s. Every attempt takes one of the three
  // places in the allowance, so a failure at 4.5 s leads to Retry instead of a fourth start.
  streamStops();
  h.advance(1.5);
  EXPECT_EQ(status(), "Reconnecting…");
  EXPECT_TRUE(
      h.logged("audio capture restart failed bundle=org.tavro.app That app isn't "
               "available to capture. Refresh the list and try again."));
  h.advance(1.5);
  EXPECT_EQ(captureStarts(), 2);
  h.advance(1.5);
  // Well beyond another 1.5 s wait, to show that no further attempt is still scheduled.
  h.advance(10);
  EXPECT_EQ(status(), GetParam().status);
  EXPECT_EQ(captureStarts(), GetParam().starts);
  EXPECT_EQ(h.state().needsRetry(), GetParam().status == "Couldn't restart capture.");
  EXPECT_FALSE(h.state().reconnecting());
  // A further attempt writes no line of its own.
  EXPECT_EQ(restartLines(), (std::vector<std::string>{lostLine}));
}

INSTANTIATE_TEST_SUITE_P(
    , CaptureRestartFailingStart,
    ::testing::Values(FailingStartCase{"TheThirdAttemptWorks", 2, "Listening.", 3},
                      FailingStartCase{"EveryAttemptFails", 3, "Couldn't restart capture.", 3}),
    [](const auto& info) { return info.param.name; });

TEST_F(CaptureRestart, ScreenRecordingRefusedAsksForRetryAndRestartsNothing) {
  // The domain and code send this stop down another path than serverLost: no transcript line, no
  // wait and no automatic attempt, since starting again would meet the same refusal.
  streamStops(PlatformError(std::string(ScreenCaptureErrors::streamDomain), -3801,
                            "No X display is available for screen capture (:0)."));
  EXPECT_EQ(status(),
            "Screen Recording was denied. It needs an X11 display with the Composite extension; "
            "reopen this app, then retry.");
  EXPECT_TRUE(h.state().needsRetry());
  EXPECT_FALSE(h.state().reconnecting());
  // Both flags are withdrawn, so permission that was proven earlier in the session no longer
  // counts.
  EXPECT_FALSE(h.state().screenGranted());
  EXPECT_FALSE(h.state().screenProven());
  h.advance(10);
  EXPECT_EQ(captureStarts(), 0);
  EXPECT_TRUE(restartLines().empty());
}

TEST_F(CaptureRestart, TheAppQuitsAndItsReturnRestartsAtTheNextWatchStepWithAFreshAllowance) {
  // The allowance is used up first: the reopening empties it.
  for (int stop = 0; stop < 3; ++stop) {
    streamStops();
    h.advance(1.5);
  }
  // The app leaves the list before the stop is reported, so the list and the error agree that it
  // has quit.
  appQuits();
  streamStops(appQuit);
  EXPECT_EQ(status(), "Tavro App quit. Waiting for it to reopen…");
  EXPECT_TRUE(h.state().waitingForApp());
  EXPECT_FALSE(h.state().reconnecting());
  // A quit writes no line and starts no restart. The count is still that of the three stops before
  // it.
  EXPECT_EQ(restartLines().size(), 3u);
  h.advance(20);
  EXPECT_EQ(captureStarts(), 3);

  // The watch looks every 2 s since Start (at 0 s); the app is back at 25.1 s.
  h.advance(0.6);
  appReturns();
  // This reaches 25.9 s, just before the watch step at 26 s. The app's return is noticed at that
  // step and not at the moment it happens.
  h.advance(0.8);
  EXPECT_EQ(restartLines().size(), 3u);
  h.advance(0.1);
  EXPECT_EQ(restartLines().back(), "Capture restarted: Tavro App reopened");
  EXPECT_EQ(status(), "Reconnecting…");
  EXPECT_FALSE(h.state().waitingForApp());
  h.advance(1.5);
  // The three earlier stops, at 0, 1.5 and 3 s, are all less than 30 s old at 26 s. A fourth start
  // is therefore possible just because the reopening emptied the allowance.
  EXPECT_EQ(captureStarts(), 4);
  EXPECT_EQ(status(), "Listening.");
}

TEST_F(CaptureRestart, AnAppThatQuitsSilentlyIsNoticedByTheWatchWhichStopsTheCapture) {
  h.advance(1);
  appQuits();
  // Reaches 1.9 s with no stop reported. The watch step at 2 s is the first to find the app
  // missing.
  h.advance(0.9);
  EXPECT_FALSE(h.state().waitingForApp());
  h.advance(0.1);
  EXPECT_TRUE(h.state().waitingForApp());
  EXPECT_EQ(status(), "Tavro App quit. Waiting for it to reopen…");
  // Since the stream never reported its end, the session has to stop it itself before waiting for
  // the app.
  EXPECT_EQ(h.callsSince(started), (std::vector<std::string>{"audio stop"}));
  h.advance(10);
  EXPECT_EQ(captureStarts(), 0);
  EXPECT_TRUE(restartLines().empty());
}

TEST_F(CaptureRestart, AnOutputDeviceChangeRestartsWhileWaitingForTheApp) {
  appQuits();
  streamStops(appQuit);
  // The app is still absent from the list here. A device change ends the wait for it and goes
  // through the usual 1.5 s restart all the same.
  outputDeviceChanges();
  EXPECT_EQ(status(), "Reconnecting…");
  EXPECT_EQ(restartLines(), (std::vector<std::string>{"Capture restarted: Output device changed"}));
  h.advance(1.5);
  EXPECT_EQ(captureStarts(), 1);
}

// Output-device changes at these times (seconds after the first).
struct DeviceChangeCase {
  std::string name;
  std::vector<double> at;
  int restarts;
};

class OutputDeviceChanges : public CaptureRestart,
                            public ::testing::WithParamInterface<DeviceChangeCase> {};

TEST_P(OutputDeviceChanges, RestartAtMostOncePer1_5s) {
  double now = 0;
  for (double at : GetParam().at) {
    // The times in a row count from the first change, so each step advances by the difference.
    h.advance(at - now);
    now = at;
    outputDeviceChanges();
  }
  // Long enough for a restart begun by the last change to finish before the starts are counted.
  h.advance(5);
  EXPECT_EQ(captureStarts(), GetParam().restarts);
  // One line per restart: a change that is swallowed leaves no trace in the transcript either.
  EXPECT_EQ(restartLines(), std::vector<std::string>(static_cast<size_t>(GetParam().restarts),
                                                     "Capture restarted: Output device changed"));
  EXPECT_EQ(status(), "Listening.");
}

// For 0, 1 and 2 s, the change at 1 falls within 1.5 s of the first and is dropped, while the one
// at 2 begins a second restart. A change at exactly 1.5 s is still dropped, although the first
// restart is done by then, and one at 1.6 s counts.
INSTANTIATE_TEST_SUITE_P(, OutputDeviceChanges,
                         ::testing::Values(DeviceChangeCase{"At0And1And2s", {0, 1, 2}, 2},
                                           DeviceChangeCase{"At0AndExactly1_5s", {0, 1.5}, 1},
                                           DeviceChangeCase{"At0And1_6s", {0, 1.6}, 2}),
                         [](const auto& info) { return info.param.name; });

// With no app chosen there is nothing to restart: the wait ends with Retry.
struct NoAppCase {
  std::string name;
  // Takes the fixture, so a row can use its helpers from outside the class. That requires those
  // helpers to be public.
  std::function<void(CaptureRestart&)> cause;
  std::string line;
};

class CaptureRestartWithoutApp : public CaptureRestart,
                                 public ::testing::WithParamInterface<NoAppCase> {};

TEST_P(CaptureRestartWithoutApp, EndsTheWaitWithRetryAndAsksForTheApp) {
  // Cleared after the session has started, so the capture is running and the missing choice is
  // first met when a restart is needed.
  h.state().setSelectedBundleID(std::nullopt);
  GetParam().cause(*this);
  EXPECT_EQ(restartLines(), (std::vector<std::string>{GetParam().line}));
  // No time passes between the cause and this status: the missing app is found at once, not after
  // the 1.5 s wait.
  EXPECT_EQ(status(), "Choose the tavro app first.");
  EXPECT_TRUE(h.state().needsRetry());
  EXPECT_FALSE(h.state().reconnecting());
  h.advance(10);
  EXPECT_EQ(captureStarts(), 0);

  // Choosing an app does not restart anything by itself. The offer stays until Retry is called.
  h.state().setSelectedBundleID(std::string(SessionHarness::tavroApp));
  h.model().retry();
  h.advance(1.5);
  EXPECT_EQ(captureStarts(), 1);
  EXPECT_EQ(status(), "Listening.");
}

INSTANTIATE_TEST_SUITE_P(
    , CaptureRestartWithoutApp,
    ::testing::Values(
        NoAppCase{"UnexpectedStop", [](CaptureRestart& t) { t.streamStops(); }, lostLine},
        NoAppCase{"OutputDeviceChange", [](CaptureRestart& t) { t.outputDeviceChanges(); },
                  "Capture restarted: Output device changed"}),
    [](const auto& info) { return info.param.name; });

TEST_F(CaptureRestart, ACauseDuringARestartWritesItsLineAndJoinsIt) {
  streamStops();
  h.advance(0.5);
  outputDeviceChanges();
  EXPECT_EQ(restartLines(),
            (std::vector<std::string>{lostLine, "Capture restarted: Output device changed"}));
  h.advance(5);
  // The stream was replaced once, and once counted against the allowance.
  EXPECT_EQ(h.callsSince(started),
            (std::vector<std::string>{"audio stop", "audio start org.tavro.app",
                                      "audio watchOutputDevice"}));
  // Two more restarts must still fit. Had the device change counted as an attempt of its own, stop
  // 2 would have used the last place and stop 3 would ask for Retry.
  for (int stop = 2; stop <= 3; ++stop) {
    streamStops();
    h.advance(1.5);
    EXPECT_EQ(status(), "Listening.") << "restart " << stop;
  }
}

TEST_F(CaptureRestart, RetryAfterStopOnlyClearsTheOffer) {
  // The first three stops are answered by restarts, and the fourth exceeds the allowance and
  // leaves the Retry offer standing.
  for (int stop = 0; stop < 4; ++stop) {
    streamStops();
    h.advance(1.5);
  }
  ASSERT_TRUE(h.state().needsRetry());
  h.stopSession();
  // Taken after the session has stopped, so that anything the retry writes or calls would show as
  // a difference.
  const auto transcript = h.transcriptLines();
  const size_t before = h.calls.size();
  bool retried = false;
  h.model().retry([&] { retried = true; });
  h.advance(5);
  // The callback runs although nothing is restarted, so a caller waiting for it is not left
  // waiting.
  EXPECT_TRUE(retried);
  EXPECT_FALSE(h.state().needsRetry());
  EXPECT_EQ(status(), "Stopped.");
  EXPECT_EQ(h.transcriptLines(), transcript);
  EXPECT_TRUE(h.callsSince(before).empty());
}

TEST_F(CaptureRestart, ARestartWaitThatSpansStopAndANewStartLeavesTheNewSessionAlone) {
  streamStops();
  h.advance(0.5);
  h.stopSession();
  // The old wait would end at 1.5 s, which is 0.5 s into the session started at 1 s. It must
  // recognise that its own session is over and leave the new stream alone.
  h.advance(0.5);
  h.startSession();
  const size_t restarted = h.calls.size();
  h.advance(5);
  EXPECT_TRUE(h.callsSince(restarted).empty());
  EXPECT_EQ(status(), "Listening.");
  // The first session did write a line for its stop. None shows here because the transcript now
  // being read belongs to the new session.
  EXPECT_TRUE(restartLines().empty());

  // The new session restarts on its own causes.
  streamStops();
  h.advance(1.5);
  EXPECT_EQ(countCalls(h.callsSince(restarted), "audio start"), 1);
  EXPECT_EQ(status(), "Listening.");
}

TEST_F(CaptureRestart, ARestartWhoseWaitEndsAfterStopDoesNothingMore) {
  streamStops();
  h.advance(1);
  h.stopSession();
  // Marked after the stop so its own calls are left out. The interrupted wait would have ended 0.5
  // s later.
  const size_t stopped = h.calls.size();
  h.advance(5);
  EXPECT_TRUE(h.callsSince(stopped).empty());
  EXPECT_EQ(status(), "Stopped.");
  EXPECT_FALSE(h.state().reconnecting());
}

TEST_F(CaptureRestart, StopsAndChangesOutsideASessionAreIgnored) {
  h.stopSession();
  const size_t stopped = h.calls.size();
  // The capture's callbacks can still be called after the session has stopped, so a late event has
  // to be ignored without a call or a change of status.
  streamStops();
  outputDeviceChanges();
  h.advance(5);
  EXPECT_TRUE(h.callsSince(stopped).empty());
  EXPECT_EQ(status(), "Stopped.");
}

// The listening text a restart ends with follows the session's recognizers.
struct ListeningCase {
  std::string name;
  // Runs after the session has started and before the stop, so the restart has to read the
  // recognizers' state at its end.
  std::function<void(SessionHarness&)> arrange;
  std::string status;
};

// Builds its own harness instead of using CaptureRestart, so a row's arrange step works on the
// harness alone.
class CaptureRestartListening : public ::testing::TestWithParam<ListeningCase> {};

TEST_P(CaptureRestartListening, ARestartEndsWithTheSessionsListeningText) {
  SessionHarness h;
  h.make();
  h.startSession();
  GetParam().arrange(h);
  h.appAudio.onStopped(serverLost);
  h.run();
  h.advance(1.5);
  EXPECT_EQ(h.state().status(), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    , CaptureRestartListening,
    ::testing::Values(ListeningCase{"TavroOnly", [](SessionHarness&) {}, "Listening."},
                      ListeningCase{"MicCaptioningOff",
                                    [](SessionHarness& h) { h.state().setMicCaptioningOff(true); },
                                    "Listening. Mic captioning is off. Typed notes still work."},
                      ListeningCase{"BothRecognizers",
                                    [](SessionHarness& h) {
                                      // Both recognizers report themselves active through their
                                      // callbacks, and the run lets the session take that in
                                      // before the capture stops.
                                      h.tavro->onActive(true);
                                      h.me->onActive(true);
                                      h.run();
                                    },
                                    "Listening. Tavro and Me are both captioning."}),
    [](const auto& info) { return info.param.name; });

TEST_F(CaptureRestart, AMicrophoneWhoseTapRestartFailedComesBackWithTheRestartedCapture) {
  // The sound server went away: the microphone's route change comes while it is down.
  h.mic.startFailures.push_back(std::make_exception_ptr(
      PlatformError("PulseAudio", 6, "Couldn't connect to the sound server: Connection refused.")));
  h.mic.onConfigurationChange();
  h.run();
  ASSERT_TRUE(
      h.logged("mic input tap restart failed: Couldn't connect to the sound server: "
               "Connection refused."));
  streamStops();
  h.advance(1.5);
  // The first "mic start" is the failed attempt. The second comes after the new stream is running,
  // when the sound server can be reached again.
  EXPECT_EQ(h.callsSince(started),
            (std::vector<std::string>{"mic start", "audio stop", "audio start org.tavro.app",
                                      "audio watchOutputDevice", "mic start"}));
  EXPECT_TRUE(h.logged("mic input tap restart with the restarted capture"));
  EXPECT_TRUE(h.logged("mic input tap restarted. running=true"));
  EXPECT_EQ(status(), "Listening.");

  // A running microphone is left alone by the next restart.
  const size_t before = h.calls.size();
  streamStops();
  h.advance(1.5);
  // The microphone is started along with a restart just when its own tap restart had failed
  // before.
  EXPECT_EQ(countCalls(h.callsSince(before), "mic start"), 0);
}

// The microphone's route change and its engine stall restart its input tap.
struct MicTapCase {
  std::string name;
  std::function<void(SessionHarness&)> cause;
  std::string reason;
};

class MicInputTap : public ::testing::TestWithParam<MicTapCase> {};

TEST_P(MicInputTap, RestartsTheTapAndOnlyLogsAFailure) {
  SessionHarness h;
  h.make();
  h.startSession();
  size_t before = h.calls.size();
  GetParam().cause(h);
  h.run();
  // The tap is restarted at once, without the 1.5 s wait of the app capture and without touching
  // that capture.
  EXPECT_EQ(h.callsSince(before), (std::vector<std::string>{"mic start"}));
  EXPECT_TRUE(h.logged(GetParam().reason));
  EXPECT_TRUE(h.logged("mic input tap restarted. running=true"));

  h.mic.startFailures.push_back(std::make_exception_ptr(CaptureError("No input device.")));
  GetParam().cause(h);
  h.run();
  EXPECT_TRUE(h.logged("mic input tap restart failed: No input device."));
  // A failed tap restart goes to the log and leaves the session listening. It must not be taken
  // for captioning being switched off.
  EXPECT_EQ(h.state().status(), "Listening.");
  EXPECT_FALSE(h.state().micCaptioningOff());

  // With captioning off the microphone is not wanted, so the same cause must not start it again.
  h.state().setMicCaptioningOff(true);
  before = h.calls.size();
  GetParam().cause(h);
  h.run();
  EXPECT_TRUE(h.callsSince(before).empty());
}

// The route change comes from the microphone and the stall from the Me recognizer. Both lead to
// the same restart and differ in the logged reason.
INSTANTIATE_TEST_SUITE_P(
    , MicInputTap,
    ::testing::Values(MicTapCase{"RouteChanged",
                                 [](SessionHarness& h) { h.mic.onConfigurationChange(); },
                                 "mic route changed. Restarting the input tap."},
                      MicTapCase{"EngineStalled",
                                 [](SessionHarness& h) { h.me->onMicEngineStalled(); },
                                 "mic engine restart after 1.5s with no buffers"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quillory
