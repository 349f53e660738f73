/*
 * Writes the operations asked of a session into `calls` as text and hands back results that the
 * test prepared. A call with arguments is flattened to its name followed by them, separated by
 * spaces. Record stores that text and runs the onCall hook; in the methods that take a completion,
 * finish then runs it or parks it. Because of that order, a hook has already changed the state
 * when a completion looks at it. The two const overrides, didFinishSetupGuide and profileFolder,
 * answer without leaving a record.
 */
#include "tests/support/session/fake_session_operations.h"

#include "core/support/text.h"
#include "tests/support/short_number.h"

namespace quillory::testing {

std::string paneName(PrivacyPane pane) {
  switch (pane) {
    case PrivacyPane::screenRecording: return "screenRecording";
    case PrivacyPane::microphone: return "microphone";
    case PrivacyPane::speechRecognition: return "speechRecognition";
    case PrivacyPane::inputMonitoring: return "inputMonitoring";
  }
  // Reached only by a value outside the four cases, so a record can still be written for it.
  return "unknown";
}

void FakeSessionOperations::completeHeld() {
  // The list is taken out before anything runs, because a completion may start another operation
  // that is held in turn. That one lands in the member, not in the vector being walked, and waits
  // for the next completeHeld; holdCompletions itself stays as it was.
  auto held = std::move(heldCompletions);
  // A moved-from vector has no guaranteed contents, so it is emptied explicitly.
  heldCompletions.clear();
  for (auto& done : held) {
    // Finish parks empty completions too, and calling an empty std::function would throw.
    if (done) done();
  }
}

int FakeSessionOperations::count(const std::string& prefix) const {
  int n = 0;
  for (const auto& call : calls) {
    // The added space makes the match end at a whole word: count("start") takes "start" but not
    // "startKeyRecording", and count("chooseTavro") takes "chooseTavro auto". Arguments can be
    // part of the prefix as long as the last one is complete.
    if (call == prefix || call.starts_with(prefix + " ")) ++n;
  }
  return n;
}

std::optional<std::string> FakeSessionOperations::last() const {
  // Calling back() on an empty vector is undefined, so "no call yet" is reported as no value.
  if (calls.empty()) return std::nullopt;
  return calls.back();
}

void FakeSessionOperations::record(std::string call) {
  // The vector gets a copy and the hook below gets the local string. A hook may therefore call
  // further operations, which can reallocate `calls`, without its argument dangling.
  calls.push_back(call);
  if (onCall) onCall(call);
}

// An empty completion is allowed: it is skipped when completions run at once, and while they are
// held it still takes a place in heldCompletions.
void FakeSessionOperations::finish(Done done) {
  if (holdCompletions) {
    heldCompletions.push_back(std::move(done));
  } else if (done) {
    done();
  }
}

void FakeSessionOperations::start(Done done) {
  record("start");
  finish(std::move(done));
}
void FakeSessionOperations::stop(Done done) {
  record("stop");
  finish(std::move(done));
}
void FakeSessionOperations::retry(Done done) {
  record("retry");
  finish(std::move(done));
}
void FakeSessionOperations::finishOpenTranscript() { record("finishOpenTranscript"); }
void FakeSessionOperations::addNote() { record("addNote"); }
void FakeSessionOperations::openTranscripts() { record("openTranscripts"); }
void FakeSessionOperations::showDiagnosticLog() { record("showDiagnosticLog"); }
void FakeSessionOperations::setPushToTalkEnabled(bool on) {
  record("setPushToTalkEnabled " + Text::flag(on));
}
void FakeSessionOperations::setPushToTalkKey(const PushToTalkKey& key) {
  record("setPushToTalkKey " + key.storageText());
}
void FakeSessionOperations::startKeyRecording() { record("startKeyRecording"); }
void FakeSessionOperations::stopKeyRecording() { record("stopKeyRecording"); }
void FakeSessionOperations::setAutoPunctuation(bool requested) {
  record("setAutoPunctuation " + Text::flag(requested));
}
void FakeSessionOperations::setTranscriptFontSize(double size) {
  // The "%g" form drops trailing zeros and keeps six significant digits, so 15.0 is recorded as
  // "15" and 12.3456789 as "12.3457".
  record("setTranscriptFontSize " + shortNumber(size));
}
void FakeSessionOperations::saveCaptionColors() { record("saveCaptionColors"); }
void FakeSessionOperations::resetCaptionColors() { record("resetCaptionColors"); }
void FakeSessionOperations::addCustomWord() { record("addCustomWord"); }
void FakeSessionOperations::removeCustomWord(const std::string& word) {
  record("removeCustomWord " + word);
}
void FakeSessionOperations::saveCustomWords() { record("saveCustomWords"); }
void FakeSessionOperations::saveAppSelection() { record("saveAppSelection"); }
void FakeSessionOperations::setMiniWindowStored(bool on) {
  record("setMiniWindowStored " + Text::flag(on));
}
void FakeSessionOperations::setKeepMiniOnTopStored(bool on) {
  record("setKeepMiniOnTopStored " + Text::flag(on));
}
void FakeSessionOperations::setAutoScrollTranscriptStored(bool on) {
  record("setAutoScrollTranscriptStored " + Text::flag(on));
}
bool FakeSessionOperations::didFinishSetupGuide() const { return setupGuideFinished; }
void FakeSessionOperations::markSetupGuideFinished() {
  // Set before the record is made, so a hook that asks didFinishSetupGuide during this call
  // already gets true.
  setupGuideFinished = true;
  record("markSetupGuideFinished");
}
void FakeSessionOperations::refreshApps() { record("refreshApps"); }
void FakeSessionOperations::refreshPermissions() { record("refreshPermissions"); }
void FakeSessionOperations::requestScreenRecording() { record("requestScreenRecording"); }
void FakeSessionOperations::requestMicrophone(Done done) {
  record("requestMicrophone");
  finish(std::move(done));
}
void FakeSessionOperations::requestSpeech(Done done) {
  record("requestSpeech");
  finish(std::move(done));
}
void FakeSessionOperations::requestInputMonitoringOnFirstLaunch() {
  record("requestInputMonitoringOnFirstLaunch");
}
void FakeSessionOperations::openInputMonitoringSettings() {
  record("openInputMonitoringSettings");
}
void FakeSessionOperations::openPrivacySettings(PrivacyPane pane) {
  record("openPrivacySettings " + paneName(pane));
}
std::optional<std::string> FakeSessionOperations::addTavro(const std::string& name,
                                                           TavroPronoun pronoun,
                                                           const BitmapImage& /*picture*/,
                                                           const CaptionColor& color) {
  // The picture is left out of the record, and the name is written without quotes, so a name with
  // spaces can't be told apart from the fields after it by splitting the text.
  record("addTavro " + name + " " + std::string(TavroPronouns::rawValue(pronoun)) + " " +
         color.hexString());
  // Read after the hook has run, so onCall can choose the result for this very call; the arguments
  // have no influence on it.
  return addTavroResult;
}
std::optional<std::string> FakeSessionOperations::addSnapshot(const BitmapImage& /*picture*/,
                                                              const Uuid& profileID) {
  record("addSnapshot " + profileID.text());
  return addSnapshotResult;
}
void FakeSessionOperations::renameProfile(const Uuid& profileID, const std::string& name) {
  record("renameProfile " + profileID.text() + " " + name);
}
void FakeSessionOperations::setProfilePronoun(const Uuid& profileID, TavroPronoun pronoun) {
  record("setProfilePronoun " + profileID.text() + " " +
         std::string(TavroPronouns::rawValue(pronoun)));
}
void FakeSessionOperations::setProfileColor(const Uuid& profileID, const std::string& colorHex) {
  record("setProfileColor " + profileID.text() + " " + colorHex);
}
void FakeSessionOperations::removeSnapshot(const Uuid& profileID, const std::string& fileName) {
  record("removeSnapshot " + profileID.text() + " " + fileName);
}
void FakeSessionOperations::deleteProfile(const Uuid& profileID) {
  record("deleteProfile " + profileID.text());
}
std::filesystem::path FakeSessionOperations::profileFolder(const Uuid& profileID) const {
  // Only joins the path; the folder is neither created nor checked for.
  return tavrosFolder / profileID.text();
}
void FakeSessionOperations::revealTavrosFolder() { record("revealTavrosFolder"); }
void FakeSessionOperations::revealProfileFolder(const Uuid& profileID) {
  record("revealProfileFolder " + profileID.text());
}
void FakeSessionOperations::chosenAppWindowImage(
    std::function<void(std::optional<BitmapImage>)> done) {
  record("chosenAppWindowImage");
  // Copied after the hook, which may still set windowImage for this call, but before finish. A
  // held completion thus delivers the picture as it was at the call, even if the test changes
  // windowImage while it waits.
  auto image = windowImage;
  // The wrapper is never empty, so the check in finish can't notice an empty `done`; the lambda
  // has to test it itself.
  finish([done = std::move(done), image] {
    if (done) done(image);
  });
}
void FakeSessionOperations::logTavroFormShown() { record("logTavroFormShown"); }
void FakeSessionOperations::showAddTavroForm() { record("showAddTavroForm"); }
void FakeSessionOperations::chooseTavro(const std::string& choice) {
  record("chooseTavro " + choice);
}
void FakeSessionOperations::acceptSnapshotSuggestion() { record("acceptSnapshotSuggestion"); }
void FakeSessionOperations::dismissSnapshotSuggestion() { record("dismissSnapshotSuggestion"); }
// Leaves bugReportCloser in place, so a cancel shows in `calls` and not as an empty closer.
void FakeSessionOperations::cancelBugReportClose() { record("cancelBugReportClose"); }
void FakeSessionOperations::scheduleBugReportClose(std::function<void()> closeBugReportWindows) {
  // Stored before the record, so a hook can already run it. A second schedule replaces the first
  // function.
  bugReportCloser = std::move(closeBugReportWindows);
  record("scheduleBugReportClose");
}
void FakeSessionOperations::logDiagnostic(const std::string& line) {
  record("logDiagnostic " + line);
}
void FakeSessionOperations::logDiagnosticUnthrottled(const std::string& line) {
  // Repeated lines are kept here and in logDiagnostic alike; the two differ only in the recorded
  // name.
  record("logDiagnosticUnthrottled " + line);
}

}  // namespace quillory::testing
