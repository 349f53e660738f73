#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry/window_frame_restore.h"
#include "core/geometry/window_rect.h"

namespace quillory {

// The exact diagnostic lines of the main window's frame machinery. Every line starts with
// "window " and the mode label; rectangles are in WindowRect's text form and stored texts are
// quoted.
namespace WindowFrameLog {

std::string_view modeLabel(bool mini);  // "mini" or "full"
// "visible=<rect> full=<rect>" per screen, joined by "; "; "none" for no screens.
std::string screens(const std::vector<ScreenFrames>& screens);

std::string save(bool mini, std::string_view why, const WindowRect& settled,
                 std::string_view wrote);
std::string restore(bool mini, std::string_view why, std::string_view read,
                    const WindowRect& applied, const std::vector<ScreenFrames>& screens);
std::string correction(bool mini, std::string_view why, std::string_view read,
                       const WindowRect& applied, const std::vector<ScreenFrames>& screens);
std::string skip(bool mini, std::string_view why, const std::optional<WindowRect>& settled = {},
                 const std::optional<std::string>& read = {},
                 const std::optional<std::vector<ScreenFrames>>& screens = {});

}  // namespace WindowFrameLog

}  // namespace quillory
