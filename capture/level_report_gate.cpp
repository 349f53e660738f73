/*
 * Passes on a buffer's level only when more than `reportInterval` has gone by, and skips the RMS
 * work otherwise.
 */
#include "capture/level_report_gate.h"

namespace quillory {

void LevelReportGate::bufferHandedOn(const PCMBuffer& buffer,
                                     const std::function<void(float)>& onLevel) {
  double now = clock_.monotonicSeconds();
  if (lastLevel_ && !(now - *lastLevel_ > reportInterval)) return;
  lastLevel_ = now;
  if (onLevel) onLevel(rmsLevel(buffer));
}

}  // namespace quillory
