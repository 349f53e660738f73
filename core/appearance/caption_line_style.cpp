/*
 * Picks the colour for one displayed line by parsing hex texts on each call, so a changed profile
 * colour also reaches lines stamped earlier.
 */
#include "core/appearance/caption_line_style.h"

namespace quillory::CaptionLineStyle {

CaptionColor color(Speaker speaker, const LineColorStamp& stamp,
                   const std::vector<TavroProfile>& profiles, const CaptionColor& tavroColor,
                   const CaptionColor& userColor) {
  if (speaker != Speaker::tavro) return userColor;
  if (!stamp.profileID) return tavroColor;
  for (const TavroProfile& profile : profiles) {
    if (profile.id != *stamp.profileID) continue;
    if (auto current = CaptionColor::fromHex(profile.colorHex)) return *current;
    // A matching profile whose hex does not parse ends the search; the stamped colour decides
    // then.
    break;
  }
  // A deleted profile's lines keep the colour they were given.
  return CaptionColor::fromHex(stamp.colorHex).value_or(tavroColor);
}

}  // namespace quillory::CaptionLineStyle
