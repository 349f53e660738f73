#pragma once

#include <optional>

namespace quillory {

// The system-settings page of one permission that the settings links open.
enum class PrivacyPane { screenRecording, microphone, speechRecognition, inputMonitoring };

namespace PrivacyPanes {

// The permission rows number their panes 0 to 3 in the order above.
inline std::optional<PrivacyPane> fromIndex(int index) {
  switch (index) {
    case 0: return PrivacyPane::screenRecording;
    case 1: return PrivacyPane::microphone;
    case 2: return PrivacyPane::speechRecognition;
    case 3: return PrivacyPane::inputMonitoring;
    default: return std::nullopt;
  }
}

}  // namespace PrivacyPanes

}  // namespace quillory
