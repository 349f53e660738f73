#pragma once

#include <optional>
#include <string>

#include "core/appearance/line_color_stamp.h"
#include "core/caption/speaker.h"
#include "core/support/date.h"
#include "core/support/uuid.h"

namespace quillory {

// One line of the shown transcript: a committed line, or a live partial line (no time).
struct DisplayLine {
  // "HH:mm:ss" of `finalizedAt`; empty while partial.
  std::string time;
  // The line's label.
  std::string speaker;
  Speaker stream = Speaker::tavro;
  std::string body;
  bool isPartial = false;
  LineColorStamp stamp;
  // When the line's stretch began, and when it was committed.
  std::optional<Date> startedAt;
  std::optional<Date> finalizedAt;
  // The tavro line was committed, or relabelled without a profile, while the tavro was unknown.
  bool settledUnknown = false;
  // For a line committed while the tavro was unknown: the profile that then led the detector.
  std::optional<Uuid> transitionalLeader;

  bool operator==(const DisplayLine&) const = default;
};

}  // namespace quillory
