#pragma once

#include <vector>

#include "core/appearance/caption_color.h"
#include "core/appearance/line_color_stamp.h"
#include "core/appearance/tavro_profile.h"
#include "core/caption/speaker.h"

namespace quillory {

namespace CaptionLineStyle {

// The colour a displayed line is drawn in: the user's lines in the user colour; a tavro line in
// its stamped profile's current colour while that profile exists, in the tavro colour when it
// has no profile, else in the colour it was stamped with.
CaptionColor color(Speaker speaker, const LineColorStamp& stamp,
                   const std::vector<TavroProfile>& profiles, const CaptionColor& tavroColor,
                   const CaptionColor& userColor);

}  // namespace CaptionLineStyle

}  // namespace quillory
