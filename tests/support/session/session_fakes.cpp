/*
 * Bundles the fakes with the scheduler, clock, folders, codec and window capture that the caller
 * supplies, so the same fakes serve different surroundings.
 */
#include "tests/support/session/session_fakes.h"

namespace quillory::testing {

SessionServices SessionFakes::services(Scheduler& main, const Clock& clock, TimeZone timeZone,
                                       const std::filesystem::path& documents,
                                       const std::filesystem::path& logs,
                                       const std::filesystem::path& applicationData,
                                       ImageCodec& codec, WindowFrameCapture& windowFrames) {
  return SessionServices{
      .settings = settings,
      .main = main,
      .clock = clock,
      .timeZone = std::move(timeZone),
      .documents = documents,
      .logs = logs,
      .applicationData = applicationData,
      .imageCodec = codec,
      .windowFrames = windowFrames,
      .appAudio = appAudio,
      .micCapture = mic,
      .tavroSpeech = tavro,
      .micSpeech = me,
      .inputMonitoring = input,
      .permissions = permissions,
      .runningApps = runningApps,
      .revealer = revealer,
      .settingsOpener = settingsOpener,
      .localKeys = localKeys,
      .build = build,
      .environment = [this](const std::string& name) -> std::optional<std::string> {
        // Looked up at each call, so a variable the test sets after services() is still found. The
        // lambda holds `this`, so the SessionFakes object must outlive its use.
        const auto found = environment.find(name);
        // An unset name gives no value, while one set to empty text gives an empty string; find
        // also avoids adding an entry.
        if (found == environment.end()) return std::nullopt;
        return found->second;
      },
  };
}

}  // namespace quillory::testing
