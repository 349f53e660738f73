#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

// What /proc tells about running processes.
namespace quillory::x11::ProcessTree {

// The parent links of all processes at one moment.
class Snapshot {
 public:
  static Snapshot take();
  // The roots (each once, in the given order) and then every living descendant, nearest
  // first.
  std::vector<int32_t> family(const std::vector<int32_t>& roots) const;

 private:
  std::multimap<int32_t, int32_t> children_;
};

std::vector<int32_t> family(const std::vector<int32_t>& roots);
// Every process now.
std::vector<int32_t> processIDs();

// The executable's base name ("firefox-esr"), from /proc/PID/exe, else the process name.
std::optional<std::string> executableName(pid_t pid);

// The Flatpak application id of a sandboxed process, when it is one.
std::optional<std::string> flatpakID(pid_t pid);

}  // namespace quillory::x11::ProcessTree
