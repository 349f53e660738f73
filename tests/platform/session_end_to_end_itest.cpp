// A whole caption session on the real services of scripts/test (PULSE_SERVER, DISPLAY, the
// speech model): the test app's speech reaches the transcript and the shown lines under the
// tavro's name, a typed note under the user's, and Stop writes the stop time.
#include <gtest/gtest.h>


#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/platform/audio_test_support.h"
#include "tests/platform/real_session.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::RealSession;

const std::string sentence = "the children played in the garden until dinner";

class SessionEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("PULSE_SERVER") || !std::getenv("DISPLAY")) {
      GTEST_SKIP() << "needs the sound server and display of scripts/test";
    }
    model = testing::sentenceModel(dir.path(), {sentence});
    appID = testing::copyTavroApp(QUILLORY_TAVRO_APP, dir.path());
    ASSERT_TRUE(
        testing::run("sox -n -r 16000 -c 1 '" + (dir / "quiet.wav").string() + "' trim 0 3"));
    testing::makeSpeech(dir / "speech.wav", sentence);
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
  ChildProcess app(
      {(dir / appID).string(), (dir / "quiet.wav").string(), (dir / "speech.wav").string()});
  ASSERT_TRUE(session.chooseAndStart(appID));
  ASSERT_TRUE(state.isCapturing()) << state.status();
  EXPECT_EQ(state.status(), "Listening.");

  const std::string tavroLine = "Tavro: " + sentence;
  ASSERT_TRUE(testing::waitFor([&] { return session.transcriptHasLineEndingWith(tavroLine); }, 30s))
      << "status: " << state.status();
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

}  // namespace
}  // namespace quillory
