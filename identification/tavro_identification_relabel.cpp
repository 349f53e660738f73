// Committed tavro lines taking a newly learned identity, on screen and in the transcript.
#include <exception>

#include "core/caption/speaker.h"
#include "core/transcript/transcript_log_writer.h"
#include "core/transcript/transcript_paths.h"
#include "identification/detection_relabel.h"
#include "identification/tavro_identification.h"
#include "identification/tavro_profile_texts.h"
#include "identification/unassigned_tavro_stretch.h"

namespace quillory {

// Files a line under the label it still carries, so callers run this before they overwrite
// line.speaker; afterwards the key would be the new label and the transcript lines could not be
// found by their old one.
void TavroIdentification::addToGroups(RelabelGroups& groups, const DisplayLine& line) const {
  // The time and text a line was written with find it in the file.
  if (!line.finalizedAt) return;
  groups[line.speaker].emplace_back(
      TranscriptPaths::timestamp(*line.finalizedAt, host_.transcript().timeZone()), line.body);
}

// Makes one transcript call per old label. Both callers have already changed the committed lines
// by this point, so a failed write leaves the new label on them.
void TavroIdentification::writeRelabels(const RelabelGroups& groups, const std::string& label) {
  for (const auto& [oldLabel, lines] : groups) {
    // Caught per group: a failure is logged and the remaining old labels are still tried.
    try {
      host_.transcript().relabelLines(lines, oldLabel, label);
    } catch (const std::exception& error) {
      host_.log(std::string("transcript relabel failed: ") + error.what());
    }
  }
}

void TavroIdentification::relabelUnassignedLines(const TavroProfile& profile) {
  const std::string label =
      SpeakerLabel::displayName(profile.name, TavroCaptionName::defaultName);
  const LineColorStamp stamp{profile.id, colorOf(profile).hexString()};
  std::vector<DisplayLine>& committed = host_.committedLines();
  // The views are taken before the loop below changes labels and stamps, so the choice of lines
  // rests on their state before this call.
  const auto views = DetectionRelabel::LineViews::of(committed);
  const auto indices = UnassignedTavroStretch::indices(views.isTavro, views.labels,
                                                       views.hasProfile);
  if (indices.empty()) return;
  RelabelGroups groups;
  for (const size_t index : indices) {
    DisplayLine& line = committed[index];
    // Lines settled while the tavro was unknown keep that identity.
    if (line.settledUnknown) continue;
    // Label and profile id must both match for a line to be left alone, since two profiles can
    // share one name; a line with the same label but another profile still gets the new stamp.
    if (line.speaker == label && line.stamp.profileID == profile.id) continue;
    addToGroups(groups, line);
    line.speaker = label;
    line.stamp = stamp;
  }
  writeRelabels(groups, label);
  host_.log("transcript relabeled " + std::to_string(indices.size()) +
            " unassigned tavro lines to " + label);
  host_.refreshLines();
}

// Works by label alone: stamps stay as they are, and the transcript is changed by one relabelAll
// call instead of line by line.
void TavroIdentification::relabelDefaultTavroLines(const std::string& name) {
  const std::string label = SpeakerLabel::displayName(name, TavroCaptionName::defaultName);
  // A name that displays as the placeholder itself leaves nothing to rename.
  if (label == TavroCaptionName::defaultName) return;
  for (DisplayLine& line : host_.committedLines()) {
    // The stream is checked too, so a line of another stream that happens to carry the same label
    // keeps it.
    if (line.stream == Speaker::tavro && line.speaker == TavroCaptionName::defaultName) {
      line.speaker = label;
    }
  }
  try {
    host_.transcript().relabelAll(TavroCaptionName::defaultName, label);
  } catch (const std::exception& error) {
    host_.log(std::string("transcript relabel failed: ") + error.what());
  }
}

void TavroIdentification::relabelDetectedStretch(const TavroProfile& profile, Date stretchStart,
                                                 std::optional<size_t> liveIndex) {
  const std::string label =
      SpeakerLabel::displayName(profile.name, TavroCaptionName::defaultName);
  const LineColorStamp stamp{profile.id, colorOf(profile).hexString()};
  relabelTavroStretch(label, stamp, stretchStart, liveIndex, profile.id);
}

// Serves both outcomes: a stamp with a profile id assigns the stretch to that profile, while one
// without an id settles it as unknown, which relabelUnassignedLines later passes over.
void TavroIdentification::relabelTavroStretch(const std::string& label,
                                              const LineColorStamp& stamp, Date stretchStart,
                                              std::optional<size_t> liveIndex,
                                              std::optional<Uuid> leader) {
  const Date cutoff = DetectionRelabel::cutoff(stretchStart);
  std::vector<DisplayLine>& committed = host_.committedLines();
  const auto planned =
      DetectionRelabel::plan(DetectionRelabel::LineViews::of(committed), cutoff, liveIndex, leader);
  RelabelGroups groups;
  int count = 0;
  for (const size_t index : planned) {
    DisplayLine& line = committed[index];
    // Two absent profile ids compare equal, so an unstamped line that already has the label is
    // skipped too, and its settledUnknown flag stays unchanged.
    if (line.speaker == label && line.stamp.profileID == stamp.profileID) continue;
    addToGroups(groups, line);
    line.speaker = label;
    line.stamp = stamp;
    // Relabelled without a profile, the line is settled as unknown; with one, no longer.
    line.settledUnknown = !stamp.profileID.has_value();
    ++count;
  }
  writeRelabels(groups, label);
  host_.log("transcript relabeled " + std::to_string(count) + " lines to " + label + " since " +
            host_.displayTime(cutoff));
}

}  // namespace quillory
