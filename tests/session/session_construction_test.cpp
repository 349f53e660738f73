/*
 * Builds the session model from prepared settings, permissions, environment and build details, and
 * checks what it holds before a session starts. The tests arrange the harness, call make(), then
 * read the state, the transcribers, the log and the settings left behind. The order matters
 * because construction reads the stored values, and it also writes a few of them back. A table of
 * restore cases covers stored values that are valid, out of range, of the wrong type or empty; one
 * test goes on to start a session, to show what changes only then.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/caption/custom_vocabulary.h"
#include "identification/tavro_library.h"
#include "tests/support/session/session_harness.h"

namespace quillory {
namespace {

using testing::SessionHarness;

// The result follows the order of the candidates and not that of the store, so expected lists are
// written in the candidates' order.
std::vector<std::string> storedKeys(const MemoryKeyValueStore& store,
                                    const std::vector<std::string>& candidates) {
  std::vector<std::string> present;
  for (const auto& key : candidates) {
    // Tests presence and not content: a stored false or empty string still counts as present.
    if (store.value(key)) present.push_back(key);
  }
  return present;
}

// The first-launch test sees only the keys named here, so a new setting has to be added for an
// unexpected write of it to be noticed.
const std::vector<std::string> everyKey = {
    "tavroBundleID",     "tavroAppName",      "pushToTalkEnabled",
    "pushToTalkKey",     "alwaysOnSharedRecognizer", "didRequestListenEvent",
    "tavroCaptionColor", "userCaptionColor",  "captionBackgroundColor",
    "transcriptFontSize", "transcriptAutoScroll", "miniWindow",
    "keepMiniOnTop",     "didFinishSetupGuide", "tavroDisplayName",
    "userDisplayName",   "customWords",       "betaAutoPunctuationEnabled"};

// A default that is merely read must leave no trace: push-to-talk comes up on, yet its key stays
// absent, so an unset value can still be told from a chosen one.
TEST(SessionConstruction, FirstLaunchGivesTheDefaultsAndWritesOnlyTheWrittenBackKeys) {
  SessionHarness h;
  h.make();
  const SessionState& s = h.state();
  EXPECT_TRUE(s.pushToTalkEnabled());
  EXPECT_EQ(s.pushToTalkKey(), PushToTalkKey::defaultKey());
  EXPECT_EQ(s.tavroColor().hexString(), "#FF9EC7");
  EXPECT_EQ(s.userColor().hexString(), "#7FC8FF");
  EXPECT_EQ(s.captionBackground().hexString(), "#142433");
  EXPECT_DOUBLE_EQ(s.transcriptFontSize(), 13.0);
  EXPECT_TRUE(s.autoScrollTranscript());
  EXPECT_FALSE(s.miniWindow());
  EXPECT_FALSE(s.keepMiniOnTop());
  EXPECT_EQ(s.tavroName(), "");
  EXPECT_EQ(s.userName(), "");
  EXPECT_EQ(s.customWords(), CustomVocabulary::builtInWords());
  EXPECT_FALSE(s.betaAutoPunctuation());
  EXPECT_EQ(s.status(), "Choose the tavro app, then start.");

  // Exactly these four are written during construction, even though nothing was stored for them.
  EXPECT_EQ(storedKeys(h.settings, everyKey),
            (std::vector<std::string>{"miniWindow", "keepMiniOnTop", "tavroDisplayName",
                                      "userDisplayName"}));
  EXPECT_EQ(h.settings.boolean("miniWindow"), false);
  EXPECT_EQ(h.settings.boolean("keepMiniOnTop"), false);
  EXPECT_EQ(h.settings.string("tavroDisplayName"), "");
  EXPECT_EQ(h.settings.string("userDisplayName"), "");
}

// The transcribers are fully set up by construction alone, so the first task already has its
// vocabulary and punctuation setting.
TEST(SessionConstruction, ConfiguresTheTranscribersBeforeAnyTask) {
  SessionHarness h;
  h.make();
  EXPECT_TRUE(h.me->isSecondEngine);
  // Push-to-talk is on by default, and there a final result ends the user's task; the always-on
  // arrangements turn reopening on.
  EXPECT_FALSE(h.me->reopensAfterFinal);
  EXPECT_FALSE(h.tavro->isSecondEngine);
  // The vocabulary is handed over, punctuation set, and no recognizer started.
  EXPECT_EQ(h.tavro->contextualStrings, CustomVocabulary::builtInWords());
  EXPECT_EQ(h.me->contextualStrings, CustomVocabulary::builtInWords());
  // Exactly one call for each side: the setting is neither skipped when it is off nor sent twice.
  EXPECT_EQ(testing::countCalls(h.calls, "tavro setAddsPunctuation false"), 1);
  EXPECT_EQ(testing::countCalls(h.calls, "me setAddsPunctuation false"), 1);
  EXPECT_EQ(testing::countCalls(h.calls, "tavro start"), 0);
  EXPECT_EQ(testing::countCalls(h.calls, "mic start"), 0);
  EXPECT_EQ(testing::countCalls(h.calls, "audio start"), 0);
}

TEST(SessionConstruction, LogsTheStartUpLinesInOrder) {
  SessionHarness h;
  // Set before make(), because the line that reports it is logged during construction.
  h.environment["APP_SANDBOX_CONTAINER_ID"] = "box-1";
  // One refusal among granted permissions shows that each is reported on its own: only mic comes
  // out false in the permissions line.
  h.permissions.mic = Permissions::Status::denied;
  h.make();
  const auto documents = (h.documents / "Quillory").string();
  // The whole log is compared, so adding, dropping or moving a start-up line means changing this
  // list.
  EXPECT_EQ(h.logLines(),
            (std::vector<std::string>{
                "App 1.0 (7) commit abc1234",
                "sandbox container=box-1 appstoreFlag=no bundle=quillory",
                "transcript directory " + documents,
                "push-to-talk key Right Super. The listen-only event tap is created when a session "
                "starts.",
                "permissions screen=true mic=false speech=true inputMonitoring=true",
                "addsPunctuation=false betaBuild=false"}));
  // Construction counts as one refresh of the permissions.
  EXPECT_EQ(h.state().permissionTick(), 1);
}

// The library is read at construction for the list shown to the user, while the transcribers keep
// the vocabulary they were given until a session starts.
TEST(SessionConstruction, SavedProfilesAreListedButJoinTheVocabularyOnlyAtTheNextStart) {
  SessionHarness h;
  TavroProfile profile;
  profile.id = Uuid::random();
  profile.name = "Marisol";
  profile.colorHex = "#00AA00";
  // Must be on disk before make(), which loads the library.
  TavroLibrary::save(TavroLibrary::folder(h.applicationData), profile);
  h.make();
  // front() needs an element, so the test stops here if the profile was not loaded.
  ASSERT_EQ(h.state().profiles().size(), 1u);
  EXPECT_EQ(h.state().profiles().front().name, "Marisol");
  // Looks for the whole word exactly, capitals included.
  const auto has = [](const std::vector<std::string>& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
  };
  EXPECT_FALSE(has(h.tavro->contextualStrings, "Marisol"));
  h.startSession();
  // The same transcribers now have the name: starting hands a fresh vocabulary to both sides.
  EXPECT_TRUE(has(h.tavro->contextualStrings, "Marisol"));
  EXPECT_TRUE(has(h.me->contextualStrings, "Marisol"));
}

// One row: what the settings hold before launch, and what the model must make of them.
struct RestoreCase {
  std::string name;
  // Fills the settings or the build details before the model is made; later changes would miss the
  // restore.
  std::function<void(SessionHarness&)> arrange;
  // Runs straight after construction, with no session started, so it sees the restored values
  // alone.
  std::function<void(SessionHarness&)> check;
};

class SessionRestore : public ::testing::TestWithParam<RestoreCase> {};

// A fresh harness for each row keeps one case's settings out of the next.
TEST_P(SessionRestore, RestoresAsStored) {
  SessionHarness h;
  GetParam().arrange(h);
  h.make();
  GetParam().check(h);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SessionRestore,
    ::testing::Values(
        RestoreCase{"FontSizeAboveTheRangeIs28",
                    [](SessionHarness& h) { h.settings.setValue("transcriptFontSize", 40.0); },
                    [](SessionHarness& h) {
                      // Values are limited to 11 through 28, so a stored 40 comes back as 28.
                      EXPECT_DOUBLE_EQ(h.state().transcriptFontSize(), 28.0);
                    }},
        RestoreCase{"FontSizeBelowTheRangeIs11",
                    [](SessionHarness& h) { h.settings.setValue("transcriptFontSize", int64_t{5}); },
                    [](SessionHarness& h) {
                      // Stored as an integer, where the row above stores a double. Both are read
                      // as numbers: 5 is below the range and becomes 11.
                      EXPECT_DOUBLE_EQ(h.state().transcriptFontSize(), 11.0);
                    }},
        RestoreCase{"FontSizeThatIsNoNumberIs11",
                    [](SessionHarness& h) {
                      h.settings.setValue("transcriptFontSize", std::string("big"));
                    },
                    [](SessionHarness& h) {
                      // A value of the wrong type is not treated as absent. It ends at the lower
                      // limit of 11, while a missing key gives 13.
                      EXPECT_DOUBLE_EQ(h.state().transcriptFontSize(), 11.0);
                    }},
        RestoreCase{"FinishedGuideForgetsTheStoredTavroName",
                    [](SessionHarness& h) {
                      // With the guide finished the tavro's name starts out blank.
                      h.settings.setValue("didFinishSetupGuide", true);
                      h.settings.setValue("tavroDisplayName", std::string("Ava"));
                    },
                    [](SessionHarness& h) {
                      EXPECT_EQ(h.state().tavroName(), "");
                      // The stored name is left alone: the blank in the state is not written over
                      // it.
                      EXPECT_EQ(h.settings.string("tavroDisplayName"), "Ava");
                    }},
        RestoreCase{"UnfinishedGuideRestoresTheTavroName",
                    [](SessionHarness& h) {
                      // The finished flag is left unset, and that alone makes this row keep the
                      // name the row above drops.
                      h.settings.setValue("tavroDisplayName", std::string("Ava"));
                      h.settings.setValue("userDisplayName", std::string("Sam"));
                    },
                    [](SessionHarness& h) {
                      EXPECT_EQ(h.state().tavroName(), "Ava");
                      EXPECT_EQ(h.state().userName(), "Sam");
                      // The names join the vocabulary.
                      const auto& words = h.tavro->contextualStrings;
                      EXPECT_NE(std::find(words.begin(), words.end(), "Ava"), words.end());
                      EXPECT_NE(std::find(words.begin(), words.end(), "Sam"), words.end());
                    }},
        RestoreCase{"AnEmptyStoredWordListStaysEmpty",
                    [](SessionHarness& h) {
                      // An empty list is a choice and differs from no list: a missing key would
                      // bring in the built-in words.
                      h.settings.setValue("customWords", std::vector<std::string>{});
                    },
                    [](SessionHarness& h) { EXPECT_TRUE(h.state().customWords().empty()); }},
        RestoreCase{"StoredWordsAreCleanedAndDeduplicated",
                    [](SessionHarness& h) {
                      // In the first entry the outer spaces go and the colon becomes a space,
                      // giving "Zed bot". The second has its double space closed up and then
                      // equals the first apart from capitals, so it is dropped and the first
                      // spelling stays.
                      h.settings.setValue("customWords",
                                          std::vector<std::string>{" Zed:bot ", "zed  BOT", "Ivo"});
                    },
                    [](SessionHarness& h) {
                      EXPECT_EQ(h.state().customWords(),
                                (std::vector<std::string>{"Zed bot", "Ivo"}));
                    }},
        RestoreCase{"AStoredWordListThatIsNoListIsEmpty",
                    [](SessionHarness& h) {
                      // A lone string is not taken as a list of one word, and it does not bring
                      // back the built-in words either.
                      h.settings.setValue("customWords", std::string("Ivo"));
                    },
                    [](SessionHarness& h) { EXPECT_TRUE(h.state().customWords().empty()); }},
        RestoreCase{"PushToTalkOffStaysOff",
                    [](SessionHarness& h) { h.settings.setValue("pushToTalkEnabled", false); },
                    [](SessionHarness& h) { EXPECT_FALSE(h.state().pushToTalkEnabled()); }},
        RestoreCase{"AStoredKeyAndColoursComeBack",
                    [](SessionHarness& h) {
                      // The stored form is the kind, a colon and the code, so "key:96" becomes the
                      // kind key with code 96.
                      h.settings.setValue("pushToTalkKey", std::string("key:96"));
                      h.settings.setValue("tavroCaptionColor", std::string("#112233"));
                      h.settings.setValue("captionBackgroundColor", std::string("nonsense"));
                    },
                    [](SessionHarness& h) {
                      EXPECT_EQ(h.state().pushToTalkKey(),
                                (PushToTalkKey{PushToTalkKey::Kind::key, 96}));
                      EXPECT_EQ(h.state().tavroColor().hexString(), "#112233");
                      // Text that is no colour falls back to the default background without
                      // disturbing the valid colour beside it.
                      EXPECT_EQ(h.state().captionBackground().hexString(), "#142433");
                    }},
        RestoreCase{"StoredWindowFlagsAreWrittenBack",
                    [](SessionHarness& h) {
                      h.settings.setValue("miniWindow", true);
                      h.settings.setValue("transcriptAutoScroll", false);
                    },
                    [](SessionHarness& h) {
                      EXPECT_TRUE(h.state().miniWindow());
                      EXPECT_FALSE(h.state().autoScrollTranscript());
                      // The write-back repeats the stored value, so a saved true is not replaced
                      // by the default of false.
                      EXPECT_EQ(h.settings.boolean("miniWindow"), true);
                    }},
        RestoreCase{"PunctuationStaysOffOnAStoreBuild",
                    [](SessionHarness& h) {
                      // The harness is not a test build unless told so, and the build decides: the
                      // saved true has no effect on the state or the transcribers.
                      h.settings.setValue("betaAutoPunctuationEnabled", true);
                    },
                    [](SessionHarness& h) {
                      EXPECT_FALSE(h.state().betaAutoPunctuation());
                      EXPECT_FALSE(h.tavro->addsPunctuation);
                      EXPECT_TRUE(h.logged("addsPunctuation=false betaBuild=false"));
                    }},
        RestoreCase{"PunctuationComesBackOnATestBuild",
                    [](SessionHarness& h) {
                      // The build kind is read at construction, so it has to be set before make().
                      // With the same saved value as the row above, it alone turns punctuation on.
                      h.build.isTestBuild = true;
                      h.settings.setValue("betaAutoPunctuationEnabled", true);
                    },
                    [](SessionHarness& h) {
                      EXPECT_TRUE(h.state().betaAutoPunctuation());
                      EXPECT_TRUE(h.tavro->addsPunctuation);
                      EXPECT_TRUE(h.me->addsPunctuation);
                      EXPECT_TRUE(h.logged("addsPunctuation=true betaBuild=true"));
                    }},
        RestoreCase{"TheChosenAppComesBack",
                    [](SessionHarness& h) {
                      // No running app has this identifier, so the name shown can come only from
                      // the saved one.
                      h.settings.setValue("tavroBundleID", std::string("org.gone"));
                      h.settings.setValue("tavroAppName", std::string("Editor"));
                    },
                    [](SessionHarness& h) {
                      EXPECT_EQ(h.state().selectedBundleID(), "org.gone");
                      ASSERT_FALSE(h.state().apps().empty());
                      // The saved app stays selectable: it is put at the head of the list with a
                      // note that it is not running.
                      EXPECT_EQ(h.state().apps().front().name, "Editor (not running)");
                    }}),
    [](const ::testing::TestParamInfo<RestoreCase>& info) { return info.param.name; });

}  // namespace
}  // namespace quillory
