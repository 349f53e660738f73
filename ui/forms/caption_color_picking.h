#pragma once

#include <optional>

#include "core/appearance/caption_color.h"

namespace quillory {

// How a colour chosen in a colour picker becomes a caption colour.
namespace CaptionColorPicking {

// The picked colour's components in sRGB; any of them may lie outside 0...1 (an extended-range
// colour) or be no number.
struct Components {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
};

// Each component clamped to 0...1 (no number gives 0); a colour that could not be converted to
// sRGB (none) gives the default tavro colour.
CaptionColor fromPicker(const std::optional<Components>& srgb);

// What a colour well of the settings stores: the picked colour with every channel rounded to a
// whole step of 1/255, the way its hex text holds it.
CaptionColor forWell(const std::optional<Components>& srgb);

}  // namespace CaptionColorPicking

}  // namespace quillory
