/*
 * Flattens display lines into parallel lists and picks the positions to relabel, leaving the lines
 * themselves untouched. The bound from cutoff goes into plan, which weighs it together with the
 * live index and the unassigned stretch. The positions hold only while the lines keep their order
 * and number.
 */
#include "identification/detection_relabel.h"

#include <set>

#include "core/caption/display_line.h"
#include "identification/unassigned_tavro_stretch.h"

namespace quillory::DetectionRelabel {

// Each line adds one element to every list, which gives plan the equal lengths it checks for.
LineViews LineViews::of(const std::vector<DisplayLine>& lines) {
  LineViews views;
  for (const DisplayLine& line : lines) {
    views.isTavro.push_back(line.stream == Speaker::tavro);
    views.labels.push_back(line.speaker);
    views.hasProfile.push_back(line.stamp.profileID.has_value());
    views.startedAt.push_back(line.startedAt);
    views.finalizedAt.push_back(line.finalizedAt);
    views.settled.push_back(line.settledUnknown);
    views.leaders.push_back(line.transitionalLeader);
  }
  return views;
}

Date cutoff(Date since) {
  return addingSeconds(since, -window);
}

// The bound itself counts as recent. With a cutoff of 9.0, a line running from 8.5 to 9.5 is not
// recent, since its start decides; one with neither time never is.
bool isRecent(std::optional<Date> startedAt, std::optional<Date> finalizedAt, Date cutoff) {
  const std::optional<Date> time = startedAt ? startedAt : finalizedAt;
  return time && *time >= cutoff;
}

std::vector<std::size_t> plan(const LineViews& lines, Date cutoff,
                              std::optional<std::size_t> liveIndex, std::optional<Uuid> leader) {
  const std::size_t count = lines.isTavro.size();
  std::vector<std::size_t> taken;
  if (lines.labels.size() != count || lines.hasProfile.size() != count ||
      lines.startedAt.size() != count || lines.finalizedAt.size() != count) {
    return taken;
  }
  // Optional views: when they do not fit, every line counts as unsettled and leaderless.
  const bool useSettled = lines.settled.size() == count;
  const bool useLeaders = lines.leaders.size() == count;
  const std::vector<std::size_t> stretchList =
      UnassignedTavroStretch::indices(lines.isTavro, lines.labels, lines.hasProfile);
  const std::set<std::size_t> stretch(stretchList.begin(), stretchList.end());

  for (std::size_t i = 0; i < count; ++i) {
    if (!lines.isTavro[i]) continue;
    const bool settled = useSettled && lines.settled[i];
    const std::optional<Uuid> lineLeader = useLeaders ? lines.leaders[i] : std::nullopt;
    const bool inStretch = stretch.contains(i);
    // A recent or live line is taken even when settled. The test of `leader` itself matters: two
    // empty optionals compare equal, so without it a call with no leader would take every settled
    // line of the stretch that has none either.
    if (isRecent(lines.startedAt[i], lines.finalizedAt[i], cutoff) || liveIndex == i ||
        (inStretch && !settled) || (inStretch && settled && leader && lineLeader == leader)) {
      taken.push_back(i);
    }
  }
  return taken;
}

}  // namespace quillory::DetectionRelabel
