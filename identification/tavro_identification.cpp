// Profiles on disk, their editing, the tavro choice and the snapshot suggestions.
#include "identification/tavro_identification.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "core/caption/speaker.h"
#include "identification/image_codec.h"
#include "identification/tavro_library.h"
#include "identification/window_frame_capture.h"
#include "runtime/clock.h"

namespace quillory {

namespace {

// Keeps the list of profiles in memory in step with the library folder and carries each edit on to
// what is on screen. An edit copies a profile, changes the copy and hands it to saveProfile, which
// writes it and reloads the whole list; the active profile, the stamps of committed lines and the
// banner are then brought up to date where they hold the same data. Picking a tavro by hand or
// adding one while the tavro is unknown also steers the detector and relabels lines. Updates from
// watch_ pass through showSnapshotSuggestion, which turns them into the held picture and the
// banner.
constexpr const char* saveFailed = "Couldn't save the tavro. ";

}  // namespace

// alive_ puts a pointer to this object behind a shared_ptr. Callbacks that may come late hold a
// weak_ptr to it and learn from a failed lock that the component is gone.
TavroIdentification::TavroIdentification(TavroIdentificationHost& host, Scheduler& main,
                                         const Clock& clock, ImageCodec& codec,
                                         WindowFrameCapture& windows,
                                         std::optional<std::filesystem::path> library)
    : host_(host),
      main_(main),
      clock_(clock),
      codec_(codec),
      windows_(windows),
      library_(std::move(library)),
      prints_(codec),
      alive_(std::make_shared<TavroIdentification*>(this)) {}

TavroIdentification::~TavroIdentification() {
  // Goes first, so that a callback run while detection is being stopped already finds the
  // component gone.
  alive_.reset();
  stopDetection();
}

Date TavroIdentification::now() const { return clock_.now(); }

// Replaces the whole vector, so a pointer or reference into profiles_ taken before this call must
// not be used after it. The prints are loaded from the new list, after the host has been told of
// it.
void TavroIdentification::loadProfiles() {
  profiles_ = TavroLibrary::load(library_);
  host_.published(TavroPublished::profiles);
  prints_.load(profiles_, library_);
}

std::filesystem::path TavroIdentification::profileFolder(const Uuid& id) const {
  if (!library_) return {};
  return TavroLibrary::profileFolder(*library_, id);
}

void TavroIdentification::revealTavrosFolder() {
  if (!library_) return;
  // An existing folder is no error here, and the host is asked to open the folder even if creating
  // it failed.
  std::error_code ignored;
  std::filesystem::create_directories(*library_, ignored);
  host_.openFolder(*library_);
}

void TavroIdentification::revealProfileFolder(const Uuid& id) {
  if (!library_) return;
  host_.revealFile(profileFolder(id));
}

// Linear search by id, null when nothing matches. The result points into profiles_ and lasts only
// until the next loadProfiles, which is why callers that save work on a copy.
const TavroProfile* TavroIdentification::findProfile(const Uuid& id) const {
  const auto found = std::find_if(profiles_.begin(), profiles_.end(),
                                  [&](const TavroProfile& profile) { return profile.id == id; });
  return found == profiles_.end() ? nullptr : &*found;
}

std::string TavroIdentification::profileName(const std::optional<Uuid>& id) const {
  if (!id) return "none";
  const TavroProfile* profile = findProfile(*id);
  return profile ? profile->name : "unknown";
}

// Text that does not parse as a hex colour falls back to the host's tavro colour, so a caller gets
// a usable colour for any profile.
CaptionColor TavroIdentification::colorOf(const TavroProfile& profile) const {
  return CaptionColor::fromHex(profile.colorHex).value_or(host_.tavroColor());
}

std::optional<std::string> TavroIdentification::saveProfile(const TavroProfile& profile) {
  std::optional<std::string> failure;
  try {
    TavroLibrary::save(library_, profile);
  } catch (const std::exception& error) {
    // The prefix ends in a space, so the exception's text can follow it directly. The same string
    // goes to the notice and to the caller.
    failure = saveFailed + std::string(error.what());
    tavroNotice_ = *failure;
    host_.published(TavroPublished::tavroNotice);
  }
  // The list always shows what is on disk, after a failure too.
  loadProfiles();
  return failure;
}

// Writes only the picture file. Naming it in the profile's snapshots is the caller's step, and so
// is removing the file if that step fails.
bool TavroIdentification::writeSnapshotPNG(const BitmapImage& picture,
                                           const std::string& fileName, const Uuid& id) {
  const auto png = codec_.encodePNG(picture);
  if (!png || !TavroLibrary::writeSnapshot(library_, id, fileName, *png)) return false;
  host_.log("tavro snapshot saved");
  return true;
}

std::string TavroIdentification::pictureFailure() const {
  return host_.isCapturing() ? "No tavro frame yet. Leave the session running and try again."
                             : "Start a caption session first, then capture a snapshot.";
}

// Takes "auto" or a profile id as text. Picking "auto" changes nothing but the stored choice; the
// active profile stays until something else replaces it. Text that is no id, or an id without a
// profile, is still stored as the choice and still drops the waiting frame and the suggestion, but
// switches nothing.
void TavroIdentification::chooseTavro(const std::string& choice) {
  setTavroChoice(choice);
  if (choice == "auto") return;
  // Detection pauses until "auto" is picked again, which may be much later: a picture taken
  // now, or one already waiting for the next tick, would then be judged as if current.
  dropAwaitedFrame();
  showSnapshotSuggestion(watch_.reset(), std::nullopt);
  const auto id = Uuid::fromText(choice);
  if (!id) return;
  const TavroProfile* found = findProfile(*id);
  if (!found) return;
  const TavroProfile profile = *found;
  // Read before the switch, which clears the unknown flag and fills active_. With no profile
  // active, or an unknown tavro, the unassigned lines go to the picked profile; going from one
  // known profile to another leaves earlier lines alone.
  const bool relabel = tavroUnknown_ || !active_.id;
  detector_.force(profile.id);
  // No distance and no stretch start: the switch counts as forced, adopts no detected name for the
  // transcript and relabels no detected stretch.
  switchActiveProfile(profile, std::nullopt, std::nullopt, false);
  if (relabel) relabelUnassignedLines(profile);
}

void TavroIdentification::logTavroFormShown() { host_.log("add tavro form shown"); }

void TavroIdentification::showAddTavroForm() {
  logTavroFormShown();
  // The answer may arrive after the component is destroyed, so the callback holds a weak reference
  // and does nothing then. Without a frame the form is still presented, only with no picture.
  windows_.captureWindowFrame(
      host_.selectedBundleID(),
      [alive = std::weak_ptr<TavroIdentification*>(alive_)](std::optional<TavroWindowFrame> frame) {
        const auto self = alive.lock();
        if (!self) return;
        (*self)->host_.presentAddTavroForm(frame ? std::optional<BitmapImage>(std::move(frame->image))
                                                 : std::nullopt);
      });
}

// The callback does not touch this object, so it needs no liveness check; whatever done refers to
// is for the caller to keep alive. An empty done is accepted, and a missing frame reaches it as
// nullopt.
void TavroIdentification::chosenAppWindowImage(
    std::function<void(std::optional<BitmapImage>)> done) {
  windows_.captureWindowFrame(host_.selectedBundleID(),
                              [done = std::move(done)](std::optional<TavroWindowFrame> frame) {
                                if (!done) return;
                                done(frame ? std::optional<BitmapImage>(std::move(frame->image))
                                           : std::nullopt);
                              });
}

// Works on a copy because saving reloads profiles_. True means that the id was found, not that the
// write succeeded: a failed write shows in tavroNotice_.
bool TavroIdentification::editProfile(const Uuid& id,
                                      const std::function<void(TavroProfile&)>& change) {
  const TavroProfile* found = findProfile(id);
  if (!found) return false;
  TavroProfile profile = *found;
  change(profile);
  saveProfile(profile);
  return true;
}

// Changes a copy and hands it to setActive, so several field changes reach the host as one
// notification, and a change that alters nothing sends none.
void TavroIdentification::editActive(const Uuid& id,
                                     const std::function<void(ActiveTavroProfile&)>& change) {
  if (active_.id != id) return;
  ActiveTavroProfile active = active_;
  change(active);
  setActive(std::move(active));
}

// The name is normalized first, and one that normalizes to nothing is ignored. The active profile
// and an open banner hold their own copies of the name, so each is updated here as well.
void TavroIdentification::renameProfile(const Uuid& id, const std::string& name) {
  const std::string normalized = TavroLibrary::normalizedName(name);
  if (normalized.empty()) return;
  if (!editProfile(id, [&](TavroProfile& profile) { profile.name = normalized; })) return;
  // Committed lines keep their labels; new ones take the new name.
  if (active_.id == id) {
    editActive(id, [&](ActiveTavroProfile& active) { active.name = normalized; });
    host_.refreshLines();
  }
  if (snapshotSuggestion_ && snapshotSuggestion_->profileID == id) {
    snapshotSuggestion_->name = normalized;
    host_.published(TavroPublished::snapshotSuggestion);
  }
}

void TavroIdentification::setProfilePronoun(const Uuid& id, TavroPronoun pronoun) {
  const TavroProfile* found = findProfile(id);
  // Choosing the pronoun already set returns early, which spares a write and a reload.
  if (!found || found->pronoun == pronoun) return;
  editProfile(id, [&](TavroProfile& profile) { profile.pronoun = pronoun; });
  editActive(id, [&](ActiveTavroProfile& active) { active.pronoun = pronoun; });
}

void TavroIdentification::setProfileColor(const Uuid& id, const std::string& colorHex) {
  if (!editProfile(id, [&](TavroProfile& profile) { profile.colorHex = colorHex; })) return;
  // Stamps hold normalized hex, whatever text the profile keeps.
  const CaptionColor color = CaptionColor::fromHex(colorHex).value_or(host_.tavroColor());
  editActive(id, [&](ActiveTavroProfile& active) { active.color = color; });
  const std::string hex = color.hexString();
  // Unlike a rename, a new colour also reaches lines already committed: each one stamped with this
  // profile's id gets the new hex.
  for (DisplayLine& line : host_.committedLines()) {
    if (line.stamp.profileID == id) line.stamp.colorHex = hex;
  }
  host_.refreshLines();
}

void TavroIdentification::removeSnapshot(const Uuid& id, const std::string& fileName) {
  const TavroProfile* found = findProfile(id);
  if (!found) return;
  TavroProfile profile = *found;
  // Removes every entry equal to the name, so a name listed twice leaves no entry behind.
  std::erase(profile.snapshots, fileName);
  // The file goes only once the profile no longer names it: deleted first, a failed save would
  // leave a profile whose listed snapshot is gone.
  if (saveProfile(profile)) return;
  TavroLibrary::removeSnapshot(library_, id, fileName);
}

void TavroIdentification::deleteProfile(const Uuid& id) {
  // The watch forgets the profile first, and its answer is applied at once, while the profile is
  // still in the list.
  showSnapshotSuggestion(watch_.forget(id, now()), std::nullopt);
  TavroLibrary::removeProfile(library_, id);
  if (active_.id == id) {
    // The pronoun stays as it was.
    editActive(id, [](ActiveTavroProfile& active) {
      active.id.reset();
      active.name.reset();
      active.color.reset();
    });
    // A choice made by hand would otherwise go on naming an id that no profile has.
    setTavroChoice("auto");
    detector_.reset();
    host_.refreshLines();
  }
  // removeProfile works on the library only; this reload is what takes the profile out of
  // profiles_.
  loadProfiles();
}

// The picture is written before the profile that lists it, so a saved profile does not name a file
// still to come. A fresh random id in the file name keeps it apart from earlier snapshots.
std::optional<std::string> TavroIdentification::addSnapshot(const BitmapImage& picture,
                                                            const Uuid& id) {
  const TavroProfile* found = findProfile(id);
  if (!found) return "That tavro is gone.";
  TavroProfile profile = *found;
  const std::string fileName = TavroLibrary::snapshotName(Uuid::random());
  if (!writeSnapshotPNG(picture, fileName, id)) return pictureFailure();
  profile.snapshots.push_back(fileName);
  if (auto failure = saveProfile(profile)) {
    // The profile does not name the file: it would only lie there.
    TavroLibrary::removeSnapshot(library_, id, fileName);
    return failure;
  }
  return std::nullopt;
}

// Creates the folder's picture first, then the profile that names it, and undoes the first step if
// the second fails. If the tavro was unknown, the new profile also becomes the active one;
// otherwise it is only stored.
std::optional<std::string> TavroIdentification::addTavro(const std::string& name,
                                                         TavroPronoun pronoun,
                                                         const BitmapImage& picture,
                                                         const CaptionColor& color) {
  const std::string normalized = TavroLibrary::normalizedName(name);
  if (normalized.empty()) return "Enter a name.";
  const Uuid id = Uuid::random();
  if (!writeSnapshotPNG(picture, std::string(TavroLibrary::firstSnapshotName), id)) {
    return pictureFailure();
  }
  const TavroProfile profile{id, normalized, color.hexString(),
                             {std::string(TavroLibrary::firstSnapshotName)}, pronoun};
  const bool wasUnknown = tavroUnknown_;
  // The start of the unknown streak, so the new profile also gets the lines spoken before it was
  // saved. Unknown since 40 s and saved at 52 s, the stretch begins at 40 s; with no recorded
  // start it begins now.
  const Date stretchStart = unknownSince_.value_or(now());
  if (auto failure = saveProfile(profile)) {
    // Nothing was stored: the new folder holds only the picture.
    TavroLibrary::removeProfile(library_, id);
    return failure;
  }
  if (wasUnknown) {
    unknownSince_.reset();
    detector_.force(id);
    // A distance of 0 rather than none lets the switch adopt this name for the transcript, as a
    // detection would.
    switchActiveProfile(profile, 0.0f, stretchStart, true);
    relabelUnassignedLines(profile);
  }
  return std::nullopt;
}

// Applies one update from the watch. The candidate is the picture held for a possible offer; the
// banner takes its own copy of it together with the profile's name.
void TavroIdentification::showSnapshotSuggestion(const SnapshotSuggestionUpdate& update,
                                                 std::optional<BitmapImage> picture) {
  if (const auto* offer = std::get_if<SnapshotSuggestionUpdates::Offer>(&update)) {
    // An open banner is not replaced, and without a held picture there is nothing to offer.
    if (snapshotSuggestion_ || !snapshotCandidate_) return;
    const TavroProfile* profile = findProfile(offer->profileID);
    if (!profile) return;
    // The candidate stays: the banner shows it until it is answered.
    snapshotSuggestion_ =
        SnapshotSuggestionBanner{offer->profileID, profile->name, *snapshotCandidate_};
    host_.published(TavroPublished::snapshotSuggestion);
    host_.log("snapshot suggestion shown");
  } else if (std::holds_alternative<SnapshotSuggestionUpdates::HoldFrame>(update)) {
    if (picture) snapshotCandidate_ = std::move(picture);
  } else if (std::holds_alternative<SnapshotSuggestionUpdates::DropFrame>(update)) {
    // While the banner is up its picture stays held; only a Clear takes both away.
    if (!snapshotSuggestion_) snapshotCandidate_.reset();
  } else if (std::holds_alternative<SnapshotSuggestionUpdates::Clear>(update)) {
    snapshotCandidate_.reset();
    // The host hears of a Clear only if a banner was showing.
    if (!snapshotSuggestion_) return;
    snapshotSuggestion_.reset();
    host_.published(TavroPublished::snapshotSuggestion);
  }
}

void TavroIdentification::resetSuggestions() {
  showSnapshotSuggestion(watch_.reset(), std::nullopt);
}

void TavroIdentification::acceptSnapshotSuggestion() {
  if (!snapshotSuggestion_) return;
  // The banner's own copy: the add reloads the profiles, and a failure keeps the banner as is.
  const SnapshotSuggestionBanner banner = *snapshotSuggestion_;
  // addSnapshot returns a text only on failure. Returning here leaves the banner up and the watch
  // untouched, so the user can try again.
  if (addSnapshot(banner.image, banner.profileID)) return;
  host_.log("snapshot suggestion added");
  showSnapshotSuggestion(watch_.accept(now()), std::nullopt);
}

void TavroIdentification::dismissSnapshotSuggestion() {
  host_.log("snapshot suggestion dismissed");
  showSnapshotSuggestion(watch_.dismiss(now()), std::nullopt);
}

// Publishes only on a real change, compared field by field, so callers may set the same profile
// repeatedly. The two setters below follow the same rule.
void TavroIdentification::setActive(ActiveTavroProfile active) {
  if (active_ == active) return;
  active_ = std::move(active);
  host_.published(TavroPublished::activeProfile);
}

void TavroIdentification::setTavroUnknown(bool unknown) {
  if (tavroUnknown_ == unknown) return;
  tavroUnknown_ = unknown;
  host_.published(TavroPublished::tavroUnknown);
}

void TavroIdentification::setTavroChoice(const std::string& choice) {
  if (tavroChoice_ == choice) return;
  tavroChoice_ = choice;
  host_.published(TavroPublished::tavroChoice);
}

}  // namespace quillory
