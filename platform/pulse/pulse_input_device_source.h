#pragma once

#include "report/input_device_source.h"

namespace quillory {

// The default PulseAudio source's description, asked on a short-lived connection of its own.
class PulseInputDeviceSource final : public InputDeviceSource {
 public:
  // Everything, the connection included, answers within this many seconds.
  explicit PulseInputDeviceSource(double timeoutSeconds = 2.0) : timeoutSeconds_(timeoutSeconds) {}
  std::optional<std::string> defaultInputDeviceName() override;

 private:
  double timeoutSeconds_;
};

}  // namespace quillory
