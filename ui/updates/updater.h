#pragma once

#include <functional>
#include <string>

namespace quillory {

// What a check for updates found.
struct UpdateCheckResult {
  enum class Kind { newerVersion, upToDate, failed };
  Kind kind = Kind::failed;
  bool userInitiated = false;
  std::string version;  // newerVersion: the offered version
  std::string pageURL;  // newerVersion: the https page that describes it
  std::string message;  // failed: what went wrong, as a sentence

  bool operator==(const UpdateCheckResult&) const = default;
};

// The software updater: reads a signed feed and offers a newer version with a link to its
// page. It never downloads, installs or runs anything.
class Updater {
 public:
  virtual ~Updater() = default;

  // Begins the quiet check of the launch; only a newer version is reported from it.
  virtual void start() = 0;
  // The menu's check: every outcome is reported.
  virtual void checkForUpdates() = 0;
  // False while a check runs (or before start).
  virtual bool canCheckForUpdates() const = 0;

  // May be called on any thread.
  std::function<void()> onCanCheckChanged;
  // Main thread.
  std::function<void(const UpdateCheckResult&)> onResult;
};

}  // namespace quillory
