/*
 * Records what the capture code asks of its capturers and transcribers, and plays scripted start
 * failures. Logged calls go into a log the fakes hold by reference, so one log can show the order
 * across several fakes, and it must outlive them. A start is logged before it can throw, so a
 * refused start appears in the log too.
 */
#include "tests/support/capture/fake_capturers.h"

#include "core/support/text.h"
#include "tests/support/short_number.h"

namespace quillory::testing {

namespace {

// A null entry uses up its turn without throwing: with {null, error} the first start succeeds and
// the second throws.
void throwNext(std::deque<std::exception_ptr>& failures) {
  if (failures.empty()) return;
  auto failure = failures.front();
  failures.pop_front();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

void FakeAppAudioCapturer::start(const std::string& bundleID) {
  log_.push_back("audio start " + bundleID);
  // A throw here leaves `running` as it was before the call.
  throwNext(startFailures);
  running = true;
}

void FakeAppAudioCapturer::stop() {
  log_.push_back("audio stop");
  running = false;
}

void FakeAppAudioCapturer::watchOutputDevice() { log_.push_back("audio watchOutputDevice"); }

std::optional<StreamFrame> FakeAppAudioCapturer::latestFrame(double maxAge) const {
  // A frame exactly maxAge old still counts: with maxAge 0.5, age 0.5 is returned and 0.6 is not.
  if (frame && frame->age <= maxAge) return frame;
  return std::nullopt;
}

void FakeMicCapturer::start() {
  log_.push_back("mic start");
  // A failed start leaves nothing running, as the real capture does.
  running = false;
  throwNext(startFailures);
  running = true;
  // A start that threw never gets here, so its entry waits for the next start that succeeds. With
  // {true, false}, the first such start ends not running and the second ends running.
  if (!notRunningAfterStart.empty()) {
    running = !notRunningAfterStart.front();
    notRunningAfterStart.pop_front();
  }
}

void FakeMicCapturer::stop() {
  log_.push_back("mic stop");
  running = false;
}

void FakeTranscriber::record(const std::string& call) { log_.push_back(name_ + " " + call); }

void FakeTranscriber::append(const PCMBuffer&) { ++appended; }
void FakeTranscriber::start() { record("start"); }
void FakeTranscriber::stop() { record("stop"); }
void FakeTranscriber::pause() { record("pause"); }
void FakeTranscriber::bufferOnly() { record("bufferOnly"); }
void FakeTranscriber::setForcesServer(bool forces) {
  forcesServer = forces;
  record("setForcesServer " + Text::flag(forces));
}
void FakeTranscriber::setReportsClash(bool reports) {
  reportsClash = reports;
  record("setReportsClash " + Text::flag(reports));
}
void FakeTranscriber::setHoldLineOpen(bool hold) {
  holdLineOpen = hold;
  record("setHoldLineOpen " + Text::flag(hold));
}
void FakeTranscriber::setPrerollSeconds(double seconds) {
  prerollSeconds = seconds;
  record("setPrerollSeconds " + shortNumber(seconds));
}
void FakeTranscriber::setContextualStrings(std::vector<std::string> strings) {
  contextualStrings = std::move(strings);
  // Counts the member, because `strings` has been moved from by now.
  record("setContextualStrings " + std::to_string(contextualStrings.size()));
}
void FakeTranscriber::setIsSecondEngine(bool second) {
  isSecondEngine = second;
  record("setIsSecondEngine " + Text::flag(second));
}
void FakeTranscriber::setReopensAfterFinal(bool reopens) {
  reopensAfterFinal = reopens;
  record("setReopensAfterFinal " + Text::flag(reopens));
}
void FakeTranscriber::endAudio() { record("endAudio"); }
void FakeTranscriber::setAddsPunctuation(bool adds) {
  addsPunctuation = adds;
  record("setAddsPunctuation " + Text::flag(adds));
}

int countCalls(const CallLog& log, const std::string& prefix) {
  int n = 0;
  // Searching backwards from position 0 can match only at the very beginning, so this is a "starts
  // with" test. "mic st" counts both "mic start" and "mic stop"; an empty prefix counts every
  // entry.
  for (const auto& call : log) n += call.rfind(prefix, 0) == 0;
  return n;
}

}  // namespace quillory::testing
