#include "core/transcript/app_folder.h"

#include <cstdio>

#include "core/support/durable_file.h"

namespace quillory::AppFolder {

std::filesystem::path url(const std::filesystem::path& parent) {
  const auto current = parent / productName;
  const auto earlier = parent / earlierName;
  if (DurableFile::exists(earlier) && !DurableFile::exists(current)) {
    // A failed move leaves both as they were; the writer then creates the new folder.
    try {
      DurableFile::move(earlier, current);
    } catch (const FileError&) {
    }
  }
  return current;
}

}  // namespace quillory::AppFolder
