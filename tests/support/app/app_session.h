#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/speech/sphinx_model.h"
#include "tests/platform/audio_test_support.h"
#include "tests/support/temp_dir.h"

namespace quillory::testing {

// What every end-to-end test of the app stands on: a home folder of its own with nothing in
// it (HOME and the XDG folders point there while the test runs), the test sentences spoken by
// flite and a JSGF grammar of them (so PocketSphinx gives their words exactly), and the tests'
// tavro app under a name of this run's own, speaking one sentence per cue.
class AppSession : public ::testing::Test {
 protected:
  // What the tavro app says, in order, one sentence per cue().
  static const std::vector<std::string>& tavroSentences();
  // What the user says into the test microphone.
  static const std::string& userSentence();

  void SetUp() override;
  void TearDown() override;

  SphinxModel speechModel() const;
  std::filesystem::path home() const { return dir_ / "home"; }
  std::filesystem::path documents() const { return home() / "Documents"; }
  std::filesystem::path settingsFile() const;
  const std::string& appID() const { return appID_; }

  // Settings as a later launch finds them: the setup guide finished and the tavro app chosen.
  void storeAReturningUsersSettings();

  // Starts the tavro app; it says nothing until cued.
  void startTavroApp();
  // The tavro app says its next sentence.
  void cue();
  // Plays the user's sentence into the test microphone, running the event loop until it has
  // been played.
  void speakIntoTheMicrophone();

  // The newest transcript's lines (empty when there is none).
  std::vector<std::string> transcript() const;

  TempDir dir_;

 private:
  std::string appID_;
  std::unique_ptr<ChildProcess> tavroApp_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment_;
};

bool anyLineEndsWith(const std::vector<std::string>& lines, const std::string& end);

}  // namespace quillory::testing
