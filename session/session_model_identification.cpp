// Tavro profiles, the tavro choice and detection in the running session. The saved profiles
// are listed; the detection loop, the snapshot prints and the profile edits are the
// identification component's, and until it is connected here detection does not run and the
// edits change nothing. What the session itself owns (the tavro name, the transcript's name,
// the folders, the suggestion banner) is here already.

#include <filesystem>

#include "identification/tavro_library.h"
#include "session/services/file_revealer.h"
#include "session/session_model.h"

namespace quillory {

namespace {

// What the profile edits answer until profiles can be stored.
constexpr const char* profilesUnavailable = "Tavro profiles can't be saved in this build.";

}  // namespace

void SessionModel::loadProfiles() {
  // Unreadable profiles are left out and nothing is reported.
  state_.setProfiles(TavroLibrary::load(tavrosFolder()));
}

// Start calls it once the capture runs, before startDetectWatch.
void SessionModel::prepareDetection() {}

void SessionModel::startDetectWatch() {}

void SessionModel::stopDetection() {
  if (detection_.detectWatch) detection_.detectWatch->cancel();
  detection_.detectWatch = nullptr;
}

void SessionModel::clearSnapshotSuggestion() {
  state_.setSnapshotSuggestion(std::nullopt);
  detection_.snapshotCandidate.reset();
}

void SessionModel::adoptTavroName(const std::string& name, bool detected) {
  const bool was = detection_.writingDetectedName;
  detection_.writingDetectedName = detected;
  // The change signal runs tavroNameDidChange while the flag says whose name it is.
  state_.setTavroName(name);
  detection_.writingDetectedName = was;
}

void SessionModel::renameTranscriptForTavro(const std::string& label) {
  try {
    if (const auto renamed = writer_.addTavro(label)) {
      log("transcript renamed " + renamed->filename().string());
    }
  } catch (const std::exception& error) {
    log(std::string("transcript rename failed: ") + error.what());
  }
}

std::filesystem::path SessionModel::tavrosFolder() const {
  return TavroLibrary::folder(services_.applicationData);
}

std::filesystem::path SessionModel::profileFolder(const Uuid& profileID) const {
  return TavroLibrary::profileFolder(tavrosFolder(), profileID);
}

void SessionModel::revealTavrosFolder() {
  std::error_code ignored;
  std::filesystem::create_directories(tavrosFolder(), ignored);
  services_.revealer.openFolder(tavrosFolder());
}

void SessionModel::revealProfileFolder(const Uuid& profileID) {
  services_.revealer.revealFile(profileFolder(profileID));
}

void SessionModel::chooseTavro(const std::string& choice) {
  state_.setTavroChoice(choice);
  if (choice == "auto") return;
  clearSnapshotSuggestion();
}

void SessionModel::logTavroFormShown() { log("add tavro form shown"); }

void SessionModel::showAddTavroForm() {
  logTavroFormShown();
  later()([](SessionModel& model) {
    model.chosenAppWindowImage([resume = model.later()](std::optional<BitmapImage> image) {
      resume([image = std::move(image)](SessionModel& model) {
        model.state_.setPendingSnapshot(image);
        model.state_.setPresentAddTavro(true);
        model.state_.setTavrosPresented(true);
      });
    });
  });
}

void SessionModel::chosenAppWindowImage(std::function<void(std::optional<BitmapImage>)> done) {
  later()([done = std::move(done)](SessionModel&) {
    if (done) done(std::nullopt);
  });
}

void SessionModel::acceptSnapshotSuggestion() {}

void SessionModel::dismissSnapshotSuggestion() {
  log("snapshot suggestion dismissed");
  clearSnapshotSuggestion();
}

std::optional<std::string> SessionModel::addTavro(const std::string& /*name*/,
                                                  TavroPronoun /*pronoun*/,
                                                  const BitmapImage& /*picture*/,
                                                  const CaptionColor& /*color*/) {
  return profilesUnavailable;
}

std::optional<std::string> SessionModel::addSnapshot(const BitmapImage& /*picture*/,
                                                     const Uuid& /*profileID*/) {
  return profilesUnavailable;
}

void SessionModel::renameProfile(const Uuid& /*profileID*/, const std::string& /*name*/) {}

void SessionModel::setProfilePronoun(const Uuid& /*profileID*/, TavroPronoun /*pronoun*/) {}

void SessionModel::setProfileColor(const Uuid& /*profileID*/, const std::string& /*colorHex*/) {}

void SessionModel::removeSnapshot(const Uuid& /*profileID*/, const std::string& /*fileName*/) {}

void SessionModel::deleteProfile(const Uuid& /*profileID*/) {}

}  // namespace quillory
