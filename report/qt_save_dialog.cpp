/*
 * Runs a modal dialog for choosing where to save the zip archive; chooseLocation blocks until it
 * closes and writes no file itself. Cancelling and an empty selection both give none.
 */
#include "report/qt_save_dialog.h"

#include <QFileDialog>
#include <QStringList>

namespace quillory {

std::optional<std::filesystem::path> QtSaveDialog::chooseLocation(
    const SaveDialogRequest& request) {
  QFileDialog dialog(parent_);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QStringLiteral("Zip archive (*.zip)"));
  // Added when the typed name has no suffix: "report" becomes "report.zip".
  dialog.setDefaultSuffix(QStringLiteral("zip"));
  // Without a folder the dialog keeps its own starting directory.
  if (request.folder) dialog.setDirectory(QString::fromStdString(request.folder->string()));
  dialog.selectFile(QString::fromStdString(request.suggestedName));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
  return std::filesystem::path(chosen.front().toStdString());
}

}  // namespace quillory
