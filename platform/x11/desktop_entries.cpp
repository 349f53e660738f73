/*
 * Finds the installed application that a window or an id belongs to, from the .desktop files in
 * the user's and the system's application folders. find and withID take the mutex, let
 * refreshIfChanged rescan the folders if needed, then search the cached entries. Folder order
 * carries through the whole path: the user's folder comes first, so its entries hide later ones
 * with the same id and are matched first. Results are copies, so they outlive the lock and later
 * rescans.
 */
#include "platform/x11/desktop_entries.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace quillory::x11 {

namespace fs = std::filesystem;

namespace {

std::string trimmedValue(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return "";
  const auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

// The program an Exec line runs: its first word after "env" and VAR=value words.
std::string executableOfExec(std::string_view exec) {
  // For env LANG=C "/opt/My App/run" %U the words are env, LANG=C, /opt/My App/run and %U; the
  // first two are skipped and the result is "run". Quotes keep the space inside a word and are
  // themselves dropped.
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  for (char c : exec) {
    if (c == '"') {
      quoted = !quoted;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (!word.empty()) words.push_back(std::move(word));
      // The string was just moved from, so its content is unspecified until it is cleared.
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  size_t index = 0;
  if (index < words.size() && fs::path(words[index]).filename() == "env") {
    ++index;
    while (index < words.size() && words[index].find('=') != std::string::npos) ++index;
  }
  if (index >= words.size()) return "";
  return fs::path(words[index]).filename().string();
}

std::vector<fs::path> applicationFolders() {
  std::vector<fs::path> folders;
  const char* home = std::getenv("HOME");
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // XDG_DATA_HOME replaces the default under HOME rather than adding to it, and a variable set to
  // an empty string counts as unset.
  if (dataHome != nullptr && *dataHome != '\0') {
    folders.push_back(fs::path(dataHome) / "applications");
  } else if (home != nullptr && *home != '\0') {
    folders.push_back(fs::path(home) / ".local/share/applications");
  }
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  std::string dirs =
      dataDirs != nullptr && *dataDirs != '\0' ? dataDirs : "/usr/local/share:/usr/share";
  std::istringstream list(dirs);
  std::string dir;
  while (std::getline(list, dir, ':')) {
    if (!dir.empty()) folders.push_back(fs::path(dir) / "applications");
  }
  return folders;
}

fs::file_time_type stampOf(const fs::path& folder) {
  std::error_code error;
  const auto stamp = fs::last_write_time(folder, error);
  // A missing folder gets a fixed stamp, so it does not force a rescan on each call, yet its later
  // creation changes the stamp and does.
  return error ? fs::file_time_type::min() : stamp;
}

}  // namespace

std::optional<DesktopEntry> parseDesktopEntry(std::string id, std::string_view text) {
  DesktopEntry entry;
  entry.id = std::move(id);
  bool inMainGroup = false;
  bool isApplication = false;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Other groups, such as "[Desktop Action new-window]", have a Name and Exec of their own
      // that would overwrite the application's.
      inMainGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!inMainGroup) continue;
    // Splitting at the first "=" leaves later ones in the value, as in "Exec=env A=b prog".
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = trimmedValue(std::string_view(line).substr(0, equals));
    const std::string value = trimmedValue(std::string_view(line).substr(equals + 1));
    if (key == "Type") {
      isApplication = value == "Application";
    } else if (key == "Hidden" && value == "true") {
      return std::nullopt;
    } else if (key == "Name") {
      entry.name = value;
    } else if (key == "StartupWMClass") {
      entry.startupWMClass = value;
    } else if (key == "Exec") {
      entry.executable = executableOfExec(value);
    }
  }
  // Tested after the loop because Type may follow the other keys.
  if (!isApplication || entry.id.empty()) return std::nullopt;
  return entry;
}

// Takes no lock itself: the caller must hold mutex_.
void DesktopEntries::refreshIfChanged() {
  const auto folders = applicationFolders();
  // The stamps are read before the scan, so a folder that changes during it differs from its
  // stored stamp and is scanned again next time.
  std::vector<fs::file_time_type> stamps;
  for (const auto& folder : folders) stamps.push_back(stampOf(folder));
  if (loaded_ && folders == folders_ && stamps == stamps_) return;
  folders_ = folders;
  stamps_ = stamps;
  entries_.clear();
  std::set<std::string> seen;
  for (const auto& folder : folders) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
      if (!it->is_regular_file(error) || it->path().extension() != ".desktop") continue;
      // The id is the path below the folder with "/" turned into "-".
      std::string id = fs::relative(it->path(), folder, error).replace_extension().string();
      if (error) continue;
      for (char& c : id) {
        if (c == '/') c = '-';
      }
      // An id is marked as seen even when its file yields no entry, so a Hidden=true file in the
      // user's folder also removes the system entry of that id.
      if (seen.count(id) != 0) continue;
      std::ifstream file(it->path());
      std::stringstream text;
      text << file.rdbuf();
      seen.insert(id);
      if (auto entry = parseDesktopEntry(id, text.str())) entries_.push_back(std::move(*entry));
    }
  }
  loaded_ = true;
}

std::optional<DesktopEntry> DesktopEntries::find(std::string_view executable,
                                                 std::string_view windowClass,
                                                 std::string_view windowInstance) {
  std::lock_guard lock(mutex_);
  refreshIfChanged();
  // A declared window class is tried across all entries before any executable name, since several
  // entries may run the same program.
  for (const auto& entry : entries_) {
    if (!entry.startupWMClass.empty() &&
        (entry.startupWMClass == windowClass || entry.startupWMClass == windowInstance)) {
      return entry;
    }
  }
  // Entries without an Exec line have an empty executable, which an empty argument would match.
  if (executable.empty()) return std::nullopt;
  for (const auto& entry : entries_) {
    if (entry.executable == executable) return entry;
  }
  return std::nullopt;
}

std::optional<DesktopEntry> DesktopEntries::withID(std::string_view id) {
  std::lock_guard lock(mutex_);
  refreshIfChanged();
  for (const auto& entry : entries_) {
    // The id must match exactly and has no ".desktop" suffix: the file vendor/editor.desktop is
    // found as "vendor-editor".
    if (entry.id == id) return entry;
  }
  return std::nullopt;
}

}  // namespace quillory::x11
