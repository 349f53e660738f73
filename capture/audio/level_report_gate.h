#pragma once

#include <functional>
#include <optional>

#include "capture/audio/pcm_buffer.h"
#include "runtime/clock.h"

namespace quillory {

// Level meters get at most one report per 0.08 s, and only while buffers arrive; when audio
// stops the last reported level stays. Each capture keeps one for its whole life.
class LevelReportGate {
 public:
  static constexpr double reportInterval = 0.08;

  explicit LevelReportGate(const Clock& clock) : clock_(clock) {}

  // Call for every buffer a capture hands on. When a report is due, onLevel (if set) gets
  // the buffer's RMS; the report time is taken even without a callback.
  void bufferHandedOn(const PCMBuffer& buffer, const std::function<void(float)>& onLevel);

 private:
  const Clock& clock_;
  // Monotonic seconds of the last report; none at first, so the first buffer reports. Wall
  // time would silence the meters for as long as the user sets the clock back.
  std::optional<double> lastLevel_;
};

}  // namespace quillory
