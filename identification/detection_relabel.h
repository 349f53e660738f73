#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/support/date.h"
#include "core/support/uuid.h"

namespace quillory {

struct DisplayLine;

// Which committed lines a detected switch, or the unknown declaration, takes over.
namespace DetectionRelabel {

// How far before the start of a detected stretch its lines reach.
inline constexpr double window = 1.0;

// The committed lines as parallel lists, one element per line, in display order.
struct LineViews {
  std::vector<bool> isTavro;
  std::vector<std::string> labels;
  std::vector<bool> hasProfile;
  std::vector<std::optional<Date>> startedAt;
  std::vector<std::optional<Date>> finalizedAt;
  std::vector<bool> settled;  // settledUnknown
  std::vector<std::optional<Uuid>> leaders;  // transitionalLeader

  static LineViews of(const std::vector<DisplayLine>& lines);
};

Date cutoff(Date since);
// Judged by the line's start, or its end when it has no start.
bool isRecent(std::optional<Date> startedAt, std::optional<Date> finalizedAt, Date cutoff);

// The tavro lines to relabel, ascending: every recent line, the live line (just committed by
// the caller's own finalizing), the unsettled lines of the trailing unassigned stretch, and
// those of its settled lines whose leader was `leader`. Lines of unequal-length views: none.
std::vector<std::size_t> plan(const LineViews& lines, Date cutoff,
                              std::optional<std::size_t> liveIndex, std::optional<Uuid> leader);

}  // namespace DetectionRelabel

}  // namespace quillory
