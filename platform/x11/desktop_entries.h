#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::x11 {

// One application entry of the freedesktop menu.
struct DesktopEntry {
  std::string id;    // "org.gnome.Calculator" for .../applications/org.gnome.Calculator.desktop
  std::string name;  // the untranslated Name
  std::string startupWMClass;  // empty when not given
  std::string executable;      // the base name of the Exec command, without env assignments

  bool operator==(const DesktopEntry&) const = default;
};

// An application entry from a .desktop file's text; none for other types or hidden entries.
std::optional<DesktopEntry> parseDesktopEntry(std::string id, std::string_view text);

// The entries of $XDG_DATA_HOME/applications and each $XDG_DATA_DIRS/applications (earlier
// folders win for the same id), read again only when a folder changed.
class DesktopEntries {
 public:
  // The entry whose StartupWMClass is the window's class or instance, else whose Exec names
  // the executable.
  std::optional<DesktopEntry> find(std::string_view executable, std::string_view windowClass,
                                   std::string_view windowInstance);
  std::optional<DesktopEntry> withID(std::string_view id);

 private:
  void refreshIfChanged();

  std::mutex mutex_;
  std::vector<std::filesystem::path> folders_;
  std::vector<std::filesystem::file_time_type> stamps_;
  std::vector<DesktopEntry> entries_;
  bool loaded_ = false;
};

}  // namespace quillory::x11
