/*
 * Asks Qt for the Desktop path and returns it only if it is a directory; a failed check gives
 * none, since the error-code overload doesn't throw.
 */
#include "report/desktop_folder.h"

#include <QStandardPaths>
#include <system_error>

namespace quillory {

std::optional<std::filesystem::path> userDesktopFolder() {
  const QString location = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (location.isEmpty()) return std::nullopt;
  const std::filesystem::path folder = location.toStdString();
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
  return folder;
}

}  // namespace quillory
