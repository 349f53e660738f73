#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quillory {

// What the save dialog for a report archive opens with.
struct SaveDialogRequest {
  std::optional<std::filesystem::path> folder;  // the Desktop, when there is one
  std::string suggestedName;

  bool operator==(const SaveDialogRequest&) const = default;
};

// A modal save dialog for zip archives (folders may be created in it).
class SaveDialog {
 public:
  virtual ~SaveDialog() = default;
  // The location the user confirmed, or none when they cancelled.
  virtual std::optional<std::filesystem::path> chooseLocation(const SaveDialogRequest& request) = 0;
};

}  // namespace quillory
