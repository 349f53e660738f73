#pragma once

#include "report/save_dialog.h"

class QWidget;

namespace quillory {

// The save dialog as a modal QFileDialog over the given window (or none).
class QtSaveDialog final : public SaveDialog {
 public:
  explicit QtSaveDialog(QWidget* parent = nullptr) : parent_(parent) {}
  std::optional<std::filesystem::path> chooseLocation(const SaveDialogRequest& request) override;

 private:
  QWidget* parent_;
};

}  // namespace quillory
