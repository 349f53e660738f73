#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "session/services/file_revealer.h"

namespace quillory {

// Shows files and folders in the desktop's file manager through the freedesktop FileManager1
// interface on the session bus (ShowItems selects a file, ShowFolders opens a folder). When no
// file manager answers, the folder is opened as a URL (QDesktopServices) instead.
class FileManagerRevealer final : public FileRevealer {
 public:
  // An empty address means the session bus.
  explicit FileManagerRevealer(std::string busAddress = "");
  ~FileManagerRevealer() override;

  void revealFile(const std::filesystem::path& file) override;
  void openFolder(const std::filesystem::path& folder) override;

  // How a folder opens without a file manager on the bus; QDesktopServices by default.
  std::function<void(const std::filesystem::path&)> openWithoutFileManager;

 private:
  bool call(const char* method, const std::filesystem::path& path);

  std::string busAddress_;
  std::string connectionName_;
};

}  // namespace quillory
