/*
 * Links processes to their parents, finds descendants and names a process's program, all by
 * reading the numbered folders of /proc. A snapshot scans /proc once and then answers family
 * queries from memory, while the free family function takes a new snapshot per call. Processes can
 * end during a read, so what can't be read is skipped or answered with none.
 */
#include "platform/x11/process_tree.h"

#include <charconv>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

namespace quillory::x11::ProcessTree {

namespace fs = std::filesystem;

namespace {

// The whole text must be a number, which refuses /proc entries such as "self"; an empty or
// overflowing text gives none too.
std::optional<int32_t> numberOf(std::string_view text) {
  int32_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// The parent from /proc/PID/stat: the field after the command name, which may itself hold
// spaces and parentheses, so it is found after the last ')'.
std::optional<int32_t> parentOf(const fs::path& processDir) {
  std::ifstream file(processDir / "stat");
  std::string stat;
  if (!std::getline(file, stat)) return std::nullopt;
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // For "7 (a) b) S 1" the rest is " S 1", so the state reads S and the parent 1.
  std::istringstream rest(stat.substr(close + 1));
  std::string state;
  int32_t parent = 0;
  if (!(rest >> state >> parent)) return std::nullopt;
  return parent;
}

}  // namespace

Snapshot Snapshot::take() {
  Snapshot snapshot;
  std::error_code error;
  for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    const auto pid = numberOf(it->path().filename().native());
    if (!pid) continue;
    if (const auto parent = parentOf(it->path())) snapshot.children_.emplace(*parent, *pid);
  }
  return snapshot;
}

std::vector<int32_t> family(const std::vector<int32_t>& roots) {
  return Snapshot::take().family(roots);
}

std::vector<int32_t> processIDs() {
  std::vector<int32_t> pids;
  std::error_code error;
  for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    if (const auto pid = numberOf(it->path().filename().native())) pids.push_back(*pid);
  }
  return pids;
}

// A breadth-first walk in which seen gives each process one place, even when one root descends
// from another. Where 10 has the children 20 and 21, and 20 has 30, the root 10 gives 10, 20, 21,
// 30.
std::vector<int32_t> Snapshot::family(const std::vector<int32_t>& roots) const {
  std::vector<int32_t> result;
  std::set<int32_t> seen;
  std::deque<int32_t> pending;
  for (int32_t root : roots) {
    if (seen.insert(root).second) {
      result.push_back(root);
      pending.push_back(root);
    }
  }
  while (!pending.empty()) {
    const int32_t pid = pending.front();
    pending.pop_front();
    auto [first, last] = children_.equal_range(pid);
    for (auto it = first; it != last; ++it) {
      if (seen.insert(it->second).second) {
        result.push_back(it->second);
        pending.push_back(it->second);
      }
    }
  }
  return result;
}

std::optional<std::string> executableName(pid_t pid) {
  const fs::path dir = fs::path("/proc") / std::to_string(pid);
  std::error_code error;
  const fs::path exe = fs::read_symlink(dir / "exe", error);
  if (!error) {
    std::string name = exe.filename().string();
    constexpr std::string_view deleted = " (deleted)";
    // The kernel adds this suffix once the running file was removed or replaced; "app (deleted)"
    // becomes "app".
    if (name.size() > deleted.size() && name.ends_with(deleted)) {
      name.resize(name.size() - deleted.size());
    }
    if (!name.empty()) return name;
  }
  // Kernel threads have no readable exe link; comm still names them, though cut to 15 characters.
  std::ifstream comm(dir / "comm");
  std::string name;
  if (std::getline(comm, name) && !name.empty()) return name;
  return std::nullopt;
}

std::optional<std::string> flatpakID(pid_t pid) {
  // The path leads through the process's own root, where a Flatpak sandbox holds this file.
  std::ifstream info(fs::path("/proc") / std::to_string(pid) / "root" / ".flatpak-info");
  std::string line;
  bool inApplication = false;
  while (std::getline(info, line)) {
    if (!line.empty() && line.front() == '[') {
      inApplication = line == "[Application]";
      continue;
    }
    if (inApplication && line.starts_with("name=") && line.size() > 5) return line.substr(5);
  }
  return std::nullopt;
}

}  // namespace quillory::x11::ProcessTree
