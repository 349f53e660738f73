#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

class Clock;
class SaveDialog;

// Where a report that could not be sent was left, and what the window says about it.
struct ZipFallbackOutcome {
  std::string status;
  std::optional<std::filesystem::path> savedFile;

  bool operator==(const ZipFallbackOutcome&) const = default;
};

// Saves the archive of a report that could not be sent: on the Desktop under a name no file
// has yet, else where the user picks in the save dialog; reveals the saved file.
class ZipFallback {
 public:
  using DesktopFolder = std::function<std::optional<std::filesystem::path>()>;
  using RevealFile = std::function<void(const std::filesystem::path&)>;

  static constexpr std::string_view fileName = "Quillory Bug Report.zip";
  // Names tried on the Desktop before it counts as full.
  static constexpr int maxDesktopNames = 100;

  ZipFallback(DesktopFolder desktop, SaveDialog& dialog, RevealFile reveal, const Clock& clock,
              std::string supportAddress);

  ZipFallbackOutcome save(std::string_view archive);

  // The Desktop names in the order they are tried: the plain name, then the name with the
  // whole seconds since 1970, then that name with " 2", " 3"... A file already there is never
  // replaced.
  static std::string desktopName(int attempt, long long secondsSince1970);

 private:
  std::optional<std::filesystem::path> saveOnDesktop(const std::filesystem::path& desktop,
                                                     std::string_view archive);

  DesktopFolder desktop_;
  SaveDialog& dialog_;
  RevealFile reveal_;
  const Clock& clock_;
  std::string supportAddress_;
};

}  // namespace quillory
