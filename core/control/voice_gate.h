#pragma once

#include <optional>

#include "core/caption/speaker.h"
#include "core/support/date.h"

namespace quillory {

// Decides from the two audio levels which speaker owns the one shared recognizer. The tavro
// wins when both sides speak; an owner hands over only after 0.5 s of its own silence.
// `meTyped` is treated like `me`.
struct VoiceGate {
  static constexpr float speechLevel = 0.02f;    // a side at or above it is speaking
  static constexpr double handoffSilence = 0.5;  // seconds

  struct Handoff {
    std::optional<Speaker> previous;  // owner before the update
    std::optional<Speaker> current;   // owner after it
    bool commitPrevious = false;      // the previous owner lost the floor; commit its open speech
    bool operator==(const Handoff&) const = default;
  };

  std::optional<Speaker> owner;
  std::optional<Date> silenceBegan;  // when the owner's side fell silent

  Handoff update(Date now, float tavroLevel, float meLevel);
  void reset();

  bool operator==(const VoiceGate&) const = default;
};

}  // namespace quillory
