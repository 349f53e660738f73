#pragma once

#include <optional>
#include <string>

#include "capture/audio/bitmap_image.h"
#include "core/support/date.h"
#include "core/support/uuid.h"
#include "runtime/scheduler.h"

namespace quillory {

// What tavro identification keeps in the session model beside the published fields of
// SessionState, main thread only.
struct TavroDetectionFields {
  // The last tavro name the user gave, and whether the model itself is writing a detected
  // name into tavroName just now (so that it is not taken for the user's).
  std::string manualTavroName;
  bool writingDetectedName = false;
  bool adoptedDetectedName = false;
  bool retriedEmptyPrints = false;
  std::optional<Date> agreementStarted;
  std::optional<Date> unknownSince;
  // The profile that led the detector before it turned unknown.
  std::optional<Uuid> unknownLeader;
  std::optional<BitmapImage> snapshotCandidate;
  // The session's detection loop.
  CancelHandle detectWatch;
};

}  // namespace quillory
