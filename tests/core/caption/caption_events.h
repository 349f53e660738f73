#pragma once

#include <optional>
#include <string>

#include "core/caption/log_event.h"
#include "core/support/date.h"

// Short builders for the caption tests' expected events, at seconds after a fixed moment.
namespace quillory::testing {

inline const Date kCaptionBase = dateFromSeconds(1'800'000'000);

inline Date at(double seconds) {
  return addingSeconds(kCaptionBase, seconds);
}

inline LogEvent seg(Speaker speaker, std::string text, double seconds, std::optional<int> task,
                    std::optional<std::string> reason = std::nullopt) {
  return LogEvents::Segment{
      TranscriptSegment{speaker, std::move(text), at(seconds), task, std::move(reason)}};
}

inline LogEvent retract(Speaker speaker) {
  return LogEvents::RetractLast{speaker};
}

}  // namespace quillory::testing
