#pragma once

#include <string>

namespace quillory::x11 {

// Whether the display (empty: $DISPLAY) answers and has the Composite extension, which the
// tavro window's pictures need: the screen-capture permission of this desktop.
bool screenCaptureAvailable(const std::string& displayName = "");

}  // namespace quillory::x11
