#pragma once

#include <functional>
#include <string>
#include <vector>

#include "session/services/settings_opener.h"

namespace quillory {

// Where a permission is granted on this desktop. The microphone is the sound settings: the
// first of the desktop's sound-settings programs that is installed (GNOME's, KDE's, then
// pavucontrol), started on its own. The other permissions have no settings page on an X11
// desktop; for them, and for a desktop without a sound-settings program, `showInApp` tells the
// user in the app what the permission needs here.
class DesktopSettingsOpener final : public SettingsOpener {
 public:
  DesktopSettingsOpener();

  void open(PrivacyPane pane) override;

  std::function<void(PrivacyPane)> showInApp;
  // The programs tried for the sound settings, in order, each with its arguments.
  std::vector<std::vector<std::string>> soundSettings;
  // Finds a program on PATH; empty when it is not installed.
  std::function<std::string(const std::string&)> findProgram;
  // Starts a program detached; false when it could not be started.
  std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>
      launch;
};

}  // namespace quillory
