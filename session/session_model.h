#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/audio/platform_error.h"
#include "capture/push_to_talk/push_to_talk_monitor.h"
#include "core/caption/caption_session.h"
#include "core/caption/display_line.h"
#include "core/caption/log_event.h"
#include "core/diagnostics/diagnostics.h"
#include "core/transcript/transcript_log_writer.h"
#include "identification/tavro_identification.h"
#include "identification/tavro_identification_host.h"
#include "session/bug_report_closer.h"
#include "session/capture_restart_state.h"
#include "session/recognition_arrangement_state.h"
#include "session/services/local_key_monitor.h"
#include "session/services/permissions.h"
#include "session/session_operations.h"
#include "session/session_services.h"
#include "session/session_state.h"
#include "session/tavro_detection_fields.h"

namespace quillory {

class MainHop;

// The one object that owns the components of a running captioning system and keeps all the
// state the windows show (in `state()`). It lives on the main thread: every field is read and
// written there, and component callbacks reach it through the relay (MainHop), audio buffers
// excepted, which go straight from a capture to its transcriber.
//
// Its code is split by concern:
//   session_model.cpp               construction, restored settings, start-up lines, logging
//   session_model_settings.cpp      the setters and their storage, key recording
//   session_model_apps.cpp          running apps and permissions
//   session_model_lifecycle.cpp     Start, Stop and termination
//   session_model_lines.cpp         caption events to transcript writes and shown lines
//   session_model_routing.cpp       the component callbacks and what the routing itself does
//   session_model_arrangements.cpp  how the recognizers are arranged once a session runs
//   session_model_push_to_talk.cpp  the push-to-talk key's press, release tail and resumption
//   session_model_me_recovery.cpp   the user recognizer's reopenings, retries and give-up
//   session_model_restarts.cpp      unexpected capture stops, restarts and the app watch
//   session_model_identification.cpp  tavro profiles and detection: the identification
//                                     component's operations and its host
//   session_model_bug_report.cpp    the bug-report window's close and the windows' log lines
class SessionModel final : public SessionOperations, private TavroIdentificationHost {
 public:
  // Builds the model: restores every setting, connects every component callback and logs its
  // start-up lines. Cannot fail.
  explicit SessionModel(SessionServices services);
  ~SessionModel() override;
  SessionModel(const SessionModel&) = delete;
  SessionModel& operator=(const SessionModel&) = delete;

  SessionState& state() { return state_; }
  const SessionState& state() const { return state_; }

  // What the rest of the session's machinery reads.
  const std::vector<DisplayLine>& committed() const { return committed_; }
  const CaptionSession& captions() const { return captions_; }
  const TranscriptLogWriter& writer() const { return writer_; }
  const Diagnostics& diagnostics() const { return diagnostics_; }
  const RecognitionArrangementState& arrangement() const { return arrangement_; }
  bool isStopping() const override { return stopping_; }
  // Tavro profiles, detection and suggestions; its shown fields are published in state().
  const TavroIdentification& identification() const { return identification_; }
  // Raised at every session start and after every session end.
  uint64_t sessionGeneration() const;
  // "sandbox container=... appstoreFlag=no bundle=...".
  std::string environmentSummary() const;

  // SessionOperations.
  void start(Done done = {}) override;
  void stop(Done done = {}) override;
  void retry(Done done = {}) override;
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
  void requestMicrophone(Done done = {}) override;
  void requestSpeech(Done done = {}) override;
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

  // The name of the chosen app for status texts.
  std::string chosenAppDisplayName() const;
  // Sets tavroName without the side effects of a typed name when `detected` is set.
  void adoptTavroName(const std::string& name, bool detected) override;
  // Applies the caption session's events: segments are written to the transcript and, once
  // written, become committed lines; a retraction takes the speaker's last line back from the
  // file and then from the display; the other events are written only.
  // True when every event was written.
  bool applyLogEvents(const std::vector<LogEvent>& events, std::optional<Date> tavroSegmentStart);
  // lines = the committed lines, then the tavro's and the user's live partial line.
  void refreshLines() override;

 private:
  friend class MainHop;

  // Construction (session_model.cpp).
  void restoreSettings();
  void logStartupLines();
  void connectStateSignals();
  void log(const std::string& line) override;
  Date now() const;
  // A continuation for later on the main thread that does nothing once the model is gone.
  std::function<void(std::function<void(SessionModel&)>)> later();

  // Running apps and permissions (session_model_apps.cpp).
  void requestPermission(Permissions::Status status,
                         const std::function<void(std::function<void()>)>& ask, Done done);

  // Settings (session_model_settings.cpp).
  void beginKeyRecording();
  bool handleRecordedKey(const PushToTalkEvent& event);
  void storePersistedFlag(std::string_view key, bool value);

  // Start and Stop (session_model_lifecycle.cpp).
  bool beginSession();
  void startMicrophone();
  void finishStart(const std::string& bundleID, Done done);
  void failStart(const std::string& bundleID, const std::string& description, Done done);
  void endSessionGeneration();

