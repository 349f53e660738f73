/*
 * Settles label and stamp as one pair, taken whole from either the earlier line or the new one.
 */
#include "identification/tavro_join_identity.h"

#include "identification/unassigned_tavro_stretch.h"

namespace quillory::TavroJoinIdentity {

Identity resolve(std::string_view earlierLabel, const LineColorStamp& earlierStamp,
                 std::string_view newLabel, const LineColorStamp& newStamp) {
  // A new label other than the placeholder wins even without a profile.
  if (earlierStamp.profileID && !newStamp.profileID &&
      newLabel == UnassignedTavroStretch::defaultLabel) {
    return {std::string(earlierLabel), earlierStamp};
  }
  return {std::string(newLabel), newStamp};
}

}  // namespace quillory::TavroJoinIdentity
