#pragma once

#include <optional>
#include <string>

namespace quillory {

// Names the default audio input device for the report's machine details.
class InputDeviceSource {
 public:
  virtual ~InputDeviceSource() = default;
  // The device's name as the sound system shows it; none when there is no input device or
  // the sound system does not answer in time.
  virtual std::optional<std::string> defaultInputDeviceName() = 0;
};

}  // namespace quillory