  // Caption events to lines (session_model_lines.cpp).
  void handlePartial(Speaker speaker, const std::string& text, int64_t task);
  void handleFinal(Speaker speaker, const std::string& text);
  void handleUtteranceEnded(Speaker speaker, double partialAge, bool force);
  void handlePoll(Date date);
  void logCaptionNote();
  std::string speakerLabel(Speaker speaker) const;
  LineColorStamp lineColorStamp(Speaker speaker) const;
  std::string displayTime(Date date) const override;
  void tavroNameDidChange();
  void userNameDidChange();
  void updateVocabulary();
  std::vector<std::string> vocabulary() const;
  // Takes the speaker's last committed line back from the transcript, then from the display;
  // the line that was taken back when it was the tavro's.
  std::optional<DisplayLine> retractLast(Speaker speaker);

  // Callback routing (session_model_routing.cpp).
  void wireCallbacks();
  void handleRestart(Speaker speaker);
  void handleGaveUp(Speaker speaker, const std::string& reason);
  void handleTavroLevel(float level);
  void handleMicLevel(float level);

  // Recognition arrangements (session_model_arrangements.cpp).
  void arrangeRecognition();
  void enterSharedArrangement(const std::string& reason);
  void enterDualArrangement();
  void updateLiveFlags(Speaker speaker, bool live);
  void sharedRecognizerTick();
  void handleClash();
  // Start's part, before the tavro recognizer starts: what an earlier session's arrangement
  // left set on the transcribers goes back to a fresh run's settings.
  void prepareRecognizersForSession();
  // Runs work on the main thread after `seconds`, unless cancelled or the model is gone.
  CancelHandle afterSeconds(double seconds, std::function<void(SessionModel&)> work);
  // The push-to-talk flow (session_model_push_to_talk.cpp).
  void handleTalkDown();
  void handleTalkUp();
  void endMeAudioAfterTail();
  void resumeAfterMeCloseTimeout();
  void resumeTavroRecognition();
  // Stop's part: the push-to-talk tasks, the event tap and the key state.
  void endPushToTalkForStop();
  // The user recognizer's recovery (session_model_me_recovery.cpp).
  void reopenMe(double delay);
  void handleMeIdle(const std::string& reason);
  void handleMeFailure(const std::string& reason);
  void handleTavroStalled(const std::string& reason);

  // Capture restarts (session_model_restarts.cpp).
  void handleAudioCaptureStopped(const PlatformError& error);
  void handleOutputDeviceChanged();
  void startAppWatch();
  void cancelAppWatch();
  void restartMicInputTap(const std::string& reason);
  void restartCapture();
  void attemptCaptureRestart();
  void replaceCaptureStream(const std::string& bundleID);
  void endCaptureRestart();
  // Stop's part: the restart under way, if any, makes no further attempt.
  void cancelCaptureRestart();
  // Writes one capture-restarted line into the transcript.
  void recordCaptureRestart(const std::string& reason);
  void scheduleAppWatchStep();
  void checkChosenAppReopened();

  // Tavro identification (session_model_identification.cpp).
  void loadProfiles();
  void prepareDetection();
  void startDetectWatch();
  // Stop's part: the detection loop and frame store, then the suggestion banner.
  void stopDetection();
  void clearSnapshotSuggestion();
  void renameTranscriptForTavro(const std::string& label) override;
  // TavroIdentificationHost: what the identification component reads and does of the session.
  bool isCapturing() const override;
  std::optional<std::string> selectedBundleID() const override;
  std::string tavroName() const override;
  CaptionColor tavroColor() const override;
  std::string manualTavroName() const override;
  void forgetManualTavroName() override;
  std::vector<DisplayLine>& committedLines() override;
  void sealTavroLine() override;
  void commitTavroHypothesis() override;
  TranscriptLogWriter& transcript() override;
  std::optional<StreamFrame> latestStreamFrame(double maxAge) const override;
  void presentAddTavroForm(std::optional<BitmapImage> picture) override;
  void openFolder(const std::filesystem::path& folder) override;
  void revealFile(const std::filesystem::path& item) override;
  void published(TavroPublished field) override;

  SessionServices services_;
  SessionState state_;
  // The components and the run's files.
  CaptionSession captions_;
  std::shared_ptr<MainHop> hop_;
  PushToTalkMonitor pushToTalk_;
  TranscriptLogWriter writer_;
  Diagnostics diagnostics_;

  // The session's final lines, in order; `lines` is rebuilt from them.
  std::vector<DisplayLine> committed_;
  bool stopping_ = false;
  // Start left the tavro recognizer idle for the shared arrangement to decide.
  bool tavroHeldBack_ = false;
  RecognitionArrangementState arrangement_;
  CaptureRestartState restarts_;
  TavroDetectionFields detection_;
  TavroIdentification identification_;

  std::unique_ptr<LocalKeyMonitor::Installation> keyMonitor_;
  BugReportCloser bugReportCloser_{services_.main, [this] { return state_.bugReportGeneration(); }};
  // Checked by posted work, so nothing runs once the model is gone.
  std::shared_ptr<SessionModel*> alive_;
};

}  // namespace quillory
