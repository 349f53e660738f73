#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "report/report_shot.h"

namespace quillory {

// Turning one picked or dropped file into a shot for the report.
namespace ScreenshotAttachment {

inline constexpr std::string_view tooManyMessage = "You can attach up to 3 screenshots.";
inline constexpr std::string_view unreadableMessage = "Couldn't read that file.";
inline constexpr std::string_view wrongKindMessage =
    "Only PNG, JPEG, HEIC, and GIF screenshots can be attached.";
inline constexpr std::string_view unpreparedMessage =
    "Couldn't prepare that screenshot. Each one must stay under 5 MB.";
inline constexpr std::string_view unshownMessage = "Couldn't show that screenshot.";

// The largest source file read, far above any real screenshot: a larger one would hold the
// window, and gigabytes of memory, while it loads.
inline constexpr size_t maxSourceBytes = size_t{256} << 20;

// The new shot to append to `attached`, or the error text to show. The file must be a regular
// file of at most `maxSourceBytes`; its first bytes decide its kind before the rest of it is
// read.
std::variant<ReportShot, std::string> attach(const std::vector<ReportShot>& attached,
                                             const std::filesystem::path& file);

}  // namespace ScreenshotAttachment

}  // namespace quillory
