#pragma once

#include <string>

namespace quillory {

// A running application the user can choose as the tavro app; identified by its bundle ID
// (on Linux its desktop-file id, else its executable's name).
struct RunningApp {
  std::string bundleID;
  std::string name;

  bool operator==(const RunningApp&) const = default;
};

}  // namespace quillory
