#pragma once

#include <optional>
#include <string>

#include "core/caption/speaker.h"
#include "core/support/date.h"

namespace quillory {

// One committed caption line.
struct TranscriptSegment {
  Speaker speaker = Speaker::tavro;
  std::string text;
  Date finalizedAt;
  // The recognition task whose hypothesis produced the line; none for typed notes.
  std::optional<int> task;
  // None for a line that starts afresh; "extend", "join", "short" or "open" for a line that
  // takes the place of the same speaker's previous line.
  std::optional<std::string> reason;

  bool operator==(const TranscriptSegment&) const = default;
};

}  // namespace quillory
