#include "capture/audio/level_report_gate.h"

#include <cmath>

namespace quillory {

void LevelReportGate::bufferHandedOn(const PCMBuffer& buffer,
                                     const std::function<void(float)>& onLevel) {
  double now = clock_.monotonicSeconds();
  // Compared in whole nanoseconds, so a gap of exactly the interval never passes on the
  // rounding of two clock readings.
  if (lastLevel_ &&
      !(std::llround((now - *lastLevel_) * 1e9) > std::llround(reportInterval * 1e9))) {
    return;
  }
  lastLevel_ = now;
  if (onLevel) onLevel(rmsLevel(buffer));
}

}  // namespace quillory
