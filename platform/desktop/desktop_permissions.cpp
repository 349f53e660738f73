/*
 * Answers permission questions by probing the display, the sound server and the model files,
 * keeping no earlier result.
 */
#include "platform/desktop/desktop_permissions.h"

#include "platform/pulse/input_source_probe.h"
#include "platform/x11/screen_capture_probe.h"

namespace quillory {

DesktopPermissions::DesktopPermissions(SphinxModel speechModel, std::string displayName)
    : speechModel_(std::move(speechModel)), displayName_(std::move(displayName)) {}

bool DesktopPermissions::screenCaptureAllowed() {
  return x11::screenCaptureAvailable(displayName_);
}

Permissions::Status DesktopPermissions::microphone() {
  // A sound server that can't be reached or stays silent past the probe's default timeout also
  // counts as denied.
  return pulse::hasInputSource() ? Status::authorized : Status::denied;
}

Permissions::Status DesktopPermissions::speechRecognition() {
  return speechModel_.missingFile() ? Status::denied : Status::authorized;
}

void DesktopPermissions::requestMicrophone(std::function<void()> answered) {
  // Runs before this call returns, on the caller's thread; an empty callback is skipped.
  if (answered) answered();
}

void DesktopPermissions::requestSpeechRecognition(std::function<void()> answered) {
  if (answered) answered();
}

}  // namespace quillory
