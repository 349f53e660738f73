/*
 * Turns caption events into one-line text, with the segment event wrapping the output of the
 * general segment printer. Each overload has to stay in the namespace of its argument type to be
 * found.
 */
#pragma once

#include <ostream>
#include <string>

#include "core/caption/log_event.h"
#include "core/support/date.h"

// Readable test failures for caption events (found by googletest through argument lookup).
namespace quillory {

// `inline` lets several test sources include this header without duplicate definitions at link
// time.
inline std::string printedSeconds(Date date) {
  return std::to_string(secondsSince1970(date));
}

// A missing task or reason prints as "none".
inline void PrintTo(const TranscriptSegment& s, std::ostream* os) {
  *os << toText(s.speaker) << " \"" << s.text << "\" at " << printedSeconds(s.finalizedAt)
      << " task " << (s.task ? std::to_string(*s.task) : "none") << " reason "
      << s.reason.value_or("none");
}

namespace LogEvents {

inline void PrintTo(const Segment& e, std::ostream* os) {
  *os << "segment(";
  // Qualified because the overloads in this namespace hide the outer name from ordinary lookup.
  quillory::PrintTo(e.segment, os);
  *os << ")";
}
inline void PrintTo(const RetractLast& e, std::ostream* os) {
  *os << "retractLast(" << toText(e.speaker) << ")";
}
inline void PrintTo(const SessionStarted& e, std::ostream* os) {
  *os << "sessionStarted(" << printedSeconds(e.at) << ")";
}
inline void PrintTo(const SessionStopped& e, std::ostream* os) {
  *os << "sessionStopped(" << printedSeconds(e.at) << ")";
}
inline void PrintTo(const CaptureRestarted& e, std::ostream* os) {
  *os << "captureRestarted(" << printedSeconds(e.at) << ", " << e.reason << ")";
}

}  // namespace LogEvents
}  // namespace quillory
