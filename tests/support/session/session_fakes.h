#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/support/key_value_store.h"
#include "session/build_info.h"
#include "session/session_services.h"
#include "tests/support/capture/fake_capturers.h"
#include "tests/support/capture/fake_input_monitoring.h"
#include "tests/support/session/fake_session_services.h"

namespace quillory::testing {

// The session model's services as fakes, every component call in one log ("tavro start",
// "audio start org.tavro"): shared by the harness on virtual time and the tests that run the
// model on real platform parts.
struct SessionFakes {
  MemoryKeyValueStore settings;
  CallLog calls;
  FakeAppAudioCapturer appAudio{calls};
  FakeMicCapturer mic{calls};
  std::shared_ptr<FakeTranscriber> tavro = std::make_shared<FakeTranscriber>("tavro", calls);
  std::shared_ptr<FakeTranscriber> me = std::make_shared<FakeTranscriber>("me", calls);
  FakeInputMonitoring input;
  FakePermissions permissions;
  FakeRunningApps runningApps;
  FakeFileRevealer revealer;
  FakeSettingsOpener settingsOpener;
  FakeLocalKeyMonitor localKeys;
  BuildInfo build;
  std::map<std::string, std::string> environment;

  // The fakes, with the given main thread, clock, folders, image codec and window pictures.
  SessionServices services(Scheduler& main, const Clock& clock, TimeZone timeZone,
                           const std::filesystem::path& documents,
                           const std::filesystem::path& logs,
                           const std::filesystem::path& applicationData, ImageCodec& codec,
                           WindowFrameCapture& windowFrames);
};

}  // namespace quillory::testing
