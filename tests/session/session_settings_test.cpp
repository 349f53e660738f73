/*
 * Exercises the session model from outside: its settings setters, the recording of a push-to-talk
 * key, the app picker, the permissions, the folder and log buttons, the bug report timer and the
 * build identity rules. Apart from the build identity test, a test seeds the fakes of a
 * SessionHarness, builds the model with make(), acts on it and reads the results back from the
 * state, the stored settings, the fakes or the log. Seeds placed before make() stand for what a
 * launch finds, while changes after it stand for events in a running app. Work the model posts
 * does not happen until run() or advance() drives the scheduler, so several tests check both
 * before and after that call. The setters and the app list are tables of cases, each run on a
 * fresh harness.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "session/build_identity.h"
#include "tests/support/session/session_harness.h"

namespace quillory {
namespace {

using PushToTalkEvents::FlagsChanged;
using PushToTalkEvents::KeyDown;
using testing::countCalls;
using testing::SessionHarness;

// One setter: what it is called with, and what the state, the settings, the transcribers and
// the log show afterwards.
struct SetterCase {
  // Becomes the last part of the test's name, so GoogleTest needs it unique in the table and made
  // of letters, digits or underscores.
  std::string name;
  // Runs before make(), for stored values and build flags that must be there when the model is
  // built. May be null when the harness's defaults will do.
  std::function<void(SessionHarness&)> arrange;
  // Runs after make(), since it uses the model and the state. Unlike arrange, it is called without
  // a null check, so a row must supply it.
  std::function<void(SessionHarness&)> act;
  // Runs after the posted work has been drained, so it sees the settled result. It must not be
  // null either.
  std::function<void(SessionHarness&)> check;
};

class SessionSetter : public ::testing::TestWithParam<SetterCase> {};

TEST_P(SessionSetter, StoresWhatItSets) {
  SessionHarness h;
  // Calling an empty std::function throws std::bad_function_call, and many rows pass nullptr here.
  if (GetParam().arrange) GetParam().arrange(h);
  h.make();
  GetParam().act(h);
  // Lets work that the setter posted finish before the row's checks read the transcribers and the
  // log.
  h.run();
  GetParam().check(h);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SessionSetter,
    ::testing::Values(
        SetterCase{"FontSizeAboveTheRange", nullptr,
                   [](SessionHarness& h) { h.model().setTranscriptFontSize(30); },
                   [](SessionHarness& h) {
                     // 30 is cut to the upper bound, 28, and the store receives the cut value, not
                     // the requested one.
                     EXPECT_DOUBLE_EQ(h.state().transcriptFontSize(), 28.0);
                     EXPECT_EQ(h.settings.number("transcriptFontSize"), 28.0);
                   }},
        SetterCase{"FontSizeBelowTheRange", nullptr,
                   [](SessionHarness& h) { h.model().setTranscriptFontSize(10); },
                   [](SessionHarness& h) {
                     // The lower bound is 11, so 10 is raised to it.
                     EXPECT_DOUBLE_EQ(h.state().transcriptFontSize(), 11.0);
                   }},
        SetterCase{"PunctuationOnAStoreBuildStaysOffAndStoresNothing", nullptr,
                   [](SessionHarness& h) { h.model().setAutoPunctuation(true); },
                   [](SessionHarness& h) {
                     EXPECT_FALSE(h.state().betaAutoPunctuation());
                     // The refused request leaves no stored key at all, rather than a stored
                     // false.
                     EXPECT_FALSE(h.settings.value("betaAutoPunctuationEnabled"));
                     // The count covers the whole call list, make() included, so one push more or
                     // fewer to either transcriber breaks this row.
                     EXPECT_EQ(countCalls(h.calls, "tavro setAddsPunctuation false"), 2);
                     EXPECT_EQ(countCalls(h.calls, "me setAddsPunctuation false"), 2);
                     EXPECT_TRUE(h.logged("addsPunctuation=false"));
                   }},
        SetterCase{"PunctuationOnATestBuild",
                   [](SessionHarness& h) { h.build.isTestBuild = true; },
                   [](SessionHarness& h) { h.model().setAutoPunctuation(true); },
                   [](SessionHarness& h) {
                     // The same call as in the row above now takes effect, because arrange marked
                     // the build as a test build before the model was made. The value must reach
                     // the state, the store and both transcribers.
                     EXPECT_TRUE(h.state().betaAutoPunctuation());
                     EXPECT_EQ(h.settings.boolean("betaAutoPunctuationEnabled"), true);
                     EXPECT_TRUE(h.tavro->addsPunctuation);
                     EXPECT_TRUE(h.me->addsPunctuation);
                   }},
        SetterCase{"AWordWithColonsAndSpacesIsCleaned", nullptr,
                   [](SessionHarness& h) {
                     // Starts from an empty list, so that the exact comparison below sees nothing
                     // but the added word.
                     h.state().setCustomWords({});
                     // The outer spaces are trimmed and the colon turns into a space: "  foo:bar "
                     // becomes "foo bar".
                     h.state().setCustomWordDraft("  foo:bar ");
                     h.model().addCustomWord();
                   },
                   [](SessionHarness& h) {
                     EXPECT_EQ(h.state().customWords(), (std::vector<std::string>{"foo bar"}));
                     EXPECT_EQ(h.state().customWordDraft(), "");
                     EXPECT_EQ(h.settings.stringList("customWords"),
                               (std::vector<std::string>{"foo bar"}));
                     // A new word also has to reach the user's transcriber as a recognition hint.
                     // Just the first entry is compared, so other hints may follow it.
                     EXPECT_EQ(h.me->contextualStrings[0], "foo bar");
                   }},
        SetterCase{"AWordOfSpacesAddsNothingAndStaysInTheField", nullptr,
                   [](SessionHarness& h) {
                     // Three spaces clean down to an empty word, which is refused: the draft stays
                     // as typed and the list is not written to the store.
                     h.state().setCustomWordDraft("   ");
                     h.model().addCustomWord();
                   },
                   [](SessionHarness& h) {
                     EXPECT_EQ(h.state().customWordDraft(), "   ");
                     EXPECT_FALSE(h.settings.value("customWords"));
                   }},
        SetterCase{"AWordPresentInAnotherCaseIsNotAddedAgain", nullptr,
                   [](SessionHarness& h) {
                     h.state().setCustomWords({"Hello"});
                     // The comparison ignores case, so "hello" matches "Hello". The listed
                     // spelling wins, yet the draft is cleared as after a real addition, unlike
                     // the draft of spaces above.
                     h.state().setCustomWordDraft("hello");
                     h.model().addCustomWord();
                   },
                   [](SessionHarness& h) {
                     EXPECT_EQ(h.state().customWords(), (std::vector<std::string>{"Hello"}));
                     EXPECT_EQ(h.state().customWordDraft(), "");
                   }},
        SetterCase{"RemovingAWordRemovesItInEveryCase", nullptr,
                   [](SessionHarness& h) {
                     // "ABC" matches both "abc" and "Abc" although neither is spelled that way.
                     // The remaining words keep their order.
                     h.state().setCustomWords({"abc", "x", "Abc", "y"});
                     h.model().removeCustomWord("ABC");
                   },
                   [](SessionHarness& h) {
                     EXPECT_EQ(h.state().customWords(), (std::vector<std::string>{"x", "y"}));
                     EXPECT_EQ(h.settings.stringList("customWords"),
                               (std::vector<std::string>{"x", "y"}));
                   }},
        SetterCase{"ChoosingAnAppThatIsNotRunningKeepsTheStoredName",
                   [](SessionHarness& h) {
                     // Stored before make(), so the model starts with this app as its selection
                     // and act can save it without choosing anything.
                     h.settings.setValue("tavroBundleID", std::string("org.editor"));
                     h.settings.setValue("tavroAppName", std::string("Editor"));
                   },
                   [](SessionHarness& h) { h.model().saveAppSelection(); },
                   [](SessionHarness& h) {
                     EXPECT_EQ(h.settings.string("tavroBundleID"), "org.editor");
                     // No running app supplies a name for this id, so the save must leave the
                     // earlier name in place instead of erasing it or writing the id over it.
                     EXPECT_EQ(h.settings.string("tavroAppName"), "Editor");
                   }},
        SetterCase{"ChoosingARunningAppStoresItsName", nullptr,
                   [](SessionHarness& h) {
                     // The harness lists this app as running, so the save can look up its name,
                     // "Tavro App", from the id alone.
                     h.state().setSelectedBundleID(std::string(SessionHarness::tavroApp));
                     h.model().saveAppSelection();
                   },
                   [](SessionHarness& h) {
                     EXPECT_EQ(h.settings.string("tavroBundleID"), SessionHarness::tavroApp);
                     EXPECT_EQ(h.settings.string("tavroAppName"), "Tavro App");
                   }},
        SetterCase{"ClearingTheChoiceRemovesItAndKeepsTheName",
                   [](SessionHarness& h) {
                     h.settings.setValue("tavroBundleID", std::string("org.editor"));
                     h.settings.setValue("tavroAppName", std::string("Editor"));
                   },
                   [](SessionHarness& h) {
                     // An empty optional means that no app is chosen. Saving it removes the stored
                     // id but leaves the name, which is harmless without an id to go with it.
                     h.state().setSelectedBundleID(std::nullopt);
                     h.model().saveAppSelection();
                   },
                   [](SessionHarness& h) {
                     EXPECT_FALSE(h.settings.value("tavroBundleID"));
                     EXPECT_EQ(h.settings.string("tavroAppName"), "Editor");
                   }},
        SetterCase{"PushToTalkOffWhileIdleOnlyStoresAndLogs", nullptr,
                   [](SessionHarness& h) { h.model().setPushToTalkEnabled(false); },
                   [](SessionHarness& h) {
                     EXPECT_FALSE(h.state().pushToTalkEnabled());
                     EXPECT_EQ(h.settings.boolean("pushToTalkEnabled"), false);
                     EXPECT_TRUE(h.logged("push-to-talk always on"));
                   }},
        SetterCase{"PushToTalkOnNamesTheKey", nullptr,
                   [](SessionHarness& h) { h.model().setPushToTalkEnabled(true); },
                   [](SessionHarness& h) { EXPECT_TRUE(h.logged("push-to-talk Right Super")); }},
        SetterCase{"ColoursAreStoredAndResetToTheDefaults", nullptr,
                   [](SessionHarness& h) {
                     h.state().setTavroColor(*CaptionColor::fromHex("#102030"));
                     h.model().saveCaptionColors();
                     // Checked here rather than in the check step, because the reset two lines
                     // below overwrites the stored value.
                     EXPECT_EQ(h.settings.string("tavroCaptionColor"), "#102030");
                     // The background was not changed, yet saving writes it too, so the store then
                     // holds its default.
                     EXPECT_EQ(h.settings.string("captionBackgroundColor"), "#142433");
                     h.model().resetCaptionColors();
                   },
                   [](SessionHarness& h) {
                     EXPECT_EQ(h.state().tavroColor().hexString(), "#FF9EC7");
                     // The reset writes the default colours into the store instead of just
                     // changing the state, so the custom #102030 cannot come back at the next
                     // launch.
                     EXPECT_EQ(h.settings.string("tavroCaptionColor"), "#FF9EC7");
                     EXPECT_EQ(h.settings.string("userCaptionColor"), "#7FC8FF");
                   }},
        SetterCase{"TheWindowsFlagsAreStoredWithTheirBindings", nullptr,
                   [](SessionHarness& h) {
                     h.model().setMiniWindowStored(true);
                     h.model().setKeepMiniOnTopStored(true);
                     h.model().setAutoScrollTranscriptStored(false);
                   },
                   [](SessionHarness& h) {
                     EXPECT_TRUE(h.state().miniWindow());
                     EXPECT_EQ(h.settings.boolean("miniWindow"), true);
                     EXPECT_EQ(h.settings.boolean("keepMiniOnTop"), true);
                     // Turning a flag off must store an explicit false.
                     EXPECT_EQ(h.settings.boolean("transcriptAutoScroll"), false);
                   }}),
    [](const ::testing::TestParamInfo<SetterCase>& info) { return info.param.name; });

TEST(SessionKeyRecording, RecordsTheNextUsableKeyAndConsumesEveryPressMeanwhile) {
  SessionHarness h;
  h.make();
  h.model().startKeyRecording();
  // The flag is set at once, so the windows can show the recording state before the key monitor
  // exists.
  EXPECT_TRUE(h.state().isRecordingPushToTalkKey());
  // The monitor comes one turn later.
  EXPECT_EQ(h.localKeys.installed, 0);
  h.run();
  ASSERT_EQ(h.localKeys.installed, 1);

  // A repeat and a modifier release give no key; both are taken from the windows.
  EXPECT_EQ(h.localKeys.press(KeyDown{0, true}), true);
  // Modifier key 54 with no flags set is its release. Returning true means the event is consumed
  // and does not reach the window.
  EXPECT_EQ(h.localKeys.press(FlagsChanged{54, 0}), true);
  EXPECT_TRUE(h.state().isRecordingPushToTalkKey());
  // Key code 0 is an ordinary key here, so it must not be treated as "no key". This first press
  // that is not a repeat ends the recording within the call itself, with no run() in between.
  EXPECT_EQ(h.localKeys.press(KeyDown{0, false}), true);
  EXPECT_FALSE(h.state().isRecordingPushToTalkKey());
  EXPECT_EQ(h.state().pushToTalkKey(), (PushToTalkKey{PushToTalkKey::Kind::key, 0}));
  // The stored form is the kind, a colon and the code. Modifiers use the same form with their own
  // prefix, as the next test shows.
  EXPECT_EQ(h.settings.string("pushToTalkKey"), "key:0");
  // The monitor's removal is checked after another turn of the scheduler, like its installation.
  h.run();
  EXPECT_EQ(h.localKeys.installed, 0);
}

TEST(SessionKeyRecording, RightCommandAloneRecordsTheModifier) {
  SessionHarness h;
  // Begins with a different key, so that ending on the default key proves the recording changed
  // something.
  h.settings.setValue("pushToTalkKey", std::string("key:0"));
  h.make();
  h.model().startKeyRecording();
  h.run();
  // A press carries both the bit for the right-hand key and the general command bit, whereas the
  // release in the test above carried none.
  const uint64_t flags = PushToTalkFlags::deviceRightCommand | PushToTalkFlags::command;
  EXPECT_EQ(h.localKeys.press(FlagsChanged{54, flags}), true);
  EXPECT_EQ(h.state().pushToTalkKey(), PushToTalkKey::defaultKey());
  EXPECT_EQ(h.settings.string("pushToTalkKey"), "modifier:54");
  EXPECT_TRUE(h.logged("push-to-talk key Right Super"));
}

TEST(SessionKeyRecording, AStopBeforeTheMonitorComesKeepsItOut) {
  SessionHarness h;
  h.make();
  h.model().startKeyRecording();
  // Comes before run(), while the monitor's installation is still waiting. The waiting step must
  // notice that recording has ended and install nothing.
  h.model().stopKeyRecording();
  h.run();
  // Reads the running total, not the number now in place: a monitor installed and then removed
  // would leave installed at 0 and go unnoticed.
  EXPECT_EQ(h.localKeys.installs, 0);
  EXPECT_FALSE(h.state().isRecordingPushToTalkKey());
  // Starting again replaces a monitor instead of adding one.
  h.model().startKeyRecording();
  h.run();
  h.model().startKeyRecording();
  h.run();
  // Two starts without a stop between them must leave one monitor, or a key press would be handled
  // twice.
  EXPECT_EQ(h.localKeys.installed, 1);
}

// One row of the app list: what the platform reports, and what the pickers offer.
struct AppListCase {
  std::string name;
  // Called without a null check, unlike the arrange step of the setters, so each row needs one.
  std::function<void(SessionHarness&)> arrange;
  // Pairs of bundle id and label in the order offered. The comparison is exact, so the order
  // counts too.
  std::vector<RunningApp> expected;
  // The chosen app's name without any "(not running)" note, or "The tavro app" when none is
  // chosen.
  std::string displayName;
};

class SessionAppList : public ::testing::TestWithParam<AppListCase> {};

TEST_P(SessionAppList, OffersTheRunningAppsByName) {
  SessionHarness h;
  // The harness brings running apps of its own, which would otherwise show up in the expected
  // lists.
  h.runningApps.apps.clear();
  GetParam().arrange(h);
  h.make();
  // The list has to be filled by make() itself: nothing is refreshed or run before this check.
  EXPECT_EQ(h.state().apps(), GetParam().expected);
  EXPECT_EQ(h.model().chosenAppDisplayName(), GetParam().displayName);
}

using Policy = RunningApplication::ActivationPolicy;

INSTANTIATE_TEST_SUITE_P(
    Apps, SessionAppList,
    ::testing::Values(
        AppListCase{"ByNameWithoutThisAppBackgroundOnesOrRepeats",
                    [](SessionHarness& h) {
                      // Seven entries shrink to three. The daemon is prohibited from activation,
                      // "quillory" is this app, and the nameless one has no id to store. Of the
                      // two entries for org.zeta the first wins, so the label is "zeta" and not
                      // "Zeta second".
                      h.runningApps.add("org.zeta", "zeta");
                      h.runningApps.apps.push_back({"org.alpha", "Alpha", Policy::accessory});
                      h.runningApps.apps.push_back({"org.daemon", "Daemon", Policy::prohibited});
                      h.runningApps.add("quillory", "Quillory");
                      h.runningApps.add("org.zeta", "Zeta second");
                      h.runningApps.apps.push_back({std::nullopt, "Nameless", Policy::regular});
                      // An app that reports no name is still offered, with its bundle id as the
                      // label.
                      h.runningApps.apps.push_back({"org.beta", std::nullopt, Policy::regular});
                    },
                    {{"org.alpha", "Alpha"}, {"org.beta", "org.beta"}, {"org.zeta", "zeta"}},
                    "The tavro app"},
        AppListCase{"NamesSortAsTheyReadWithAccentsAmongTheirLetters",
                    [](SessionHarness& h) {
                      // Plain byte order would give Zoom, editor, Écrivain, as capitals come
                      // before small letters and É after both. Reading order ignores case and
                      // accent: "ecrivain" precedes "editor" because c comes before d, and Zoom is
                      // last.
                      h.runningApps.add("org.zoom", "Zoom");
                      h.runningApps.add("org.ecrivain", "\u00c9crivain");
                      h.runningApps.add("org.editor", "editor");
                    },
                    {{"org.ecrivain", "\u00c9crivain"}, {"org.editor", "editor"}, {"org.zoom", "Zoom"}},
                    "The tavro app"},
        AppListCase{"AChosenAppThatIsNotRunningComesFirstUnderItsSavedName",
                    [](SessionHarness& h) {
                      h.runningApps.add("org.zeta", "Zeta");
                      h.settings.setValue("tavroBundleID", std::string("org.editor"));
                      // The saved name is the remaining source for the label of an app that is not
                      // running. The picker adds "(not running)" to it, while the display name
                      // stays plain.
                      h.settings.setValue("tavroAppName", std::string("Editor"));
                    },
                    {{"org.editor", "Editor (not running)"}, {"org.zeta", "Zeta"}},
                    "Editor"},
        AppListCase{"AChosenAppThatIsNotRunningWithoutASavedName",
                    [](SessionHarness& h) {
                      // With neither a running app nor a saved name, the bundle id stands in for
                      // both the label and the display name.
                      h.settings.setValue("tavroBundleID", std::string("org.editor"));
                    },
                    {{"org.editor", "org.editor (not running)"}},
                    "org.editor"},
        AppListCase{"ARunningChosenAppIsListedOnce",
                    [](SessionHarness& h) {
                      h.runningApps.add("org.zeta", "Zeta");
                      // The chosen id matches a running app, so no "not running" entry is added,
                      // and the display name comes from the running app as no name was saved.
                      h.settings.setValue("tavroBundleID", std::string("org.zeta"));
                    },
                    {{"org.zeta", "Zeta"}},
                    "Zeta"}),
    [](const ::testing::TestParamInfo<AppListCase>& info) { return info.param.name; });

TEST(SessionApps, ABackgroundAppCountsAsRunningForStart) {
  SessionHarness h;
  h.runningApps.apps.clear();
  // Marks the app as running without adding it to the listed apps, so the picker stays empty while
  // a start can still find it.
  h.runningApps.alsoRunning.insert(SessionHarness::tavroApp);
  h.make();
  EXPECT_TRUE(h.state().apps().empty());
  h.startSession();
}

TEST(SessionPermissions, AskForInputMonitoringOnlyOnTheFirstLaunchThatNeedsIt) {
  SessionHarness h;
  h.input.allowed = false;
  // The request needs all three: no access yet, no decision by the user, and push-to-talk on,
  // which is the harness's default.
  h.input.listenAccess = InputMonitoring::Access::unknown;
  h.make();
  h.model().requestInputMonitoringOnFirstLaunch();
  EXPECT_EQ(h.input.requests, 1);
  // This stored mark is what keeps later launches from asking, whatever the user did with the
  // first request.
  EXPECT_EQ(h.settings.boolean("didRequestListenEvent"), true);
  bool loggedRequest = false;
  for (const auto& line : h.logLines()) {
    // The middle of the line is left out of the comparison; its beginning and end must match on
    // the same line.
    loggedRequest |= line.starts_with("first-launch input monitoring thread=main ") &&
                     line.ends_with(" listenGranted=false");
  }
  EXPECT_TRUE(loggedRequest);
  // A later launch does not ask again, even though the user never answered.
  SessionHarness second;
  second.input.allowed = false;
  second.input.listenAccess = InputMonitoring::Access::unknown;
  // The second harness has its own store, so the mark left by the first launch is carried over by
  // hand.
  second.settings.setValue("didRequestListenEvent", true);
  second.make();
  second.model().requestInputMonitoringOnFirstLaunch();
  EXPECT_EQ(second.input.requests, 0);
}

TEST(SessionPermissions, NoFirstLaunchRequestOnceDecidedOrWithPushToTalkOff) {
  for (const bool decided : {true, false}) {
    SCOPED_TRACE(decided ? "decided" : "push-to-talk off");
    SessionHarness h;
    h.input.allowed = false;
    // Each pass removes one reason to ask. A denial is already an answer, and with push-to-talk
    // off the undecided access is not needed.
    h.input.listenAccess = decided ? InputMonitoring::Access::denied
                                   : InputMonitoring::Access::unknown;
    if (!decided) h.settings.setValue("pushToTalkEnabled", false);
    h.make();
    h.model().requestInputMonitoringOnFirstLaunch();
    EXPECT_EQ(h.input.requests, 0);
    // A skipped request must not leave the mark, or it would use up the one request that a later
    // launch may still need.
    EXPECT_FALSE(h.settings.value("didRequestListenEvent"));
  }
}

TEST(SessionPermissions, RefreshReadsTheFourPermissionsAndCountsTheRefreshes) {
  SessionHarness h;
  h.make();
  EXPECT_TRUE(h.state().screenGranted());
  EXPECT_TRUE(h.state().inputMonitorGranted());
  // Changing the fakes does not touch the state by itself; the flags follow at the refresh below.
  h.permissions.screen = false;
  h.permissions.speech = Permissions::Status::denied;
  h.input.allowed = false;
  h.model().refreshPermissions();
  EXPECT_FALSE(h.state().screenGranted());
  EXPECT_FALSE(h.state().speechGranted());
  // The microphone was not changed, so the refresh must read each permission by itself rather than
  // lower them together.
  EXPECT_TRUE(h.state().micGranted());
  EXPECT_FALSE(h.state().inputMonitorGranted());
  // The tick already stood at 1 when make() returned, and the refresh above adds one.
  EXPECT_EQ(h.state().permissionTick(), 2);
}

TEST(SessionPermissions, AnUndecidedMicrophoneIsAskedAndTheFlagsFollowTheAnswer) {
  SessionHarness h;
  h.permissions.mic = Permissions::Status::notDetermined;
  // Keeps the system's answer back until answer() is called, as when the prompt is still on the
  // screen.
  h.permissions.holdAnswers = true;
  h.make();
  EXPECT_FALSE(h.state().micGranted());
  bool done = false;
  h.model().requestMicrophone([&] { done = true; });
  h.run();
  // Draining the scheduler is not enough: the completion waits for the user's answer, not just for
  // the request to be sent.
  EXPECT_FALSE(done);
  h.permissions.answer();
  h.run();
  EXPECT_TRUE(done);
  // No refresh is called here, so the model has to read the permission again itself once the
  // answer arrives.
  EXPECT_TRUE(h.state().micGranted());
}

TEST(SessionPermissions, TheInputMonitoringButtonAsksLogsAndOpensItsSettings) {
  SessionHarness h;
  h.make();
  h.model().openInputMonitoringSettings();
  h.model().openPrivacySettings(PrivacyPane::microphone);
  // The panes are compared in the order of the two calls, so each button must open its own pane
  // exactly once.
  EXPECT_EQ(h.settingsOpener.opened,
            (std::vector<PrivacyPane>{PrivacyPane::inputMonitoring, PrivacyPane::microphone}));
  bool logged = false;
  for (const auto& line : h.logLines()) {
    // The line ends in true because the harness grants input monitoring unless a test withdraws
    // it.
    logged |= line.starts_with("input monitoring request thread=main ") &&
              line.ends_with(" listenGranted=true");
  }
  EXPECT_TRUE(logged);
}

TEST(SessionFolders, TranscriptsOpenTheMonthFolderOrTheRunningSessionsFile) {
  SessionHarness h;
  h.make();
  h.model().openTranscripts();
  // The month follows the harness's fixed date, not the day on which the test runs.
  const auto month = h.documents / "Quillory" / "Transcripts" / "2025-06";
  // Opening the transcripts before any session must create the month's folder, since there is
  // nothing else to show yet.
  EXPECT_TRUE(std::filesystem::is_directory(month));
  // From here on a session file exists, so the same button reveals that file instead of opening
  // the folder.
  h.startSession();
  h.model().openTranscripts();
  h.model().showDiagnosticLog();
  EXPECT_EQ(h.revealer.calls,
            (std::vector<std::string>{"open " + month.string(),
                                      "reveal " + h.model().writer().sessionURL()->string(),
                                      "reveal " + h.model().diagnostics().fileURL().string()}));
}

TEST(SessionBugReport, ASentReportClosesItsWindowTenSecondsLaterUnlessOpenedAgain) {
  SessionHarness h;
  h.make();
  // Counts closes over the whole test. After the first real one it must stay at 1, so a later
  // stray close shows up.
  int closes = 0;
  h.model().scheduleBugReportClose([&] { ++closes; });
  // Stops just short of the ten seconds; the following 0.1 completes them.
  h.advance(9.9);
  EXPECT_EQ(closes, 0);
  h.advance(0.1);
  EXPECT_EQ(closes, 1);

  h.model().scheduleBugReportClose([&] { ++closes; });
  h.advance(5);
  // The window is opened again: its opener cancels the close and raises the generation.
  h.model().cancelBugReportClose();
  h.state().setBugReportGeneration(h.state().bugReportGeneration() + 1);
  // Five seconds had passed before the cancel, so these ten reach 15, well beyond the moment the
  // close was due.
  h.advance(10);
  EXPECT_EQ(closes, 1);
  h.model().scheduleBugReportClose([&] { ++closes; });
  // This time nothing cancels the timer. It still fires, but the generation has moved on since it
  // was scheduled, and that alone must keep it from closing the reopened window.
  h.state().setBugReportGeneration(h.state().bugReportGeneration() + 1);
  h.advance(10);
  EXPECT_EQ(closes, 1);
}

TEST(BuildIdentity, DescribesTheBuildAndTellsTestBuilds) {
  BuildInfo info;
  EXPECT_EQ(BuildIdentity::description(info), "App 1.0 (1) commit unknown");
  // An empty version is not replaced: the text keeps the spaces on both sides of it, hence the
  // double space in "App  (42)".
  info.version = "";
  info.buildNumber = "42";
  info.gitCommit = "0a1b2c3";
  EXPECT_EQ(BuildIdentity::description(info), "App  (42) commit 0a1b2c3");
  // The receipt's name decides here: with the same second argument, "receipt" is not a beta and
  // "sandboxReceipt" is.
  EXPECT_FALSE(BuildChannel::isBeta(std::string("receipt"), false));
  EXPECT_TRUE(BuildChannel::isBeta(std::string("sandboxReceipt"), false));
  // Without a receipt name, the second argument alone is enough to make it a beta.
  EXPECT_TRUE(BuildChannel::isBeta(std::nullopt, true));
  EXPECT_FALSE(BuildChannel::isBetaBuild(info));
  info.isTestBuild = true;
  EXPECT_TRUE(BuildChannel::isBetaBuild(info));
  // Both arguments must be true. The first alone does not turn automatic punctuation on.
  EXPECT_FALSE(BetaTestToggles::isAutoPunctuationOn(true, false));
  EXPECT_TRUE(BetaTestToggles::isAutoPunctuationOn(true, true));
}

}  // namespace
}  // namespace quillory
