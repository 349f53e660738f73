#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/date.h"

namespace quillory {

// Which diagnostic logs the start-up sweep removes: those older than 14 days, then the oldest
// until the rest fit in 100 MB. Only "diagnostics-*.log" files are ever chosen.
namespace DiagnosticRetention {

inline constexpr double maxAge = 1209600.0;  // 14 days, in seconds
inline constexpr int64_t maxTotalBytes = 104857600;
inline constexpr int64_t maxFileBytes = 10485760;
inline constexpr std::string_view capMessage =
    "diagnostic log reached the 10 MB cap; further lines for this file were not written";

struct File {
  std::string name;  // without the folder
  int64_t bytes = 0;
  Date modified;
  bool operator==(const File&) const = default;
};

// The names to delete, in the order of `files`.
std::vector<std::string> prune(const std::vector<File>& files, Date now);

// Deletes what prune names in the folder. Never fails: a missing folder ends the sweep, an
// unreadable entry counts as empty and modified now, a failed removal is skipped.
void apply(const std::filesystem::path& directory, Date now);

}  // namespace DiagnosticRetention

}  // namespace quillory
