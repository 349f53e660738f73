#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillory::BugReportLog {

// The diagnostic lines of one Send. They pass the log's rate limiter like every line.
std::string sendStarted(std::size_t archiveBytes);
std::string sendOk(std::string_view reportId);
inline constexpr std::string_view sendFailed = "bug report send failed";

// Text from outside the app, made safe for one log line: control characters (C0, DEL, C1)
// become escapes ("\n", "\r", "\t", else "\xHH" per byte of the character) and a backslash
// becomes "\\", so a server's id can neither break the line nor forge the next one.
std::string escapedForLog(std::string_view text);

}  // namespace quillory::BugReportLog
