#pragma once

#include <string>

namespace quillory {

// What the session's name handling keeps for tavro identification, main thread only; the rest
// of identification's state is the TavroIdentification component's.
struct TavroDetectionFields {
  // The last tavro name the user gave, and whether the model itself is writing a detected
  // name into tavroName just now (so that it is not taken for the user's).
  std::string manualTavroName;
  bool writingDetectedName = false;
};

}  // namespace quillory
