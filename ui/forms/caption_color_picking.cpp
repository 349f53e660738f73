#include "ui/forms/caption_color_picking.h"

namespace quillory::CaptionColorPicking {

CaptionColor fromPicker(const std::optional<Components>& srgb) {
  if (!srgb) return CaptionColor::defaultTavro();
  // The constructor clamps every channel and turns a channel that is no number into 0.
  return CaptionColor(srgb->red, srgb->green, srgb->blue, srgb->alpha);
}

CaptionColor forWell(const std::optional<Components>& srgb) {
  const CaptionColor picked = fromPicker(srgb);
  return CaptionColor::fromHex(picked.hexString()).value_or(picked);
}

}  // namespace quillory::CaptionColorPicking
