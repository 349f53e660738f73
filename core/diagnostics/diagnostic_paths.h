#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/support/date.h"

namespace quillory {

namespace DiagnosticPaths {

inline constexpr std::string_view productFolderName = "Quillory";

// The product folder inside the user's logs folder ($XDG_STATE_HOME), after taking over a
// folder left under the earlier title. Not created here.
std::filesystem::path directory(const std::filesystem::path& logs);

// "diagnostics-yyyy-MM-dd_HHmm.log": two runs started in the same minute share a file.
std::string fileName(Date date, const TimeZone& zone);

}  // namespace DiagnosticPaths

}  // namespace quillory
