#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "capture/audio/capture_error.h"
#include "tests/support/session/session_harness.h"

namespace quillory {
namespace {

using testing::countCalls;
using testing::SessionHarness;

// Searching backwards from position 0 can match at index 0 alone, so the rest of the text isn't
// scanned. An empty prefix matches any text.
bool startsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

// The calls that bring a component up.
int componentStarts(const testing::CallLog& calls) {
  return countCalls(calls, "tavro start") + countCalls(calls, "me start") +
         countCalls(calls, "mic start") + countCalls(calls, "audio start");
}

// A Start that is refused: its exact status, and neither a transcript file nor a component
// brought up.
struct RefusalCase {
  // Becomes the last part of the test's name, so it must be unique here and made of letters,
  // digits or underscores.
  std::string name;
  // Runs before the model is built, so the model already finds these settings and permissions when
  // it is made.
  std::function<void(SessionHarness&)> arrange;
  std::string status;  // a prefix when it ends with a description of the failure
};

// Holds no state of its own: the harness is built inside the test body, so no case sees what
// another one arranged.
class StartRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(StartRefusal, ShowsItsStatusAndStartsNothing) {
  SessionHarness h;
  GetParam().arrange(h);
  h.make();
  // Marks where the call log stands after construction, so that calls made while building the
  // model aren't taken for component starts.
  const size_t before = h.calls.size();
  h.model().start();
  h.run();
  // Compared as a prefix for all the cases. An entry that spells out the whole status would
  // therefore also accept extra text after it.
  EXPECT_TRUE(startsWith(h.state().status(), GetParam().status)) << h.state().status();
  EXPECT_FALSE(h.state().isBusy());
  EXPECT_FALSE(h.state().isCapturing());
  EXPECT_TRUE(h.transcripts().empty());
  EXPECT_EQ(componentStarts(h.callsSince(before)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Start, StartRefusal,
    ::testing::Values(
        RefusalCase{"NoAppChosen", [](SessionHarness&) {}, "Choose the tavro app first."},
        RefusalCase{"ChosenAppNotRunning",
                    [](SessionHarness& h) {
                      // A saved choice has two parts: the identifier finds the app, and the saved
                      // name is what the message shows the user.
                      h.settings.setValue("tavroBundleID", std::string("org.editor"));
                      h.settings.setValue("tavroAppName", std::string("Editor"));
                    },
                    "Editor isn't running yet. Launch it, then press Start again."},
        RefusalCase{"ChosenAppNotRunningWithNoSavedName",
                    [](SessionHarness& h) {
                      // With no saved name the message falls back to the identifier, so the user
                      // still learns which app is meant.
                      h.settings.setValue("tavroBundleID", std::string("org.editor"));
                    },
                    "org.editor isn't running yet. Launch it, then press Start again."},
        RefusalCase{"SpeechRecognitionDenied",
                    [](SessionHarness& h) {
                      // Choosing the app the harness offers gets the start past the app checks, so
                      // that the speech permission is what refuses it.
                      h.settings.setValue("tavroBundleID", std::string(SessionHarness::tavroApp));
                      h.permissions.speech = Permissions::Status::denied;
                    },
                    "Speech Recognition is off. Install the speech model (pocketsphinx-en-us), "
                    "then try again."},
        RefusalCase{"SpeechRecognitionAskedAndRefused",
                    [](SessionHarness& h) {
                      h.settings.setValue("tavroBundleID", std::string(SessionHarness::tavroApp));
                      // An undecided permission makes the start ask first. The answer set below is
                      // what comes back, and it must end in the same refusal as a permission
                      // denied from the outset.
                      h.permissions.speech = Permissions::Status::notDetermined;
                      h.permissions.speechAnswer = Permissions::Status::denied;
                    },
                    "Speech Recognition is off."},
        RefusalCase{"TranscriptCannotBeCreated",
                    [](SessionHarness& h) {
                      // App and permissions are in order here, so the start gets as far as
                      // creating the file. The expected status stops before the description of the
                      // failure.
                      h.settings.setValue("tavroBundleID", std::string(SessionHarness::tavroApp));
                      // The documents folder is a file, so nothing can be made under it.
                      testing::writeFile(h.documents, "not a folder");
                    },
                    "Couldn't open the transcript. "}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(SessionStart, BringsTheComponentsUpInOrderAndWritesTheTranscriptHeader) {
  SessionHarness h;
  h.make();
  const size_t before = h.calls.size();
  h.startSession();
  const auto calls = h.callsSince(before);
  // Calls outside this list are ignored, so other set-up work may happen in between without
  // breaking the test.
  const std::vector<std::string> expected = {"tavro start", "mic start",
                                             "audio start org.tavro.app",
                                             "audio watchOutputDevice"};
  std::vector<std::string> ups;
  for (const auto& call : calls) {
    // Keeps the order and any repeats: a component started twice would appear twice in `ups` and
    // fail the comparison.
    if (std::find(expected.begin(), expected.end(), call) != expected.end()) ups.push_back(call);
  }
  EXPECT_EQ(ups, expected);
  EXPECT_EQ(h.state().status(), "Listening.");
  EXPECT_FALSE(h.state().isBusy());
  EXPECT_TRUE(h.state().screenGranted());
  EXPECT_TRUE(h.state().screenProven());

  // Must stop the test when no file was made, because front() on an empty list is undefined.
  ASSERT_EQ(h.transcripts().size(), 1u);
  // The file name carries the time down to the minute: a start at 15:06:40 gives "1506". The
  // seconds appear in the lines inside the file.
  EXPECT_EQ(h.transcripts().front().filename().string(), "2025-06-15 1506 Tavro.log");
  EXPECT_EQ(h.transcriptBody(),
            (std::vector<std::string>{"[2025-06-15 15:06:40] --- Session started ---"}));
  EXPECT_TRUE(h.logged("session live app=org.tavro.app screen=true mic=true speech=true"));
  EXPECT_TRUE(h.logged("display names tavro=\"Tavro\" me=\"Me\""));
  EXPECT_TRUE(h.logged("transcript file 2025-06-15 1506 Tavro.log"));
  // The nine built-in words and the tavro's name.
  EXPECT_TRUE(h.logged("custom words 10"));
  EXPECT_TRUE(h.logged("audio capture started bundle=org.tavro.app"));
}

// The saved name "Ava" shows until the start. The automatic choice then takes the name from the
// captured app for this session and its file, while the stored setting must stay "Ava" afterwards.
TEST(SessionStart, AutomaticChoiceNamesTheSessionTavroWithoutStoringIt) {
  SessionHarness h;
  h.settings.setValue("tavroDisplayName", std::string("Ava"));
  h.make();
  // Shows that the saved name was really loaded. Without this the change to "Tavro" below would
  // prove nothing.
  ASSERT_EQ(h.state().tavroName(), "Ava");
  h.startSession();
  EXPECT_EQ(h.state().tavroName(), "Tavro");
  EXPECT_EQ(h.settings.string("tavroDisplayName"), "Ava");
  EXPECT_EQ(h.transcripts().front().filename().string(), "2025-06-15 1506 Tavro.log");
}

TEST(SessionStart, MicrophoneDeniedRunsTheTavroAloneWithoutTheMicrophone) {
  SessionHarness h;
  h.permissions.mic = Permissions::Status::denied;
  h.make();
  h.startSession();
  EXPECT_EQ(h.state().status(), "Listening. Mic captioning is off. Typed notes still work.");
  EXPECT_TRUE(h.state().micCaptioningOff());
  // Counts over the whole log, construction included, so a microphone started while the model was
  // being built would be caught too.
  EXPECT_EQ(countCalls(h.calls, "mic start"), 0);
  EXPECT_EQ(countCalls(h.calls, "tavro start"), 1);
  EXPECT_TRUE(h.logged("microphone permission is off. Mic captions will not start."));
}

// A microphone failure doesn't end the start. The status joins a fixed explanation and the error's
// own text, and it must not be replaced by "Listening." once the capture is up.
TEST(SessionStart, AMicrophoneThatFailsKeepsItsMessageAfterTheCaptureStarts) {
  SessionHarness h;
  h.mic.startFailures.push_back(std::make_exception_ptr(CaptureError("No input device.")));
  h.make();
  h.startSession();
  EXPECT_EQ(h.state().status(), "Microphone didn't start. Tavro captions still run. No input device.");
  EXPECT_TRUE(h.state().micCaptioningOff());
  EXPECT_TRUE(h.logged("mic capture failed: No input device."));
  EXPECT_EQ(countCalls(h.calls, "tavro start"), 1);
}

TEST(SessionStart, AMicrophoneThatDoesNotRunAtOnceIsStartedOnceMore) {
  SessionHarness h;
  // One entry, for the first start: that one reports not running, the repeat does run. This gives
  // two starts and a plain "Listening." with no warning.
  h.mic.notRunningAfterStart = {true};
  h.make();
  h.startSession();
  EXPECT_EQ(countCalls(h.calls, "mic start"), 2);
  EXPECT_TRUE(h.logged("mic engine running=true"));
  EXPECT_EQ(h.state().status(), "Listening.");
}

// The app's audio fails after other components may already be up, so the model has to take them
// down, close the transcript and leave a state from which a new start works.
TEST(SessionStart, AFailedCaptureUndoesTheStartAndTheNextStartBeginsAfresh) {
  SessionHarness h;
  h.appAudio.startFailures.push_back(std::make_exception_ptr(
      CaptureError("That app isn't available to capture. Refresh the list and try again.")));
  h.make();
  h.state().setSelectedBundleID(std::string(SessionHarness::tavroApp));
  const size_t before = h.calls.size();
  h.model().start();
  h.run();
  EXPECT_EQ(h.state().status(),
            "That app isn't available to capture. Refresh the list and try again.");
  EXPECT_FALSE(h.state().isCapturing());
  EXPECT_FALSE(h.state().isBusy());
  const auto calls = h.callsSince(before);
  // Exactly one stop for each of these, so the undo neither skips a component nor runs twice.
  for (const char* call : {"tavro stop", "me stop", "mic stop"}) {
    EXPECT_EQ(countCalls(calls, call), 1) << call;
  }
  EXPECT_TRUE(h.logged("audio capture failed bundle=org.tavro.app That app isn't available to "
                       "capture. Refresh the list and try again."));
  // The file keeps its header (with no stop time) and the session's start and end.
  const auto lines = h.transcriptLines();
  EXPECT_EQ(h.transcriptBody(),
            (std::vector<std::string>{"[2025-06-15 15:06:40] --- Session started ---",
                                      "[2025-06-15 15:06:40] --- Session stopped ---"}));
  // The whole line is matched, so nothing may follow the space after the colon: a failed start
  // leaves the stop time blank although the body records the session's end.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "# Stopped: "), lines.end());

  // Moves the clock from 15:06:40 to 15:07:41. The minute in the file name changes, so the second
  // session gets a name of its own.
  h.advance(61);
  h.startSession();
  EXPECT_EQ(h.transcripts().size(), 2u);
  // One line means the body read here is the new file's, since the first file's body has two.
  EXPECT_EQ(h.transcriptBody().size(), 1u);
}

// With one recognizer shared and push-to-talk off, the tavro's recognizer starts after the
// capture, the reverse of the order in the plain start above. A denied microphone must not keep it
// from starting.
TEST(SessionStart, SavedSharedArrangementWithTheMicDeniedStillStartsTheTavro) {
  SessionHarness h;
  h.settings.setValue("alwaysOnSharedRecognizer", true);
  h.settings.setValue("pushToTalkEnabled", false);
  h.permissions.mic = Permissions::Status::denied;
  h.make();
  const size_t before = h.calls.size();
  h.startSession();
  const auto calls = h.callsSince(before);
  const auto preroll = std::find(calls.begin(), calls.end(), "me setPrerollSeconds 0.8");
  const auto tavroStart = std::find(calls.begin(), calls.end(), "tavro start");
  const auto captureStart = std::find(calls.begin(), calls.end(), "audio start org.tavro.app");
  ASSERT_NE(preroll, calls.end());
  // Needed for the order check below: if the call were absent, its iterator would be end(), and
  // any capture start would count as earlier.
  ASSERT_NE(tavroStart, calls.end());
  // Compares positions in the log. A missing capture start is end() and fails here too, so it
  // needs no check of its own.
  EXPECT_LT(captureStart, tavroStart);
  EXPECT_EQ(countCalls(calls, "tavro start"), 1);
}

TEST(SessionStart, ASecondStartWhileTheFirstAsksIsIgnoredAndStopDoesNothing) {
  SessionHarness h;
  h.permissions.speech = Permissions::Status::notDetermined;
  // Keeps the permission request open until answer() is called, which holds the first start
  // halfway while the other calls are made.
  h.permissions.holdAnswers = true;
  h.make();
  h.state().setSelectedBundleID(std::string(SessionHarness::tavroApp));
  h.model().start();
  bool secondReturned = false;
  // The ignored start still reports completion, and does so before start() returns, so a caller
  // waiting on it isn't left hanging.
  h.model().start([&] { secondReturned = true; });
  EXPECT_TRUE(secondReturned);
  EXPECT_TRUE(h.state().isBusy());
  h.model().stop();
  h.run();
  // A single request shows that the second start didn't ask again.
  EXPECT_EQ(h.permissions.requests, (std::vector<std::string>{"speech"}));
  EXPECT_TRUE(h.transcripts().empty());
  h.permissions.answer();
  h.run();
  // The first start runs through to capturing once answered, so the stop made while it was asking
  // didn't cancel it.
  EXPECT_TRUE(h.state().isCapturing());
}

TEST(SessionStop, TakesTheComponentsDownAndWritesTheStopTime) {
  SessionHarness h;
  h.make();
  h.startSession();
  h.appAudio.onLevel(0.3f);
  h.mic.onLevel(0.2f);
  h.run();
  EXPECT_FLOAT_EQ(h.state().tavroLevel(), 0.3f);
  h.advance(5);
  const size_t before = h.calls.size();
  bool done = false;
  h.model().stop([&] { done = true; });
  // Checked without a run() in between: the stop has finished by the time the call returns.
  EXPECT_TRUE(done);
  const auto calls = h.callsSince(before);
  // Compares the complete list, so both the order and the absence of further calls are fixed.
  EXPECT_EQ(calls, (std::vector<std::string>{"tavro stop", "me stop", "mic stop", "audio stop"}));
  EXPECT_EQ(h.state().status(), "Stopped.");
  EXPECT_FALSE(h.state().isCapturing());
  EXPECT_FLOAT_EQ(h.state().tavroLevel(), 0.0f);
  EXPECT_FLOAT_EQ(h.state().micLevel(), 0.0f);
  // Five seconds after the start at 15:06:40. The same time must also stand in the header's "#
  // Stopped: " line.
  EXPECT_EQ(h.transcriptBody().back(), "[2025-06-15 15:06:45] --- Session stopped ---");
  const auto lines = h.transcriptLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "# Stopped: [2025-06-15 15:06:45]"), lines.end());
  // A second stop does nothing.
  h.model().stop();
  EXPECT_EQ(h.callsSince(before).size(), calls.size());
}

// Stopping normally ends with the status "Stopped.". When the last words can't be saved, the write
// failure must stay visible instead, though the session still ends.
TEST(SessionStop, LastLinesThatCouldNotBeWrittenLeaveTheFailureStanding) {
  SessionHarness h;
  h.make();
  h.startSession();
  h.tavro->onPartial("last words before stop", 1);
  h.run();
  // Every write fails from here on: the transcript's folder is a file now.
  const std::filesystem::path month = h.documents / "Quillory" / "Transcripts" / "2025-06";
  // Moving the folder away keeps the transcript's contents intact, and the plain file put in its
  // place makes paths beneath it unusable.
  std::filesystem::rename(month, h.folder / "away");
  testing::writeFile(month, "blocker");
  h.model().stop();
  // The blocker has to go first, because a folder can't be renamed onto a plain file.
  std::filesystem::remove(month);
  std::filesystem::rename(h.folder / "away", month);
  for (const auto& line : h.transcriptBody()) {
    // Confirms that the words really were lost. If they had reached the file, the status checked
    // below would mean nothing.
    ASSERT_EQ(line.find("last words before stop"), std::string::npos);
  }
  EXPECT_TRUE(h.state().status().starts_with("Couldn't write the log. ")) << h.state().status();
  EXPECT_FALSE(h.state().isCapturing());
}

TEST(SessionStop, DeliversWhatWasQueuedBeforeItFinalizes) {
  SessionHarness h;
  h.make();
  h.startSession();
  h.advance(2);
  // Heard just before Stop: still on its way to the main thread when Stop runs.
  h.tavro->onPartial("words just before stop", 1);
  // No run() comes before this, so the stop itself has to deliver the queued words before it
  // closes the transcript.
  h.model().stop();
  const auto body = h.transcriptBody();
  // Start line, spoken line, stop line: fewer than three would make the index below pick the wrong
  // line or run past the front.
  ASSERT_GE(body.size(), 3u);
  // Two seconds after the start at 15:06:40. The words came as a partial result, and the stop
  // turns them into a finished line.
  EXPECT_EQ(body[body.size() - 2], "[2025-06-15 15:06:42] Tavro: words just before stop");
  EXPECT_EQ(h.shownLines(),
            (std::vector<std::string>{"15:06:42|Tavro|words just before stop|#FF9EC7"}));
}

TEST(SessionStop, WhatAStoppedSessionStillReportsChangesNothingInTheNextOne) {
  SessionHarness h;
  h.make();
  h.startSession();
  h.stopSession();
  // Late reports of the stopped session, still queued when the next one begins.
  h.tavro->onPartial("late words", 4);
  h.tavro->onFinal("late final");
  h.me->onGaveUp("Speech recognition gave up.");
  h.appAudio.onLevel(0.5f);
  h.appAudio.onStopped(PlatformError("PulseAudio", 11, "Connection terminated."));
  h.me->onDiagnostic("tavro.speech.me: late line");
  // Starts with the late reports still queued, so the run() below delivers them while the new
  // session is already the current one.
  h.model().start();
  h.run();
  ASSERT_TRUE(h.state().isCapturing());
  EXPECT_TRUE(h.state().lines().empty());
  EXPECT_EQ(h.state().status(), "Listening.");
  EXPECT_FALSE(h.state().micCaptioningOff());
  // The late level was 0.5, so zero shows that it was dropped and not merely overwritten by an
  // equal value.
  EXPECT_FLOAT_EQ(h.state().tavroLevel(), 0.0f);
  EXPECT_EQ(h.transcriptBody().size(), 1u);
  // Diagnostic lines are never dropped.
  EXPECT_TRUE(h.logged("tavro.speech.me: late line"));
}

TEST(SessionTermination, FinishesACapturingSessionWithItsStopTime) {
  SessionHarness h;
  h.make();
  h.startSession();
  h.tavro->onPartial("unfinished line", 1);
  h.run();
  h.advance(3);
  // Ends the session without stop(), and returns with the transcript already complete.
  h.model().finishOpenTranscript();
  EXPECT_FALSE(h.state().isCapturing());
  const auto body = h.transcriptBody();
  ASSERT_EQ(body.size(), 3u);
  // The line bears the time of finishing, 15:06:43, although the words were heard at 15:06:40.
  EXPECT_EQ(body[1], "[2025-06-15 15:06:43] Tavro: unfinished line");
  EXPECT_EQ(body[2], "[2025-06-15 15:06:43] --- Session stopped ---");
  // Nothing is open any more: a second call changes nothing.
  h.model().finishOpenTranscript();
  EXPECT_EQ(h.transcriptBody(), body);
}

}  // namespace
}  // namespace quillory
