#pragma once

#include <string>
#include <string_view>

#include "core/appearance/line_color_stamp.h"

namespace quillory {

// The identity of a tavro line that takes the place of the tavro's line before it.
namespace TavroJoinIdentity {

struct Identity {
  std::string label;
  LineColorStamp stamp;
  bool operator==(const Identity&) const = default;
};

// The new identity, except that a line which grows after the detector dropped its profile
// keeps the profile's name instead of falling back to the placeholder "Tavro".
Identity resolve(std::string_view earlierLabel, const LineColorStamp& earlierStamp,
                 std::string_view newLabel, const LineColorStamp& newStamp);

}  // namespace TavroJoinIdentity

}  // namespace quillory
