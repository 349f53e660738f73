// What a judged picture does: its diagnostic line, the timing of agreements and unknown
// streaks, switching the active profile and entering the unknown state.
#include "core/caption/speaker.h"
#include "core/support/text.h"
#include "identification/detection_tick_line.h"
#include "identification/tavro_identification.h"
#include "identification/tavro_profile_texts.h"

namespace quillory {

// Turns the detector's result for one picture into session state. Each tick refreshes the leader
// and moves the start times of the current agreement or unknown streak; a tick that completes one
// calls switchActiveProfile or enterUnknown with that start time. Both commit the open line before
// replacing the active profile, then relabel back to the start of the stretch, so words heard
// while the detector was still deciding get the right label too.
void TavroIdentification::logDetectTick(const std::string& window, int width, int height,
                                        std::optional<double> age, std::optional<float> drift,
                                        const DetectionTick& tick) {
  host_.log(DetectionTickLine::text(window, width, height, age, drift, tick,
                                    [this](const std::optional<Uuid>& id) { return profileName(id); }));
}

// The clock is read once, so all times set by one tick agree. agreementStarted_ and unknownSince_
// mark the first tick of a streak, and later ticks of that streak must not move them, because
// relabelling reaches back to them.
void TavroIdentification::applyDetectionTiming(const DetectionTick& tick) {
  unknownLeader_ = TavroDetector::leader(tick.best, tick.bestDistance);
  const Date at = now();
  const DetectionStep& step = tick.step;
  if (const auto* agreeing = std::get_if<DetectionSteps::Agreeing>(&step)) {
    if (agreeing->count == 1) {
      agreementStarted_ = at;
      unknownSince_.reset();
    } else if (!tavroUnknown_) {
      unknownSince_.reset();
    }
  } else if (const auto* switched = std::get_if<DetectionSteps::Switched>(&step)) {
    // A switch decided on a single picture starts now. Otherwise it starts with the first agreeing
    // picture: agreement from 10.0 s and a switch at 11.0 s with count 3 give 10.0 s.
    const Date stretchStart = switched->count < 2 ? at : agreementStarted_.value_or(at);
    agreementStarted_.reset();
    unknownSince_.reset();
    // A decision for a profile deleted meanwhile adopts nothing.
    if (tick.decision) {
      if (const TavroProfile* found = findProfile(*tick.decision)) {
        // Copied because the switch calls out to the host, and the found pointer lasts only as
        // long as the current list.
        const TavroProfile profile = *found;
        switchActiveProfile(profile, tick.bestDistance, stretchStart, false);
      }
    }
  } else if (const auto* unknown = std::get_if<DetectionSteps::Unknown>(&step)) {
    if (unknown->count == 1) unknownSince_ = at;
  } else if (std::holds_alternative<DetectionSteps::Ignored>(step)) {
    if (!tavroUnknown_) unknownSince_.reset();
  } else if (std::holds_alternative<DetectionSteps::Holding>(step)) {
    agreementStarted_.reset();
    unknownSince_.reset();
  } else if (std::holds_alternative<DetectionSteps::BecameUnknown>(step)) {
    // Falls back to this tick when no streak start was recorded.
    const Date streakStart = unknownSince_.value_or(at);
    unknownSince_ = streakStart;
    enterUnknown(streakStart);
  }
}

// Tells whether the hypothesis became a line by comparing the list's size before and after: from 7
// lines to 8 gives index 7. Without a running capture nothing is committed and the result is none.
std::optional<size_t> TavroIdentification::commitLiveLine() {
  const size_t before = host_.committedLines().size();
  if (host_.isCapturing()) host_.commitTavroHypothesis();
  const size_t after = host_.committedLines().size();
  if (after > before) return after - 1;
  return std::nullopt;
}

void TavroIdentification::switchActiveProfile(const TavroProfile& profile,
                                              std::optional<float> distance,
                                              std::optional<Date> stretchStart,
                                              bool fromSavedSnapshot) {
  // Must be read before setActive. Entering the unknown state empties active_, so a profile that
  // comes back afterwards counts as a new switch.
  const bool same = active_.id == profile.id;
  // A forced switch never adopts the name.
  const bool adoptName = distance.has_value() && !adoptedDetectedName_;
  // Read before adoptTavroName below can fill in the name.
  const bool blankName = SpeakerLabel::isBlank(host_.tavroName());
  // The first adoption of a session, from no profile and not unknown, keeps the line open.
  if (!same && (active_.id || tavroUnknown_)) host_.sealTavroLine();
  // Words heard so far are committed under the old name.
  const std::optional<size_t> liveIndex = same ? std::nullopt : commitLiveLine();
  if (adoptName) {
    adoptedDetectedName_ = true;
    if (blankName) relabelDefaultTavroLines(profile.name);
    host_.renameTranscriptForTavro(profile.name);
  }
  // Cleared only now, because the sealing and the commit above still depend on the old state.
  setTavroUnknown(false);
  unknownSince_.reset();
  setActive(ActiveTavroProfile{profile.id, profile.name, colorOf(profile), profile.pronoun});
  // When the profile is already active the host's current name is kept, so a repeated switch does
  // not overwrite it.
  host_.adoptTavroName(same ? host_.tavroName() : profile.name, /*detected=*/true);
  if (stretchStart && !same) relabelDetectedStretch(profile, *stretchStart, liveIndex);
  host_.refreshLines();
  if (fromSavedSnapshot) {
    host_.log("tavro detected: " + profile.name + " from the saved snapshot");
  } else if (distance) {
    host_.log("tavro detected: " + profile.name + " distance=" + Text::fixed(*distance, 3));
  } else if (!same) {
    host_.log("tavro forced: " + profile.name);
  }
}

// The unknown flag is set before the open line is committed, and the active profile is emptied
// only after it.
void TavroIdentification::enterUnknown(Date streakStart) {
  host_.sealTavroLine();
  setTavroUnknown(true);
  // Committed while unknown: the line is settled, with the leader of the moment.
  const std::optional<size_t> liveIndex = commitLiveLine();
  setActive(ActiveTavroProfile{});
  setTavroUnknown(true);
  host_.log("add tavro prompt shown");
  const std::string name = TavroCaptionName::cleaned(tavroChoice_ == "auto", host_.tavroName());
  host_.adoptTavroName(name, /*detected=*/true);
  // A stamp without a profile id, in the host's default colour, marks the stretch as belonging to
  // no profile.
  const LineColorStamp stamp{std::nullopt, host_.tavroColor().hexString()};
  relabelTavroStretch(name, stamp, streakStart, liveIndex, std::nullopt);
  host_.refreshLines();
  host_.log("detect unknown");
}

}  // namespace quillory
