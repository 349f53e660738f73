#pragma once

#include <string>

#include "capture/audio/bitmap_image.h"
#include "core/support/uuid.h"

namespace quillory {

// The offer, shown in the main window, to add a picture of the tavro app's window to a profile
// as a further snapshot.
struct SnapshotSuggestionBanner {
  Uuid profileID;
  std::string name;   // the profile's name; a rename changes a shown banner in place
  BitmapImage image;  // the candidate picture

  bool operator==(const SnapshotSuggestionBanner&) const = default;
};

}  // namespace quillory
