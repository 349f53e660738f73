#pragma once

#include <string>

#include "capture/push_to_talk/input_monitoring.h"

namespace quillory {

// Listening to the keyboard on X11: XInput 2 raw key events on the root window, which every
// client may select, so "Input Monitoring" is granted exactly when the display answers with
// XInput 2. Each tap has a connection and a thread of its own ("quillory-keys"); a lost
// connection ends the tap's delivery, never the process.
class X11InputMonitoring : public InputMonitoring {
 public:
  // An empty name means $DISPLAY.
  explicit X11InputMonitoring(std::string displayName = "");

  std::unique_ptr<KeyEventTap> createTap(
      std::function<void(const PushToTalkEvent&)> onEvent) override;
  Access checkListenAccess() override;
  bool preflightListenEventAccess() override;
  // There is nothing to ask on X11; both requests answer whether listening works.
  bool requestHidListenAccess() override;
  bool requestListenEventAccess() override;
  bool probeTap() override;
  // "unsigned binary=" and the running executable's path: builds here are not code-signed.
  std::string signingIdentity() override;

 private:
  bool xInput2Answers();
  std::string displayName_;
};

}  // namespace quillory
