/*
 * Tries the Desktop first, then the save dialog, and pairs each ending with a status text. On the
 * Desktop the archive goes into a temporary file that is then moved to the first free name; a
 * location from the dialog is written directly. A FileError from these writes either leads on to
 * the dialog or becomes the status, and savedFile stays empty unless a file was kept.
 */
#include "report/zip_fallback.h"

#include <cerrno>
#include <cmath>
#include <system_error>

#include "core/support/durable_file.h"
#include "report/save_dialog.h"
#include "runtime/clock.h"

namespace quillory {

ZipFallback::ZipFallback(DesktopFolder desktop, SaveDialog& dialog, RevealFile reveal,
                         const Clock& clock, std::string supportAddress)
    : desktop_(std::move(desktop)),
      dialog_(dialog),
      reveal_(std::move(reveal)),
      clock_(clock),
      supportAddress_(std::move(supportAddress)) {}

// With 1700000000 seconds, attempt 0 gives "Quillory Bug Report.zip", attempt 1 "Quillory Bug
// Report 1700000000.zip" and attempt 2 "Quillory Bug Report 1700000000 2.zip".
std::string ZipFallback::desktopName(int attempt, long long secondsSince1970) {
  const std::filesystem::path plain(fileName);
  if (attempt == 0) return plain.string();
  std::string name = plain.stem().string() + " " + std::to_string(secondsSince1970);
  if (attempt >= 2) name += " " + std::to_string(attempt);
  return name + plain.extension().string();
}

std::optional<std::filesystem::path> ZipFallback::saveOnDesktop(
    const std::filesystem::path& desktop, std::string_view archive) {
  std::filesystem::path temporary;
  try {
    // Created in the Desktop folder itself, so the move below stays within one directory.
    temporary = DurableFile::createTemporary(desktop, archive);
  } catch (const FileError&) {
    return std::nullopt;
  }
  const auto seconds = static_cast<long long>(std::floor(secondsSince1970(clock_.now())));
  for (int attempt = 0; attempt < maxDesktopNames; ++attempt) {
    const std::filesystem::path target = desktop / desktopName(attempt, seconds);
    try {
      DurableFile::move(temporary, target);
      return target;
    } catch (const FileError& error) {
      // Only a taken name is worth another attempt; other errors end the loop.
      if (error.code() != EEXIST) break;
    }
  }
  // No name worked: the error_code overload keeps a failed removal from throwing, so save() still
  // reaches the dialog.
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  return std::nullopt;
}

ZipFallbackOutcome ZipFallback::save(std::string_view archive) {
  const std::optional<std::filesystem::path> desktop = desktop_ ? desktop_() : std::nullopt;
  if (desktop) {
    if (auto saved = saveOnDesktop(*desktop, archive)) {
      if (reveal_) reveal_(*saved);
      return {"Couldn't send the report. It was saved on your Desktop. Email that zip to " +
                  supportAddress_ + ".",
              saved};
    }
  }
  const auto chosen = dialog_.chooseLocation(SaveDialogRequest{desktop, std::string(fileName)});
  if (!chosen) {
    return {"Mail isn't available, and the report was not saved. Email " + supportAddress_ +
                " if you can.",
            std::nullopt};
  }
  try {
    // The user picked this name and confirmed it in the dialog, so replacing is what they asked.
    DurableFile::replace(*chosen, archive);
  } catch (const FileError& error) {
    return {"Couldn't save the report. " + std::string(error.what()), std::nullopt};
  }
  if (reveal_) reveal_(*chosen);
  return {"Mail isn't available. Email the saved zip to " + supportAddress_ + ".", chosen};
}

}  // namespace quillory
