#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/support/date.h"
#include "session/build_info.h"

namespace quillory {

class AppAudioCapturer;
class Clock;
class FileRevealer;
class ImageCodec;
class InputMonitoring;
class KeyValueStore;
class LocalKeyMonitor;
class MicCapturer;
class Permissions;
class RunningApps;
class Scheduler;
class SettingsOpener;
class Transcriber;
class WindowFrameCapture;

// Everything the session model is given when it is made: app/ fills it from platform/, tests
// from fakes. Every service outlives the model.
struct SessionServices {
  KeyValueStore& settings;
  // The main thread's posts and timers, and wall and monotonic time.
  Scheduler& main;
  const Clock& clock;
  TimeZone timeZone;
  // The user's Documents folder (transcripts go into its product folder) and logs folder
  // (so do the diagnostic logs).
  std::filesystem::path documents;
  std::filesystem::path logs;
  // Where application data lives; the tavro profiles go into its product folder. Empty when
  // there is none (no home folder): then no profile is listed or stored.
  std::filesystem::path applicationData;
  // Snapshot files in and out, and pictures of the tavro app's window.
  ImageCodec& imageCodec;
  WindowFrameCapture& windowFrames;
  AppAudioCapturer& appAudio;
  MicCapturer& micCapture;
  // "tavro.speech.tavro" with a 2.0 s preroll and "tavro.speech.me" with 0.5 s. The capture
  // callbacks hand buffers to them on the captures' threads, so they are shared.
  std::shared_ptr<Transcriber> tavroSpeech;
  std::shared_ptr<Transcriber> micSpeech;
  // What the push-to-talk monitor listens through; also the Input Monitoring permission.
  InputMonitoring& inputMonitoring;
  Permissions& permissions;
  RunningApps& runningApps;
  FileRevealer& revealer;
  SettingsOpener& settingsOpener;
  LocalKeyMonitor& localKeys;
  BuildInfo build;
  // A process environment variable, none when unset.
  std::function<std::optional<std::string>(const std::string& name)> environment;
};

}  // namespace quillory
