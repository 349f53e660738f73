// Capture restarts of a whole session on the real services, each test on a sound server of its
// own that it kills: the server restarting mid-session, and the tavro app quitting and coming
// back. Needs the display and speech model of scripts/test.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/audio_test_support.h"
#include "tests/platform/own_sound_server.h"
#include "tests/platform/real_session.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::ChildProcess;
using testing::OwnServer;
using testing::RealSession;
using testing::ScopedEnvironment;
using testing::waitFor;

// Before the restart, after it, and into the microphone.
const std::string first = "the children played in the garden until dinner";
const std::string later = "the lighthouse keeper lived alone by the sea";
const std::string spoken = "please bring the blue umbrella tomorrow";
const std::string firstLine = "Tavro: " + first;

bool isListening(const std::string& status) {
  return status.starts_with("Listening.");
}

class SessionRestarts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("PULSE_SERVER") || !std::getenv("DISPLAY")) {
      GTEST_SKIP() << "needs the sound server and display of scripts/test";
    }
    model = testing::sentenceModel(dir.path(), {first, later, spoken});
    appID = testing::copyTavroApp(QUILLORY_TAVRO_APP, dir.path());
    // A new stream's first moments may pass before its recording attaches, and its last ones
    // go with it when it ends: silence leads and follows.
    makeSilenceWrappedSpeech("first", first);
    makeSilenceWrappedSpeech("later", later);
    makeSilenceWrappedSpeech("spoken", spoken);
  }

  std::string clip(const std::string& name) const { return (dir / (name + ".wav")).string(); }
  // The test app, which says each of its clips when it is cued.
  std::unique_ptr<ChildProcess> launchApp(const std::vector<std::string>& clips) const {
    std::vector<std::string> command{app(), "--on-cue"};
    for (const auto& name : clips) command.push_back(clip(name));
    return std::make_unique<ChildProcess>(command);
  }
  static void cue(const ChildProcess& tavroApp) { ASSERT_EQ(::kill(tavroApp.pid(), SIGUSR1), 0); }
  // Launches the app with these clips, starts a session on it and cues the first clip, the
  // first sentence, which it waits to see written.
  void startOnFirstLine(RealSession& session, const std::vector<std::string>& clips,
                        std::unique_ptr<ChildProcess>& tavroApp) const {
    tavroApp = launchApp(clips);
    ASSERT_TRUE(session.chooseAndStart(appID));
    ASSERT_TRUE(session.state().isCapturing()) << session.state().status();
    cue(*tavroApp);
    ASSERT_TRUE(waitFor([&] { return session.transcriptHasLineEndingWith(firstLine); }, 30s))
        << session.report();
  }
  std::string app() const { return (dir / appID).string(); }

  void makeSilenceWrappedSpeech(const std::string& name, const std::string& text) {
    testing::makeSpeech(dir / (name + "-bare.wav"), text);
    ASSERT_TRUE(testing::run("sox '" + clip(name + "-bare") + "' '" + clip(name) + "' pad 2 1"));
  }

  // Whether a tavro line after the (last) capture-restarted line holds `text`. The recognizer's
  // task may span the restart, so the line can begin with what it heard before.
  static bool tavroLineAfterRestartHolds(const std::vector<std::string>& transcript,
                                         const std::string& text) {
    const auto restart =
        std::find_if(transcript.rbegin(), transcript.rend(), [](const std::string& line) {
          return line.find("--- Capture restarted: ") != std::string::npos;
        });
    return std::any_of(transcript.rbegin(), restart, [&](const std::string& line) {
      return line.find("] Tavro: ") != std::string::npos && line.find(text) != std::string::npos;
    });
  }

  static std::vector<std::string> restartLines(const std::vector<std::string>& transcript) {
    std::vector<std::string> found;
    std::copy_if(transcript.begin(), transcript.end(), std::back_inserter(found),
                 [](const std::string& line) {
                   return line.find("--- Capture restarted: ") != std::string::npos;
                 });
    return found;
  }

  testing::TempDir dir;
  SphinxModel model;
  std::string appID;
};

