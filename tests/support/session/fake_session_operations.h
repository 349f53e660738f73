#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "session/session_operations.h"

namespace quillory::testing {

// The session model's operations for window tests: each call is recorded as a short string
// ("start", "chooseTavro auto", "setTranscriptFontSize 15"), the results are whatever the test
// configured, and nothing else happens unless the test sets a hook. Pair it with a real
// SessionState, which the test (or a hook) changes as the real model would.
class FakeSessionOperations : public SessionOperations {
 public:
  // Every call in order.
  std::vector<std::string> calls;

  // Results.
  std::optional<std::string> addTavroResult;
  std::optional<std::string> addSnapshotResult;
  std::optional<BitmapImage> windowImage;
  bool setupGuideFinished = false;
  std::filesystem::path tavrosFolder = "/tmp/quillory-fake-tavros";

  // Completions: by default `done` runs at once; with holdCompletions they wait here until
  // the test runs them (to look at a window while a start is still under way).
  bool holdCompletions = false;
  std::vector<Done> heldCompletions;
  void completeHeld();

  // Runs after each call is recorded, with its record, so a test can change the state the
  // way the real model would.
  std::function<void(const std::string& call)> onCall;

  // The close function of the last scheduleBugReportClose, to run as the timer would.
  std::function<void()> bugReportCloser;

  // How many recorded calls begin with `prefix` (the whole name, or name and arguments).
  int count(const std::string& prefix) const;
  std::optional<std::string> last() const;

  void start(Done done) override;
  void stop(Done done) override;
  void retry(Done done) override;
  void finishOpenTranscript() override;
  void addNote() override;
  void openTranscripts() override;
  void showDiagnosticLog() override;
  void setPushToTalkEnabled(bool on) override;
  void setPushToTalkKey(const PushToTalkKey& key) override;
  void startKeyRecording() override;
  void stopKeyRecording() override;
  void setAutoPunctuation(bool requested) override;
  void setTranscriptFontSize(double size) override;
  void saveCaptionColors() override;
  void resetCaptionColors() override;
  void addCustomWord() override;
  void removeCustomWord(const std::string& word) override;
  void saveCustomWords() override;
  void saveAppSelection() override;
  void setMiniWindowStored(bool on) override;
  void setKeepMiniOnTopStored(bool on) override;
  void setAutoScrollTranscriptStored(bool on) override;
  bool didFinishSetupGuide() const override;
  void markSetupGuideFinished() override;
  void refreshApps() override;
  void refreshPermissions() override;
  void requestScreenRecording() override;
  void requestMicrophone(Done done) override;
  void requestSpeech(Done done) override;
  void requestInputMonitoringOnFirstLaunch() override;
  void openInputMonitoringSettings() override;
  void openPrivacySettings(PrivacyPane pane) override;
  std::optional<std::string> addTavro(const std::string& name, TavroPronoun pronoun,
                                      const BitmapImage& picture,
                                      const CaptionColor& color) override;
  std::optional<std::string> addSnapshot(const BitmapImage& picture,
                                         const Uuid& profileID) override;
  void renameProfile(const Uuid& profileID, const std::string& name) override;
  void setProfilePronoun(const Uuid& profileID, TavroPronoun pronoun) override;
  void setProfileColor(const Uuid& profileID, const std::string& colorHex) override;
  void removeSnapshot(const Uuid& profileID, const std::string& fileName) override;
  void deleteProfile(const Uuid& profileID) override;
  std::filesystem::path profileFolder(const Uuid& profileID) const override;
  void revealTavrosFolder() override;
  void revealProfileFolder(const Uuid& profileID) override;
  void chosenAppWindowImage(std::function<void(std::optional<BitmapImage>)> done) override;
  void logTavroFormShown() override;
  void showAddTavroForm() override;
  void chooseTavro(const std::string& choice) override;
  void acceptSnapshotSuggestion() override;
  void dismissSnapshotSuggestion() override;
  void cancelBugReportClose() override;
  void scheduleBugReportClose(std::function<void()> closeBugReportWindows) override;
  void logDiagnostic(const std::string& line) override;
  void logDiagnosticUnthrottled(const std::string& line) override;

 private:
  void record(std::string call);
  void finish(Done done);
};

// The text the fake records for a pane: "screenRecording", "microphone", ...
std::string paneName(PrivacyPane pane);

}  // namespace quillory::testing
