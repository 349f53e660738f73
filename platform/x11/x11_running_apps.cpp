/*
 * Finds running applications through the capture content, and for isRunning also through the
 * process list. Windowed applications are checked first; the processes are scanned when none
 * matches or the content throws. ownBundleID names the current process by its Flatpak id, else its
 * desktop entry, else its executable.
 */
#include "platform/x11/x11_running_apps.h"

#include <unistd.h>

#include "capture/audio/capture_content.h"
#include "platform/x11/desktop_entries.h"
#include "platform/x11/process_tree.h"

namespace quillory {

struct X11RunningApps::Impl {
  explicit Impl(CaptureContent& content) : content(content) {}

  // The identifier a process without a window of its own goes by: the one the capture
  // content gives a windowed process of it.
  bool processIs(pid_t pid, const std::string& bundleID,
                 const std::optional<x11::DesktopEntry>& entry) {
    // A Flatpak id settles the answer alone; such a process is not compared by executable.
    if (const auto flatpak = x11::ProcessTree::flatpakID(pid)) return *flatpak == bundleID;
    const auto executable = x11::ProcessTree::executableName(pid);
    if (!executable) return false;
    if (*executable == bundleID) return true;
    // Covers ids that differ from the program name: an entry "org.example.Player" with executable
    // "player" matches a process named "player".
    return entry && !entry->executable.empty() && entry->executable == *executable;
  }

  // Held by reference, so it must outlive this object.
  CaptureContent& content;
  x11::DesktopEntries desktopEntries;
};

X11RunningApps::X11RunningApps(CaptureContent& content)
    : impl_(std::make_unique<Impl>(content)) {}

X11RunningApps::~X11RunningApps() = default;

std::vector<RunningApplication> X11RunningApps::runningApplications() {
  std::vector<RunningApplication> apps;
  try {
    for (const auto& app : impl_->content.currentContentWithoutFamilies().applications) {
      apps.push_back({app.bundleID, app.name, RunningApplication::ActivationPolicy::regular});
    }
  } catch (const std::exception&) {
    // No display: nothing to offer. The permission flags tell the user why.
  }
  return apps;
}

bool X11RunningApps::isRunning(const std::string& bundleID) {
  // An empty id would otherwise match an application listed without one.
  if (bundleID.empty()) return false;
  try {
    for (const auto& app : impl_->content.currentContentWithoutFamilies().applications) {
      if (app.bundleID == bundleID) return true;
    }
  } catch (const std::exception&) {
    // Without a display the processes still tell.
  }
  // Looked up once before the scan, as it is the same for each process.
  const auto entry = impl_->desktopEntries.withID(bundleID);
  for (const int32_t pid : x11::ProcessTree::processIDs()) {
    if (impl_->processIs(pid, bundleID, entry)) return true;
  }
  return false;
}

std::optional<std::string> X11RunningApps::ownBundleID() {
  const pid_t self = getpid();
  if (auto flatpak = x11::ProcessTree::flatpakID(self)) return flatpak;
  const auto executable = x11::ProcessTree::executableName(self);
  if (!executable) return std::nullopt;
  if (const auto entry = impl_->desktopEntries.find(*executable, "", "")) return entry->id;
  return executable;
}

}  // namespace quillory
