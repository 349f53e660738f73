#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/audio/app_audio_capture.h"
#include "capture/audio/mic_capture.h"
#include "capture/speech/speech_transcriber.h"
#include "identification/window_snapshot.h"
#include "platform/desktop/desktop_permissions.h"
#include "platform/pulse/pulse_app_audio_service.h"
#include "platform/qt/desktop_settings_opener.h"
#include "platform/qt/file_manager_revealer.h"
#include "platform/qt/qsettings_store.h"
#include "platform/qt/qt_image_codec.h"
#include "platform/qt/qt_scheduler.h"
#include "platform/speech/sphinx_model.h"
#include "platform/x11/x11_capture_content.h"
#include "platform/x11/x11_input_monitoring.h"
#include "platform/x11/x11_running_apps.h"
#include "runtime/clock.h"
#include "runtime/thread_serial_queue.h"
#include "session/services/local_key_monitor.h"
#include "session/session_model.h"

namespace quillory::testing {

// A session model on the real services of scripts/test (the sound server PULSE_SERVER names
// when it is made, DISPLAY, the speech model), with its settings, transcripts and logs under a
// test's folder. Its main thread is the Qt event loop: run it with waitFor().
class RealSession {
 public:
  // `presets` writes settings before the model restores them.
  RealSession(const std::filesystem::path& dir, const SphinxModel& model,
              const std::function<void(QSettingsStore&)>& presets = {});
  ~RealSession();
  RealSession(const RealSession&) = delete;
  RealSession& operator=(const RealSession&) = delete;

  SessionModel& model() { return *model_; }
  SessionState& state() { return model_->state(); }
  // The settings file the model reads and writes.
  std::filesystem::path settingsFile() const { return dir_ / "Quillory.conf"; }

  // Waits until the running-app list shows `bundleID`, chooses it and starts a session; false
  // when the app was not listed or the start did not end in time.
  bool chooseAndStart(const std::string& bundleID);
  // Stops the session; false when the stop did not end in time.
  bool stop();

  // The lines of the session's (or the last session's) transcript file.
  std::vector<std::string> transcript() const;
  bool transcriptHasLineEndingWith(const std::string& end) const;
  // Whether a line of this run's diagnostic log ends with `end`, and how many do.
  bool logged(const std::string& end) const;
  size_t loggedCount(const std::string& end) const;
  // Whether the shown lines hold a final line of this speaker with this body and a time.
  bool shows(const std::string& speaker, const std::string& body) const;
  // The status, the transcript and the end of the diagnostic log, for a failure's message.
  std::string report() const;

 private:
  class NoLocalKeys;

  std::filesystem::path dir_;
  SystemClock clock_;
  std::unique_ptr<QtScheduler> main_;
  std::unique_ptr<QSettingsStore> settings_;
  std::unique_ptr<X11CaptureContent> content_;
  QtImageCodec codec_;
  std::unique_ptr<ThreadSerialQueue> windowWorker_;
  std::unique_ptr<WindowSnapshotter> windowFrames_;
  std::unique_ptr<PulseAppAudioService> audioService_;
  std::unique_ptr<AppAudioCapture> appAudio_;
  std::unique_ptr<MicCapture> mic_;
  std::shared_ptr<SpeechTranscriber> tavroSpeech_;
  std::shared_ptr<SpeechTranscriber> micSpeech_;
  X11InputMonitoring input_;
  std::unique_ptr<DesktopPermissions> permissions_;
  std::unique_ptr<X11RunningApps> runningApps_;
  std::unique_ptr<FileManagerRevealer> revealer_;
  DesktopSettingsOpener settingsOpener_;
  std::unique_ptr<LocalKeyMonitor> localKeys_;
  std::unique_ptr<SessionModel> model_;
};

// The standard speech model held to a grammar of these sentences (written into `dir`), so the
// words come out exactly.
SphinxModel sentenceModel(const std::filesystem::path& dir,
                          const std::vector<std::string>& sentences);
// Copies the tests' tavro app `program` into `dir` under a name of this process's own (/proc
// shows the processes of every test run on the machine); returns that name, the app's
// identifier.
std::string copyTavroApp(const std::filesystem::path& program, const std::filesystem::path& dir);

// Runs the Qt event loop until `done` holds; false after the timeout.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout);

bool anyLineEndsWith(const std::vector<std::string>& lines, const std::string& end);

}  // namespace quillory::testing
