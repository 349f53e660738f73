#pragma once

#include <QObject>
#include <optional>
#include <string>
#include <vector>

#include "capture/audio/bitmap_image.h"
#include "core/appearance/caption_color.h"
#include "core/appearance/tavro_profile.h"
#include "core/apps/running_app.h"
#include "core/caption/display_line.h"
#include "core/control/push_to_talk_key.h"
#include "core/support/uuid.h"
#include "identification/snapshot_suggestion_banner.h"

// One published field: a property with a getter, a setter that notifies only on a change, and
// its change signal `<name>Changed`.
#define QUILLORY_SESSION_FIELD(Type, name, setter, ...)                 \
  Q_PROPERTY(Type name READ name WRITE setter NOTIFY name##Changed)     \
                                                                        \
 public:                                                                \
  const Type& name() const { return name##_; }                          \
  void setter(const Type& value) {                                      \
    if (name##_ == value) return;                                       \
    name##_ = value;                                                    \
    emit name##Changed();                                               \
  }                                                                     \
  Q_SIGNAL void name##Changed();                                        \
                                                                        \
 private:                                                               \
  Type name##_ __VA_OPT__(= __VA_ARGS__);

namespace quillory {

// Everything about the caption session that the windows show, on the main thread. The session
// model owns one and keeps it current; windows read it, observe its signals and write the
// fields that they bind (names, colours, the note, the sheet flags). What follows a written
// field (storing it, relabelling lines) is the session model's, through the change signals.
class SessionState : public QObject {
  Q_OBJECT

  // Running apps and the chosen one.
  QUILLORY_SESSION_FIELD(std::vector<RunningApp>, apps, setApps)
  QUILLORY_SESSION_FIELD(std::optional<std::string>, selectedBundleID, setSelectedBundleID)

  // The shown transcript and the note being typed.
  QUILLORY_SESSION_FIELD(std::vector<DisplayLine>, lines, setLines)
  QUILLORY_SESSION_FIELD(std::string, note, setNote)

  // The session and its status line.
  QUILLORY_SESSION_FIELD(std::string, status, setStatus, "Choose the tavro app, then start.")
  QUILLORY_SESSION_FIELD(bool, isCapturing, setIsCapturing, false)
  QUILLORY_SESSION_FIELD(bool, isBusy, setIsBusy, false)
  // A capture restart is under way; automatic restarts are used up (Retry is offered); the
  // tavro app quit and the session waits for it.
  QUILLORY_SESSION_FIELD(bool, reconnecting, setReconnecting, false)
  QUILLORY_SESSION_FIELD(bool, needsRetry, setNeedsRetry, false)
  QUILLORY_SESSION_FIELD(bool, waitingForApp, setWaitingForApp, false)

  // Levels (RMS) of the two streams.
  QUILLORY_SESSION_FIELD(float, tavroLevel, setTavroLevel, 0.0f)
  QUILLORY_SESSION_FIELD(float, micLevel, setMicLevel, 0.0f)

  // Recognition: the user's captions are off for this session; both recognizers are live.
  QUILLORY_SESSION_FIELD(bool, micCaptioningOff, setMicCaptioningOff, false)
  QUILLORY_SESSION_FIELD(bool, bothRecognizers, setBothRecognizers, false)

  // Permissions, raised tick by tick at every refresh. screenProven: a capture started in this
  // run, so Screen Recording works whatever the probe says.
  QUILLORY_SESSION_FIELD(bool, screenGranted, setScreenGranted, false)
  QUILLORY_SESSION_FIELD(bool, micGranted, setMicGranted, false)
  QUILLORY_SESSION_FIELD(bool, speechGranted, setSpeechGranted, false)
  QUILLORY_SESSION_FIELD(bool, inputMonitorGranted, setInputMonitorGranted, false)
  QUILLORY_SESSION_FIELD(int, permissionTick, setPermissionTick, 0)
  QUILLORY_SESSION_FIELD(bool, screenProven, setScreenProven, false)

  // Push-to-talk.
  QUILLORY_SESSION_FIELD(bool, pushToTalkEnabled, setPushToTalkEnabled, true)
  QUILLORY_SESSION_FIELD(PushToTalkKey, pushToTalkKey, setPushToTalkKey, PushToTalkKey::defaultKey())
  QUILLORY_SESSION_FIELD(bool, isRecordingPushToTalkKey, setIsRecordingPushToTalkKey, false)

  // Appearance.
  QUILLORY_SESSION_FIELD(CaptionColor, tavroColor, setTavroColor, CaptionColor::defaultTavro())
  QUILLORY_SESSION_FIELD(CaptionColor, userColor, setUserColor, CaptionColor::defaultUser())
  QUILLORY_SESSION_FIELD(CaptionColor, captionBackground, setCaptionBackground,
                         CaptionColor::defaultBackground())
  QUILLORY_SESSION_FIELD(double, transcriptFontSize, setTranscriptFontSize, 13.0)
  QUILLORY_SESSION_FIELD(bool, autoScrollTranscript, setAutoScrollTranscript, true)
  QUILLORY_SESSION_FIELD(bool, miniWindow, setMiniWindow, false)
  QUILLORY_SESSION_FIELD(bool, keepMiniOnTop, setKeepMiniOnTop, false)

  // Names (empty means "Tavro" and "Me") and the vocabulary.
  QUILLORY_SESSION_FIELD(std::string, tavroName, setTavroName)
  QUILLORY_SESSION_FIELD(std::string, userName, setUserName)
  QUILLORY_SESSION_FIELD(std::vector<std::string>, customWords, setCustomWords)
  QUILLORY_SESSION_FIELD(std::string, customWordDraft, setCustomWordDraft)
  QUILLORY_SESSION_FIELD(bool, betaAutoPunctuation, setBetaAutoPunctuation, false)

  // Sheets and windows. setupClosedThisLaunch: the setup guide was closed unfinished in this
  // run. bugReportGeneration: raised before each opening of the bug-report window.
  QUILLORY_SESSION_FIELD(bool, customWordsPresented, setCustomWordsPresented, false)
  QUILLORY_SESSION_FIELD(bool, setupGuidePresented, setSetupGuidePresented, false)
  QUILLORY_SESSION_FIELD(bool, setupClosedThisLaunch, setSetupClosedThisLaunch, false)
  QUILLORY_SESSION_FIELD(bool, aboutPresented, setAboutPresented, false)
  QUILLORY_SESSION_FIELD(int, bugReportGeneration, setBugReportGeneration, 0)
  QUILLORY_SESSION_FIELD(bool, tavrosPresented, setTavrosPresented, false)
  QUILLORY_SESSION_FIELD(bool, presentAddTavro, setPresentAddTavro, false)

  // Tavro identification: saved profiles (sorted by name), the choice ("auto" or a profile's
  // id text), what detection sees and the profile it shows.
  QUILLORY_SESSION_FIELD(std::vector<TavroProfile>, profiles, setProfiles)
  QUILLORY_SESSION_FIELD(std::string, tavroChoice, setTavroChoice, "auto")
  QUILLORY_SESSION_FIELD(bool, tavroUnknown, setTavroUnknown, false)
  QUILLORY_SESSION_FIELD(std::string, tavroNotice, setTavroNotice)
  QUILLORY_SESSION_FIELD(std::optional<SnapshotSuggestionBanner>, snapshotSuggestion,
                         setSnapshotSuggestion)
  QUILLORY_SESSION_FIELD(std::optional<Uuid>, activeProfileID, setActiveProfileID)
  QUILLORY_SESSION_FIELD(std::optional<std::string>, activeProfileName, setActiveProfileName)
  QUILLORY_SESSION_FIELD(std::optional<CaptionColor>, activeProfileColor, setActiveProfileColor)
  QUILLORY_SESSION_FIELD(std::optional<TavroPronoun>, activePronoun, setActivePronoun)
  // The picture the add-tavro form starts with; the tavros sheet takes it and sets it back.
  QUILLORY_SESSION_FIELD(std::optional<BitmapImage>, pendingSnapshot, setPendingSnapshot)

  // This run's diagnostic log file (its folder when the file could not be opened).
  QUILLORY_SESSION_FIELD(std::string, diagnosticLogPath, setDiagnosticLogPath)

 public:
  explicit SessionState(QObject* parent = nullptr);
  ~SessionState() override;
};

}  // namespace quillory
