#pragma once

#include <filesystem>
#include <optional>

namespace quillory {

// The user's Desktop folder (XDG_DESKTOP_DIR), when that folder exists: Qt names one even
// when there is none.
std::optional<std::filesystem::path> userDesktopFolder();

}  // namespace quillory
