#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "capture/audio/bitmap_image.h"
#include "core/appearance/caption_color.h"
#include "core/appearance/tavro_profile.h"
#include "core/control/push_to_talk_key.h"
#include "core/support/uuid.h"
#include "session/privacy_pane.h"

namespace quillory {

// Everything the windows ask of the session model. All of it is called on the main thread;
// what an operation changes shows in SessionState. Operations that take `done` may finish
// later (after a wait on a component or a permission prompt); `done` then runs on the main
// thread once they have, and may be empty.
class SessionOperations {
 public:
  using Done = std::function<void()>;

  virtual ~SessionOperations() = default;

  // A caption session. start returns at once while one runs or starts; stop only while one
  // runs and is not already stopping (the quit handler waits for `done` before it quits).
  virtual void start(Done done = {}) = 0;
  virtual void stop(Done done = {}) = 0;
  // A fresh allowance of capture restarts after they were used up or refused.
  virtual void retry(Done done = {}) = 0;
  // At termination: an open transcript gets its stop time when a session runs.
  virtual void finishOpenTranscript() = 0;

  // The note field: writes `note` as the user's typed line; the field is cleared once written.
  virtual void addNote() = 0;
  // The transcripts folder (the open transcript selected while a session runs) and the
  // diagnostic log, in the file manager.
  virtual void openTranscripts() = 0;
  virtual void showDiagnosticLog() = 0;

  // Settings; each is stored at once.
  virtual void setPushToTalkEnabled(bool on) = 0;
  virtual void setPushToTalkKey(const PushToTalkKey& key) = 0;
  // Recording a push-to-talk key from the next key press (the key control, the setup guide).
  virtual void startKeyRecording() = 0;
  virtual void stopKeyRecording() = 0;
  virtual void setAutoPunctuation(bool requested) = 0;
  // Clamped to 11...28.
  virtual void setTranscriptFontSize(double size) = 0;
  // Stores tavroColor, userColor and captionBackground as they are now.
  virtual void saveCaptionColors() = 0;
  virtual void resetCaptionColors() = 0;
  // Adds customWordDraft (cleaned) unless present in any letter case; empties the draft.
  virtual void addCustomWord() = 0;
  virtual void removeCustomWord(const std::string& word) = 0;
  // Stores customWords as they are now and hands the vocabulary to both recognizers.
  virtual void saveCustomWords() = 0;
  // Stores selectedBundleID (and the chosen app's name); the main window calls it on every
  // change of the selection.
  virtual void saveAppSelection() = 0;
  // The windows' bindings of these flags: assign and store.
  virtual void setMiniWindowStored(bool on) = 0;
  virtual void setKeepMiniOnTopStored(bool on) = 0;
  virtual void setAutoScrollTranscriptStored(bool on) = 0;
  // The setup guide's "finished" flag, kept across runs.
  virtual bool didFinishSetupGuide() const = 0;
  virtual void markSetupGuideFinished() = 0;

  // Running apps and permissions.
  virtual void refreshApps() = 0;
  virtual void refreshPermissions() = 0;
  virtual void requestScreenRecording() = 0;
  virtual void requestMicrophone(Done done = {}) = 0;
  virtual void requestSpeech(Done done = {}) = 0;
  // Asks for Input Monitoring once per account, when push-to-talk needs it (main window shown).
  virtual void requestInputMonitoringOnFirstLaunch() = 0;
  virtual void openInputMonitoringSettings() = 0;
  virtual void openPrivacySettings(PrivacyPane pane) = 0;

  // Tavro profiles. addTavro and addSnapshot return none on success, else the text to show.
  virtual std::optional<std::string> addTavro(const std::string& name, TavroPronoun pronoun,
                                              const BitmapImage& picture,
                                              const CaptionColor& color) = 0;
  virtual std::optional<std::string> addSnapshot(const BitmapImage& picture,
                                                 const Uuid& profileID) = 0;
  virtual void renameProfile(const Uuid& profileID, const std::string& name) = 0;
  virtual void setProfilePronoun(const Uuid& profileID, TavroPronoun pronoun) = 0;
  virtual void setProfileColor(const Uuid& profileID, const std::string& colorHex) = 0;
  virtual void removeSnapshot(const Uuid& profileID, const std::string& fileName) = 0;
  virtual void deleteProfile(const Uuid& profileID) = 0;
  // The folder that holds a profile's profile.json and snapshot files.
  virtual std::filesystem::path profileFolder(const Uuid& profileID) const = 0;
  virtual void revealTavrosFolder() = 0;
  virtual void revealProfileFolder(const Uuid& profileID) = 0;
  // A picture of the chosen app's main window, or none; `done` runs on the main thread.
  virtual void chosenAppWindowImage(std::function<void(std::optional<BitmapImage>)> done) = 0;
  virtual void logTavroFormShown() = 0;
  // Takes a picture of the chosen app's window into pendingSnapshot, then opens the tavros
  // sheet with its add form.
  virtual void showAddTavroForm() = 0;
  // "auto" or a profile's id text.
  virtual void chooseTavro(const std::string& choice) = 0;
  virtual void acceptSnapshotSuggestion() = 0;
  virtual void dismissSnapshotSuggestion() = 0;

  // Bug reports: the openers cancel a pending close before they raise bugReportGeneration; a
  // sent report closes the bug-report windows 10 s later unless the window was opened again.
  virtual void cancelBugReportClose() = 0;
  virtual void scheduleBugReportClose(std::function<void()> closeBugReportWindows) = 0;

  // The diagnostic log: through the rate limiter, or (the window-frame lines) every line.
  virtual void logDiagnostic(const std::string& line) = 0;
  virtual void logDiagnosticUnthrottled(const std::string& line) = 0;
};

}  // namespace quillory
