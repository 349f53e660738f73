#pragma once

#include "session/privacy_pane.h"

namespace quillory {

// Opens where the user grants one permission on this desktop.
class SettingsOpener {
 public:
  virtual ~SettingsOpener() = default;

  virtual void open(PrivacyPane pane) = 0;
};

}  // namespace quillory
