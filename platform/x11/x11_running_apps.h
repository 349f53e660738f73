#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session/services/running_apps.h"

namespace quillory {

class CaptureContent;

// The running applications of an X11 desktop: the processes that own a viewable top-level
// window, as the screen-capture content names them (desktop-file id, else the executable).
// Whether an app runs also looks at every process in /proc, so an app with no window (a
// background player) still counts as running.
class X11RunningApps final : public RunningApps {
 public:
  explicit X11RunningApps(CaptureContent& content);
  ~X11RunningApps() override;

  // Empty when the display cannot be read.
  std::vector<RunningApplication> runningApplications() override;
  bool isRunning(const std::string& bundleID) override;
  std::optional<std::string> ownBundleID() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillory
