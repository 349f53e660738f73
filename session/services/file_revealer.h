#pragma once

#include <filesystem>

namespace quillory {

// The desktop's file manager.
class FileRevealer {
 public:
  virtual ~FileRevealer() = default;

  // A file manager window showing the file (or folder) selected in its folder.
  virtual void revealFile(const std::filesystem::path& file) = 0;
  // A file manager window showing the folder's contents.
  virtual void openFolder(const std::filesystem::path& folder) = 0;
};

}  // namespace quillory
