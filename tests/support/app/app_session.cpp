/*
 * Sets up a run of the whole app with real sound: a private home folder, spoken clips, a grammar
 * limited to their sentences, and a separate program that plays them. SetUp() saves the
 * environment before redirecting it, and TearDown() puts it back. A test then starts the tavro
 * app, cues it or speaks into the microphone, and reads the newest transcript. Clips, grammar and
 * expected text come from the same sentence functions, so they can't drift apart.
 */
#include "tests/support/app/app_session.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/qt/qsettings_store.h"
#include "session/session_settings.h"
#include "tests/support/app/app_driving.h"
#include "tests/support/qt/qt_test_loop.h"

namespace quillory::testing {

namespace {

// Saved and redirected together: a variable that SetUp() sets must be listed here, or TearDown()
// won't restore it.
const char* const homeVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                     "XDG_CACHE_HOME"};

// Used both for writing the clips and for the player's arguments, so an index means the same
// sentence in both.
std::filesystem::path clip(const std::filesystem::path& dir, size_t index) {
  return dir / ("tavro-" + std::to_string(index) + ".wav");
}

}  // namespace

const std::vector<std::string>& AppSession::tavroSentences() {
  static const std::vector<std::string> sentences = {
      "the children played in the garden until dinner",
      "we walked along the river before the storm",
      "she painted the little boat a bright yellow",
  };
  return sentences;
}

const std::string& AppSession::userSentence() {
  static const std::string sentence = "tell me more about the old lighthouse";
  return sentence;
}

void AppSession::SetUp() {
  // Skips before anything is saved or changed, so TearDown() then has no variables to restore.
  if (!std::getenv("PULSE_SERVER") || !std::getenv("DISPLAY")) {
    GTEST_SKIP() << "needs the sound server and display of scripts/test";
  }
  for (const char* name : homeVariables) {
    const char* value = std::getenv(name);
    // Keeps an unset variable apart from an empty one, as TearDown() must unset the first and set
    // the second.
    savedEnvironment_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  std::filesystem::create_directories(home());
  setenv("HOME", home().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home() / ".config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home() / ".local/share").c_str(), 1);
  setenv("XDG_STATE_HOME", (home() / ".local/state").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home() / ".cache").c_str(), 1);

  std::string grammar = "#JSGF V1.0;\ngrammar sentences;\npublic <sentence> = ";
  const auto& sentences = tavroSentences();
  for (size_t i = 0; i < sentences.size(); ++i) {
    // Leaves a trailing " | " after the last of these, which the user's sentence then completes as
    // the final alternative.
    grammar += sentences[i] + " | ";
    // The app's stream ends with its clip, and with it the audio the recognizer hears: each
    // sentence brings the pause after it, which ends the recognizer's utterance.
    makeSpeech(dir_ / "spoken.wav", sentences[i]);
    // Adds no silence before the speech and 1.5 seconds after it.
    ASSERT_TRUE(run("sox '" + (dir_ / "spoken.wav").string() + "' '" +
                    clip(dir_.path(), i).string() + "' pad 0 1.5"));
  }
  grammar += userSentence() + ";\n";
  writeFile(dir_ / "sentences.gram", grammar);
  makeSpeech(dir_ / "user.wav", userSentence());
  // /proc shows the processes of every test run on the machine: a name of this run's own.
  appID_ = "tavro_app_" + std::to_string(getpid());
  std::filesystem::copy_file(QUILLORY_TAVRO_APP, dir_ / appID_);
}

void AppSession::TearDown() {
  tavroApp_.reset();
  for (const auto& [name, value] : savedEnvironment_) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

SphinxModel AppSession::speechModel() const {
  SphinxModel model = SphinxModel::standard();
  // Replaces the standard model's grammar, so recognition chooses among the test's own sentences.
  model.grammar = (dir_ / "sentences.gram").string();
  return model;
}

// Lies under the XDG_CONFIG_HOME that SetUp() sets. The two paths have to agree for stored
// settings to be found.
std::filesystem::path AppSession::settingsFile() const {
  return home() / ".config" / "Quillory" / "Quillory.conf";
}

void AppSession::storeAReturningUsersSettings() {
  QSettingsStore settings(settingsFile().string());
  settings.setValue(SettingsKeys::tavroBundleID, appID_);
  settings.setValue(SettingsKeys::didFinishSetupGuide, true);
}

void AppSession::startTavroApp() {
  std::vector<std::string> arguments = {(dir_ / appID_).string(), "--on-cue"};
  // Passes the clips in sentence order, so the first clip belongs to the first entry of
  // tavroSentences().
  for (size_t i = 0; i < tavroSentences().size(); ++i) arguments.push_back(clip(dir_.path(), i));
  tavroApp_ = std::make_unique<ChildProcess>(arguments);
}

void AppSession::cue() {
  // startTavroApp() must have run before this, since the signal needs a process to go to.
  ASSERT_TRUE(tavroApp_);
  ::kill(tavroApp_->pid(), SIGUSR1);
}

void AppSession::speakIntoTheMicrophone() {
  const char* sink = std::getenv("QUILLORY_TEST_MIC_SINK");
  ASSERT_NE(sink, nullptr) << "needs the test microphone of scripts/test";
  ChildProcess player({"paplay", "--latency-msec=30", "-d", sink, (dir_ / "user.wav").string()});
  bool played = false;
  // `played` remembers the exit, so the player isn't asked again once it has ended. A poll waits
  // at most 10 ms.
  ASSERT_TRUE(runUntil([&] { return played = played || player.waitExit(std::chrono::milliseconds(10)); },
                       20000));
  EXPECT_EQ(player.waitStatus(), 0) << "paplay failed";
}

std::vector<std::string> AppSession::transcript() const {
  const auto files = transcriptFiles(documents());
  // The last file is the most recently written one. Before any transcript exists the result is
  // empty, which lets a test poll this.
  return files.empty() ? std::vector<std::string>{} : fileLines(files.back());
}

// Matching the end lets a test look for spoken words without knowing the time and speaker before
// them. An empty list gives false.
bool anyLineEndsWith(const std::vector<std::string>& lines, const std::string& end) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.ends_with(end); });
}

}  // namespace quillory::testing
