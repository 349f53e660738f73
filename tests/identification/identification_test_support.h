#pragma once

#include <optional>
#include <ostream>

#include "core/support/uuid.h"
#include "identification/snapshot_suggestion_watch.h"
#include "identification/tavro_detector.h"

// Test profile ids, and readable test failures for the identification values (printers found by
// googletest through argument lookup).
namespace quillory {

// Test profiles named by one letter: 'A' is "AAAAAAAA-AAAA-…", so the letters' order is the
// order of the ids' texts.
inline Uuid profileId(char letter) {
  std::string text = "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX";
  for (char& c : text) {
    if (c == 'X') c = letter;
  }
  return *Uuid::fromText(text);
}

inline void PrintTo(const Uuid& id, std::ostream* os) {
  *os << id.text();
}

namespace DetectionSteps {
inline void PrintTo(const Agreeing& s, std::ostream* os) {
  *os << "agreeing(" << s.count << ")";
}
inline void PrintTo(const Switched& s, std::ostream* os) {
  *os << "switched(" << s.count << ")";
}
inline void PrintTo(const Unknown& s, std::ostream* os) {
  *os << "unknown(" << s.count << ")";
}
inline void PrintTo(const Ignored&, std::ostream* os) {
  *os << "ignored";
}
inline void PrintTo(const Holding&, std::ostream* os) {
  *os << "holding";
}
inline void PrintTo(const BecameUnknown&, std::ostream* os) {
  *os << "becameUnknown";
}
}  // namespace DetectionSteps

namespace SnapshotSuggestionUpdates {
inline void PrintTo(const Offer& u, std::ostream* os) {
  *os << "offer(" << u.profileID.text() << ")";
}
inline void PrintTo(const Unchanged&, std::ostream* os) {
  *os << "unchanged";
}
inline void PrintTo(const HoldFrame&, std::ostream* os) {
  *os << "holdFrame";
}
inline void PrintTo(const DropFrame&, std::ostream* os) {
  *os << "dropFrame";
}
inline void PrintTo(const Clear&, std::ostream* os) {
  *os << "clear";
}
}  // namespace SnapshotSuggestionUpdates

}  // namespace quillory
