#pragma once

#include <string>
#include <variant>
#include <vector>

#include "core/caption/transcript_segment.h"
#include "core/support/date.h"

namespace quillory {

// What the caption session asks the transcript and the display to record.
namespace LogEvents {

struct Segment {
  TranscriptSegment segment;
  bool operator==(const Segment&) const = default;
};
// Take back that speaker's last line; the replacing segment follows in the same list.
struct RetractLast {
  Speaker speaker;
  bool operator==(const RetractLast&) const = default;
};
struct SessionStarted {
  Date at;
  bool operator==(const SessionStarted&) const = default;
};
struct SessionStopped {
  Date at;
  bool operator==(const SessionStopped&) const = default;
};
struct CaptureRestarted {
  Date at;
  std::string reason;
  bool operator==(const CaptureRestarted&) const = default;
};

}  // namespace LogEvents

using LogEvent = std::variant<LogEvents::Segment, LogEvents::RetractLast,
                              LogEvents::SessionStarted, LogEvents::SessionStopped,
                              LogEvents::CaptureRestarted>;

}  // namespace quillory
