#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/manual_scheduler.h"
#include "session/session_model.h"
#include "tests/support/identification/fake_image_codec.h"
#include "tests/support/identification/fake_window_frames.h"
#include "tests/support/session/session_fakes.h"
#include "tests/support/temp_dir.h"

namespace quillory::testing {

// A session model on fakes and virtual time (UTC), with the real transcript writer and
// diagnostic log in a temporary folder. Set the fakes and settings up, then make(); every
// component call lands in `calls` in order ("tavro start", "mic start", "audio start
// org.tavro").
class SessionHarness : public SessionFakes {
 public:
  static constexpr const char* tavroApp = "org.tavro.app";

  SessionHarness();
  ~SessionHarness();

  void make();
  SessionModel& model() { return *model_; }
  SessionState& state() { return model_->state(); }

  // Runs everything due now on the main thread (deliveries, continuations).
  void run() { scheduler.runPending(); }
  void advance(double seconds) { scheduler.advance(seconds); }

  // Chooses the test's tavro app (running) and starts a session; expects it to capture.
  void startSession();
  void stopSession();

  // The transcript files under the documents folder, by name.
  std::vector<std::filesystem::path> transcripts() const;
  // The lines of the session's (or the last session's) transcript, and those below its four
  // header lines.
  std::vector<std::string> transcriptLines() const;
  std::vector<std::string> transcriptBody() const;
  // This run's diagnostic log lines, without their timestamps.
  std::vector<std::string> logLines() const;
  bool logged(const std::string& line) const;
  // "time|speaker|body|colour" per shown line ("|partial" for partial ones).
  std::vector<std::string> shownLines() const;
  // The calls of the log from index `from` on.
  std::vector<std::string> callsSince(size_t from) const;

  ManualScheduler scheduler;
  TempDir folder;
  std::filesystem::path documents;
  std::filesystem::path logs;
  std::filesystem::path applicationData;
  // Snapshot files in the tests' own image format, and window pictures on virtual time.
  FakeImageCodec codec;
  FakeWindowFrames windowFrames{scheduler};

 private:
  std::unique_ptr<SessionModel> model_;
};

}  // namespace quillory::testing
