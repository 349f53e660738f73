#pragma once

#include <string_view>

namespace quillory {

// The status line's texts of a session's start, stop and writes.
namespace SessionStatus {

inline constexpr std::string_view initial = "Choose the tavro app, then start.";
inline constexpr std::string_view chooseAppFirst = "Choose the tavro app first.";
inline constexpr std::string_view speechRecognitionOff =
    "Speech Recognition is off. Install the speech model (pocketsphinx-en-us), then try again.";
inline constexpr std::string_view listening = "Listening.";
inline constexpr std::string_view listeningMicOff =
    "Listening. Mic captioning is off. Typed notes still work.";
inline constexpr std::string_view bothCaptioning = "Listening. Tavro and Me are both captioning.";
// Each of these is followed by the failure's description.
inline constexpr std::string_view microphoneDidNotStart =
    "Microphone didn't start. Tavro captions still run. ";
inline constexpr std::string_view transcriptNotOpened = "Couldn't open the transcript. ";
inline constexpr std::string_view writeFailed = "Couldn't write the log. ";
inline constexpr std::string_view stopped = "Stopped.";

}  // namespace SessionStatus

}  // namespace quillory
