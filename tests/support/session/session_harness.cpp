/*
 * Builds a session model on the fakes and reads back what it did: files on disk, shown lines and
 * recorded calls. The order is to construct the harness, adjust the fakes, call make(), and only
 * then use the methods that reach the model, since they dereference it unchecked. Work posted to
 * the scheduler runs only when the test calls run or advance, or inside startSession and
 * stopSession.
 */
#include "tests/support/session/session_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace quillory::testing {

namespace {

// A file that can't be opened gives no lines, just like an empty one.
std::vector<std::string> fileLines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

SessionHarness::SessionHarness()
    : documents(folder / "Documents"),
      logs(folder / "state"),
      applicationData(folder / "share") {
  build.version = "1.0";
  build.buildNumber = "7";
  build.gitCommit = "abc1234";
  runningApps.add(tavroApp, "Tavro App");
}

SessionHarness::~SessionHarness() {
  // The model goes first, while the scheduler, folder and fakes it was given still exist.
  model_.reset();
  // Work the model left posted finds it gone.
  scheduler.runPending();
}

void SessionHarness::make() {
  // The one scheduler is both main thread and clock, so advancing it moves both. On a repeated
  // make() the new model is built before the old one is destroyed.
  model_ = std::make_unique<SessionModel>(services(scheduler, scheduler, TimeZone::utc(),
                                                    documents, logs, applicationData, codec,
                                                    windowFrames));
}

void SessionHarness::startSession() {
  state().setSelectedBundleID(std::string(tavroApp));
  model().start();
  run();
  // A failed ASSERT leaves only this function; the calling test carries on.
  ASSERT_TRUE(state().isCapturing()) << state().status();
}

void SessionHarness::stopSession() {
  model().stop();
  run();
  ASSERT_FALSE(state().isCapturing());
}

std::vector<std::filesystem::path> SessionHarness::transcripts() const {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // With an error code, a missing documents folder ends the loop at once and gives an empty list
  // instead of throwing.
  for (auto it = std::filesystem::recursive_directory_iterator(documents, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file() && it->path().extension() == ".log") files.push_back(it->path());
  }
  // Directory iteration has no set order, so sorting keeps the results repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> SessionHarness::transcriptLines() const {
  if (const auto& last = model_->writer().lastURL()) return fileLines(*last);
  return {};
}

std::vector<std::string> SessionHarness::transcriptBody() const {
  auto lines = transcriptLines();
  // Skips only the leading run of "#" lines; a later line that starts with "#" stays in the body.
  const auto header = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& line) { return !line.starts_with("#"); });
  return std::vector<std::string>(header, lines.end());
}

std::vector<std::string> SessionHarness::logLines() const {
  std::vector<std::string> lines;
  for (const auto& line : fileLines(model_->diagnostics().fileURL())) {
    // "[yyyy-MM-dd HH:mm:ss] " begins every line.
    lines.push_back(line.size() > 22 ? line.substr(22) : line);
  }
  return lines;
}

bool SessionHarness::logged(const std::string& line) const {
  const auto lines = logLines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> SessionHarness::shownLines() const {
  std::vector<std::string> shown;
  for (const auto& line : model_->state().lines()) {
    shown.push_back(line.time + "|" + line.speaker + "|" + line.body + "|" + line.stamp.colorHex +
                    (line.isPartial ? "|partial" : ""));
  }
  return shown;
}

std::vector<std::string> SessionHarness::callsSince(size_t from) const {
  // Guards the iterator arithmetic below. With five calls, 3 gives the last two and 5 or more
  // gives none.
  if (from >= calls.size()) return {};
  return std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(from), calls.end());
}

}  // namespace quillory::testing
