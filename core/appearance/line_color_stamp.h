#pragma once

#include <optional>
#include <string>

#include "core/support/uuid.h"

namespace quillory {

// The colour one committed line was given.
struct LineColorStamp {
  // The tavro profile whose colour the line took; none for the user's lines and for tavro lines
  // without a profile.
  std::optional<Uuid> profileID;
  // The colour as CaptionColor::hexString().
  std::string colorHex;

  bool operator==(const LineColorStamp&) const = default;
};

}  // namespace quillory
