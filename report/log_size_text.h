#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace quillory {

// "N bytes", "N.N KB" or "N.N MB" (1024-based, a full stop whatever the locale).
std::string logSizeText(std::uint64_t bytes);
// The size of the file at the path, or "Log file not found" when it cannot be read.
std::string logSizeText(const std::filesystem::path& file);

}  // namespace quillory