TEST_F(SessionRestarts, ASoundServerRestartIsWrittenAndCaptioningResumes) {
  OwnServer server(dir / "server", /*realMicrophone=*/true);
  ASSERT_NO_FATAL_FAILURE(server.start());
  ScopedEnvironment own("PULSE_SERVER", server.address());
  // Always-on recognition of the user, so the microphone is heard without a key.
  RealSession session(dir.path(), model, [](QSettingsStore& settings) {
    settings.setValue("pushToTalkEnabled", false);
  });
  SessionState& state = session.state();
  ASSERT_TRUE(state.micGranted());

  std::unique_ptr<ChildProcess> tavroApp;
  ASSERT_NO_FATAL_FAILURE(startOnFirstLine(session, {"first", "later"}, tavroApp));
  ASSERT_TRUE(state.bothRecognizers()) << session.report();

  // The session hears of the loss while the server is down: the capture waits to restart,
  // and the microphone's input tap cannot be restarted yet.
  const std::string tapRestarted = "mic input tap restarted. running=true";
  const size_t tapRestartsBefore = session.loggedCount(tapRestarted);
  server.kill();
  ASSERT_TRUE(waitFor(
      [&] {
        return state.status() == "Reconnecting…" &&
               session.logged("mic route changed. Restarting the input tap.");
      },
      3s))
      << session.report();
  EXPECT_TRUE(state.reconnecting());
  // This thread is the session's main thread: the restart's wait cannot end while the server
  // starts.
  ASSERT_NO_FATAL_FAILURE(server.start());
  const auto serverBack = Clock::now();
  ASSERT_TRUE(waitFor([&] { return !state.reconnecting(); }, 20s)) << session.report();
  EXPECT_EQ(state.status(), "Listening. Tavro and Me are both captioning.");
  EXPECT_FALSE(state.needsRetry());
  // The microphone came back with the capture.
  EXPECT_GT(session.loggedCount(tapRestarted), tapRestartsBefore) << session.report();

  auto transcript = session.transcript();
  const auto restarts = restartLines(transcript);
  ASSERT_EQ(restarts.size(), 1u);
  EXPECT_NE(restarts[0].find("--- Capture restarted: Capture stopped (PulseAudio "),
            std::string::npos)
      << restarts[0];
  // The line before the loss is still in the file, before the restart.
  const auto firstAt = std::find_if(transcript.begin(), transcript.end(),
                                    [&](const auto& line) { return line.ends_with(firstLine); });
  const auto restartAt = std::find(transcript.begin(), transcript.end(), restarts[0]);
  EXPECT_LT(firstAt, restartAt);

  cue(*tavroApp);
  ASSERT_TRUE(waitFor([&] { return tavroLineAfterRestartHolds(session.transcript(), later); }, 30s))
      << session.report();
  EXPECT_TRUE(session.transcriptHasLineEndingWith(firstLine));

  // Said again every few seconds until it is written, to measure how long the user's side
  // takes to come back.
  const std::string spokenLine = "Me: " + spoken;
  const auto firstSaid = Clock::now();
  int said = 0;
  bool heard = false;
  while (!heard && Clock::now() < firstSaid + 60s) {
    ChildProcess speaker({"paplay", "--latency-msec=30", "-d", "own_mic", clip("spoken")});
    ++said;
    heard = waitFor([&] { return session.transcriptHasLineEndingWith(spokenLine); }, 9s);
  }
  const auto seconds = std::chrono::duration<double>(Clock::now() - firstSaid).count();
  ASSERT_TRUE(heard) << session.report();
  RecordProperty("microphoneSentenceSeconds", std::to_string(seconds));
  std::cout << "the microphone sentence was written " << seconds << " s after it was first said ("
            << said << " times said, the sound server back "
            << std::chrono::duration<double>(firstSaid - serverBack).count() << " s before)\n";
  ASSERT_TRUE(session.stop());
}

TEST_F(SessionRestarts, TheSessionWaitsForAQuitAppAndResumesWhenItReopens) {
  OwnServer server(dir / "server");
  ASSERT_NO_FATAL_FAILURE(server.start());
  ScopedEnvironment own("PULSE_SERVER", server.address());
  RealSession session(dir.path(), model);
  SessionState& state = session.state();

  std::unique_ptr<ChildProcess> tavroApp;
  ASSERT_NO_FATAL_FAILURE(startOnFirstLine(session, {"first"}, tavroApp));

  const std::string name = session.model().chosenAppDisplayName();
  tavroApp->terminate();
  ASSERT_TRUE(waitFor([&] { return state.waitingForApp(); }, 10s)) << state.status();
  EXPECT_EQ(state.status(), name + " quit. Waiting for it to reopen…");
  EXPECT_FALSE(state.reconnecting());
  // Nothing is restarted while the app is away.
  waitFor([] { return false; }, 4s);
  EXPECT_TRUE(state.waitingForApp());
  EXPECT_TRUE(restartLines(session.transcript()).empty());

  tavroApp = launchApp({"later"});
  const auto reopened = Clock::now();
  ASSERT_TRUE(waitFor([&] { return !state.waitingForApp(); }, 10s)) << state.status();
  // The watch looks every 2 s.
  EXPECT_LT(Clock::now() - reopened, 3s);
  const auto restarts = restartLines(session.transcript());
  ASSERT_EQ(restarts.size(), 1u);
  EXPECT_TRUE(restarts[0].ends_with("--- Capture restarted: " + name + " reopened ---"))
      << restarts[0];
  ASSERT_TRUE(waitFor([&] { return isListening(state.status()); }, 15s)) << state.status();

  cue(*tavroApp);
  ASSERT_TRUE(waitFor([&] { return tavroLineAfterRestartHolds(session.transcript(), later); }, 30s))
      << session.report();
  ASSERT_TRUE(session.stop());
  EXPECT_TRUE(session.transcriptHasLineEndingWith(firstLine));
}

}  // namespace
}  // namespace quillory
