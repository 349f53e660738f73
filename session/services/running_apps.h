#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillory {

// One application the platform reports as running, in the platform's order.
struct RunningApplication {
  // Regular and accessory applications may be captioned; prohibited ones run in the
  // background only.
  enum class ActivationPolicy { regular, accessory, prohibited };

  std::optional<std::string> bundleID;
  std::optional<std::string> localizedName;
  ActivationPolicy activationPolicy = ActivationPolicy::regular;

  bool operator==(const RunningApplication&) const = default;
};

// The platform's running applications. Called on the main thread.
class RunningApps {
 public:
  virtual ~RunningApps() = default;

  virtual std::vector<RunningApplication> runningApplications() = 0;
  // Whether any application with exactly this identifier runs, whatever its policy.
  virtual bool isRunning(const std::string& bundleID) = 0;
  // This application's own identifier, when it has one.
  virtual std::optional<std::string> ownBundleID() = 0;
};

inline bool isAppRunning(RunningApps& apps, const std::string& bundleID) {
  return apps.isRunning(bundleID);
}

}  // namespace quillory
