// Whole caption sessions on the real services of scripts/test (PULSE_SERVER, DISPLAY, the
// speech model, QUILLORY_TEST_MIC_SINK): the test app's speech reaches the transcript and the
// shown lines under the tavro's name, a typed note under the user's, and Stop writes the stop
// time; with both recognizers always on, the app's and the microphone's sentences come out as
// two labelled lines; with push-to-talk, the user is heard only while the key is held (Right
// Super, injected with XTest), the tavro pauses meanwhile, and the user's line follows the
// release.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/audio_test_support.h"
#include "tests/platform/key_injector.h"
#include "tests/platform/real_session.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using namespace std::chrono_literals;
using testing::anyLineEndsWith;
using testing::ChildProcess;
using testing::RealSession;
using testing::waitFor;

const std::string sentence = "the children played in the garden until dinner";
// What the user says into the test microphone.
const std::string userSentence = "we walked along the river before breakfast";
// The X keycode of Right Super, which the default push-to-talk key stands for here.
constexpr unsigned xSuperR = 134;

class SessionEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("PULSE_SERVER") || !std::getenv("DISPLAY")) {
      GTEST_SKIP() << "needs the sound server and display of scripts/test";
    }
    model = testing::sentenceModel(dir.path(), {sentence, userSentence});
    appID = testing::copyTavroApp(QUILLORY_TAVRO_APP, dir.path());
    ASSERT_TRUE(
        testing::run("sox -n -r 16000 -c 1 '" + (dir / "quiet.wav").string() + "' trim 0 3"));
    testing::makeSpeech(dir / "speech.wav", sentence);
    testing::makeSpeech(dir / "user.wav", userSentence);
  }

  // Starts the test app (three seconds of silence, then its sentence) and a session on it.
  std::unique_ptr<ChildProcess> startSessionOnApp(RealSession& session) {
    auto app = std::make_unique<ChildProcess>(std::vector<std::string>{
        (dir / appID).string(), (dir / "quiet.wav").string(), (dir / "speech.wav").string()});
    EXPECT_TRUE(session.chooseAndStart(appID));
    EXPECT_TRUE(session.state().isCapturing()) << session.state().status();
    return app;
  }

  // Plays the user's sentence into the test microphone and waits until it has been played.
  void speakIntoTheMicrophone() {
    const char* sink = std::getenv("QUILLORY_TEST_MIC_SINK");
    ASSERT_NE(sink, nullptr) << "needs the test microphone of scripts/test";
    ChildProcess player({"paplay", "--latency-msec=30", "-d", sink, (dir / "user.wav").string()});
    bool played = false;
    ASSERT_TRUE(waitFor([&] { return played = played || player.waitExit(10ms); }, 20s));
  }

  testing::TempDir dir;
  SphinxModel model;
  std::string appID;
};

TEST_F(SessionEndToEnd, TheAppsSpeechAndATypedNoteReachTheTranscript) {
  RealSession session(dir.path(), model);
  SessionState& state = session.state();
  ASSERT_TRUE(state.screenGranted());
  ASSERT_TRUE(state.speechGranted());

  // The app waits three seconds in silence, then says its sentence.
  const auto app = startSessionOnApp(session);
  ASSERT_TRUE(state.isCapturing()) << state.status();
  EXPECT_EQ(state.status(), "Listening.");

  const std::string tavroLine = "Tavro: " + sentence;
  ASSERT_TRUE(waitFor([&] { return session.transcriptHasLineEndingWith(tavroLine); }, 30s))
      << session.report();
  const auto& lines = state.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const DisplayLine& line) {
    return !line.isPartial && line.speaker == "Tavro" && line.body == sentence &&
           line.stamp.colorHex == "#FF9EC7" && line.time.size() == 8;
  }));

  state.setNote("remember to ask about the lighthouse");
  session.model().addNote();
  EXPECT_EQ(state.note(), "");
  EXPECT_TRUE(
      session.transcriptHasLineEndingWith("Me (typed): remember to ask about the lighthouse"));

  ASSERT_TRUE(session.stop());
  EXPECT_EQ(state.status(), "Stopped.");
  const auto file = session.transcript();
  ASSERT_GE(file.size(), 4u);
  EXPECT_TRUE(file[0].starts_with("# "));
  const auto stopLine = std::find_if(file.begin(), file.end(), [](const std::string& line) {
    return line.starts_with("# Stopped: [");
  });
  EXPECT_NE(stopLine, file.end());
  EXPECT_TRUE(file.back().ends_with("--- Session stopped ---"));
  // The choice was stored in the real settings file, with its kind.
  EXPECT_EQ(QSettingsStore(session.settingsFile().string()).string("tavroBundleID"), appID);
}

TEST_F(SessionEndToEnd, BothRecognizersAlwaysOnGiveTheAppAndTheMicrophoneALabelledLineEach) {
  RealSession session(dir.path(), model,
                      [](QSettingsStore& stored) { stored.setValue("pushToTalkEnabled", false); });
  SessionState& state = session.state();
  ASSERT_TRUE(state.micGranted());
  const auto app = startSessionOnApp(session);
  ASSERT_TRUE(state.isCapturing());
  EXPECT_TRUE(
      session.logged("Me mode always-on, server. Tavro stays on-device. A clash switches to one "
                     "recognizer at a time."));
  EXPECT_TRUE(waitFor([&] { return state.bothRecognizers(); }, 10s));
  EXPECT_EQ(state.status(), "Listening. Tavro and Me are both captioning.");

  ASSERT_TRUE(
      waitFor([&] { return session.transcriptHasLineEndingWith("Tavro: " + sentence); }, 30s))
      << session.report();
  speakIntoTheMicrophone();
  ASSERT_TRUE(
      waitFor([&] { return session.transcriptHasLineEndingWith("Me: " + userSentence); }, 30s))
      << session.report();
  EXPECT_TRUE(session.shows("Tavro", sentence));
  EXPECT_TRUE(session.shows("Me", userSentence));
  // Each side heard only its own stream.
  EXPECT_FALSE(session.transcriptHasLineEndingWith("Me: " + sentence));
  EXPECT_FALSE(session.transcriptHasLineEndingWith("Tavro: " + userSentence));

  ASSERT_TRUE(session.stop());
  EXPECT_FALSE(state.micCaptioningOff());
}

TEST_F(SessionEndToEnd, PushToTalkHearsTheUserOnlyWhileTheKeyIsHeldAndPausesTheTavro) {
  testing::KeyInjector keys;
  ASSERT_TRUE(keys.connected());
  RealSession session(dir.path(), model);
  const auto app = startSessionOnApp(session);
  ASSERT_TRUE(session.state().isCapturing());
  ASSERT_TRUE(session.logged("push-to-talk event tap success key=Right Super"));
  ASSERT_TRUE(
      waitFor([&] { return session.transcriptHasLineEndingWith("Tavro: " + sentence); }, 30s))
      << session.report();

  // Without the key the user is not heard.
  speakIntoTheMicrophone();
  waitFor([] { return false; }, 3s);
  EXPECT_FALSE(session.transcriptHasLineEndingWith("Me: " + userSentence));

  keys.press(xSuperR);
  ASSERT_TRUE(
      waitFor([&] { return session.logged("Me task opened. mode server. preroll 0.5s"); }, 5s));
  EXPECT_TRUE(session.logged("Pausing Tavro recognition while Right Super is held."));
  EXPECT_TRUE(session.logged("tavro.speech.tavro: paused"));
  speakIntoTheMicrophone();
  waitFor([] { return false; }, 500ms);
  // Held so far, the user's words are not a line yet.
  EXPECT_FALSE(session.transcriptHasLineEndingWith("Me: " + userSentence));
  keys.release(xSuperR);
  ASSERT_TRUE(waitFor([&] { return session.logged("Right Super up"); }, 5s));
  ASSERT_TRUE(
      waitFor([&] { return session.transcriptHasLineEndingWith("Me: " + userSentence); }, 20s))
      << session.report();
  EXPECT_TRUE(session.shows("Me", userSentence));
  EXPECT_TRUE(session.logged("Right Super tail elapsed. Ending Me audio."));
  EXPECT_TRUE(waitFor([&] { return session.logged("Tavro recognition resumed."); }, 5s));
  EXPECT_FALSE(session.logged("Me task did not close after Right Super. Resuming Tavro."));

  ASSERT_TRUE(session.stop());
}

}  // namespace
}  // namespace quillory
