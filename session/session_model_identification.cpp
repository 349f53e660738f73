// Tavro profiles, the tavro choice and detection in the running session: the operations go to
// the identification component, which reaches back through the host methods below; its shown
// fields are republished in SessionState as they change.

#include <filesystem>

#include "capture/audio/app_audio_capturer.h"
#include "core/caption/speaker.h"
#include "session/services/file_revealer.h"
#include "session/session_model.h"

namespace quillory {

void SessionModel::loadProfiles() { identification_.loadProfiles(); }

// Start calls it once the capture runs, before startDetectWatch.
void SessionModel::prepareDetection() { identification_.prepareDetection(); }

// Start calls it right after prepareDetection and before the recognizers are arranged.
void SessionModel::startDetectWatch() { identification_.startDetectWatch(); }

// Stop calls it before the recognizers and captures are stopped, so detection ends ahead of its
// sources.
void SessionModel::stopDetection() { identification_.stopDetection(); }

// Stop calls it after the last queued reports were delivered, so whatever they did to the
// suggestions is reset as well.
void SessionModel::clearSnapshotSuggestion() { identification_.resetSuggestions(); }

// Sets the tavro's name and tells tavroNameDidChange, through the flag, where it came from. With
// detected true the name is shown and used as vocabulary but does not become the manual name:
// beginSession adopts the default name this way when the choice is "auto".
void SessionModel::adoptTavroName(const std::string& name, bool detected) {
  const bool was = detection_.writingDetectedName;
  // The earlier value is put back afterwards instead of plain false, so a call nested inside
  // another adoption's change signal leaves the outer one's flag as it was.
  detection_.writingDetectedName = detected;
  // The change signal runs tavroNameDidChange while the flag says whose name it is.
  state_.setTavroName(name);
  detection_.writingDetectedName = was;
}

// applyLogEvents calls this before it writes each tavro segment. A failed rename is only logged
// and does not reach the caller, so the segment is still written.
void SessionModel::renameTranscriptForTavro(const std::string& label) {
  try {
    if (const auto renamed = writer_.addTavro(label)) {
      log("transcript renamed " + renamed->filename().string());
    }
  } catch (const std::exception& error) {
    log(std::string("transcript rename failed: ") + error.what());
  }
}

std::filesystem::path SessionModel::profileFolder(const Uuid& profileID) const {
  return identification_.profileFolder(profileID);
}

void SessionModel::revealTavrosFolder() { identification_.revealTavrosFolder(); }

void SessionModel::revealProfileFolder(const Uuid& profileID) {
  identification_.revealProfileFolder(profileID);
}

void SessionModel::chooseTavro(const std::string& choice) { identification_.chooseTavro(choice); }

void SessionModel::logTavroFormShown() { identification_.logTavroFormShown(); }

void SessionModel::showAddTavroForm() { identification_.showAddTavroForm(); }

void SessionModel::chosenAppWindowImage(std::function<void(std::optional<BitmapImage>)> done) {
  identification_.chosenAppWindowImage(std::move(done));
}

void SessionModel::acceptSnapshotSuggestion() { identification_.acceptSnapshotSuggestion(); }

void SessionModel::dismissSnapshotSuggestion() { identification_.dismissSnapshotSuggestion(); }

std::optional<std::string> SessionModel::addTavro(const std::string& name, TavroPronoun pronoun,
                                                  const BitmapImage& picture,
                                                  const CaptionColor& color) {
  return identification_.addTavro(name, pronoun, picture, color);
}

std::optional<std::string> SessionModel::addSnapshot(const BitmapImage& picture,
                                                     const Uuid& profileID) {
  return identification_.addSnapshot(picture, profileID);
}

void SessionModel::renameProfile(const Uuid& profileID, const std::string& name) {
  identification_.renameProfile(profileID, name);
}

void SessionModel::setProfilePronoun(const Uuid& profileID, TavroPronoun pronoun) {
  identification_.setProfilePronoun(profileID, pronoun);
}

void SessionModel::setProfileColor(const Uuid& profileID, const std::string& colorHex) {
  identification_.setProfileColor(profileID, colorHex);
}

void SessionModel::removeSnapshot(const Uuid& profileID, const std::string& fileName) {
  identification_.removeSnapshot(profileID, fileName);
}

void SessionModel::deleteProfile(const Uuid& profileID) {
  identification_.deleteProfile(profileID);
}

// The identification component's host.

bool SessionModel::isCapturing() const { return state_.isCapturing(); }

std::optional<std::string> SessionModel::selectedBundleID() const {
  return state_.selectedBundleID();
}

std::string SessionModel::tavroName() const { return state_.tavroName(); }

CaptionColor SessionModel::tavroColor() const { return state_.tavroColor(); }

// The last name set while writingDetectedName was off, kept apart from the shown name so that a
// detected one does not overwrite it. Empty after forgetManualTavroName.
std::string SessionModel::manualTavroName() const { return detection_.manualTavroName; }

void SessionModel::forgetManualTavroName() { detection_.manualTavroName.clear(); }

// A mutable reference: the component can change finished lines in place. The shown list is built
// from a copy, so such a change appears only after the next refreshLines.
std::vector<DisplayLine>& SessionModel::committedLines() { return committed_; }

void SessionModel::sealTavroLine() { captions_.sealTavroLine(); }

// Turns what the tavro's running partial holds into finished lines without waiting for the
// recognizer. The segment's start is read first because finalizing can end the segment, and
// applyLogEvents needs it for startedAt. The shown lines are not refreshed here.
void SessionModel::commitTavroHypothesis() {
  const auto start = captions_.segmentStarted(Speaker::tavro);
  applyLogEvents(captions_.finalizeUnlessTyped(Speaker::tavro, now()), start);
}

TranscriptLogWriter& SessionModel::transcript() { return writer_; }

std::optional<StreamFrame> SessionModel::latestStreamFrame(double maxAge) const {
  return services_.appAudio.latestFrame(maxAge);
}

void SessionModel::presentAddTavroForm(std::optional<BitmapImage> picture) {
  // Replaces any picture an earlier prompt left.
  state_.setPendingSnapshot(std::move(picture));
  // Set after the picture, so that whatever reacts to these flags already finds the picture, or
  // its absence, in the state.
  state_.setPresentAddTavro(true);
  state_.setTavrosPresented(true);
}

void SessionModel::openFolder(const std::filesystem::path& folder) {
  services_.revealer.openFolder(folder);
}

void SessionModel::revealFile(const std::filesystem::path& item) {
  services_.revealer.revealFile(item);
}

// The component reports only which field changed; the value is read back from it here and copied
// into the state. A new TavroPublished value needs its own case, since without one its change
// would not reach the state.
void SessionModel::published(TavroPublished field) {
  const TavroIdentification& identification = identification_;
  switch (field) {
    case TavroPublished::profiles:
      state_.setProfiles(identification.profiles());
      break;
    case TavroPublished::tavroChoice:
      state_.setTavroChoice(identification.tavroChoice());
      break;
    case TavroPublished::tavroUnknown:
      state_.setTavroUnknown(identification.tavroUnknown());
      break;
    case TavroPublished::tavroNotice:
      state_.setTavroNotice(identification.tavroNotice());
      break;
    case TavroPublished::snapshotSuggestion:
      state_.setSnapshotSuggestion(identification.snapshotSuggestion());
      break;
    // One report covers four state fields, set one after another. lineColorStamp combines the id
    // and the colour, so they have to be republished together or new lines would carry a mixed
    // stamp.
    case TavroPublished::activeProfile: {
      const ActiveTavroProfile& active = identification.activeProfile();
      state_.setActiveProfileID(active.id);
      state_.setActiveProfileName(active.name);
      state_.setActiveProfileColor(active.color);
      state_.setActivePronoun(active.pronoun);
      break;
    }
  }
}

}  // namespace quillory
