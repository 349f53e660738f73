#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "session/privacy_pane.h"

namespace quillory {

// The four permissions as the settings window's rows and the setup guide's steps show them.
namespace PermissionRows {

// Which layout: the settings window's rows, or the setup guide's steps (other fonts, other
// detail texts, no help texts on the buttons).
enum class Style { settings, guide };

// What "Request" asks of the session model.
enum class Request { screenRecording, microphone, speechRecognition, inputMonitoring };

// The session model's permission flags. screenProven: a capture started in this run.
struct Flags {
  bool screenGranted = false;
  bool screenProven = false;
  bool micGranted = false;
  bool speechGranted = false;
  bool inputMonitorGranted = false;
};

struct Row {
  std::string title;
  bool granted = false;
  std::string detail;
  Request request = Request::screenRecording;
  PrivacyPane pane = PrivacyPane::screenRecording;
  // The button that opens the pane: the desktop's sound settings for the microphone; the
  // others have no settings page here, so theirs shows in the app what they need.
  std::string settingsTitle;
  // Empty in the guide.
  std::string requestHelp;
  std::string settingsHelp;

  bool operator==(const Row&) const = default;
};

inline constexpr std::string_view grantedText = "Granted";
inline constexpr std::string_view notGrantedText = "Not granted";
inline constexpr std::string_view requestTitle = "Request";
inline constexpr std::string_view soundSettingsTitle = "Sound Settings";
inline constexpr std::string_view howToEnableTitle = "How to Enable";

// Screen Recording, Microphone, Speech Recognition and Input Monitoring, in that order.
std::vector<Row> rows(const Flags& flags, Style style);

inline std::string_view statusText(bool granted) { return granted ? grantedText : notGrantedText; }

}  // namespace PermissionRows

}  // namespace quillory
