#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "report/save_dialog.h"

namespace quillory::testing {

// The save dialog as a test scripts it: every request recorded, the same answer each time.
class ScriptedSaveDialog final : public SaveDialog {
 public:
  std::optional<std::filesystem::path> answer;
  std::function<void()> whileOpen;
  std::vector<SaveDialogRequest> requests;

  std::optional<std::filesystem::path> chooseLocation(const SaveDialogRequest& request) override {
    requests.push_back(request);
    if (whileOpen) whileOpen();
    return answer;
  }
};

}  // namespace quillory::testing
