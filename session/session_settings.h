#pragma once

#include <optional>
#include <string_view>

namespace quillory {

// The keys of the user's settings that the session model reads and writes. (The colour and
// push-to-talk key stores of core/ and the test toggles keep their own.)
namespace SettingsKeys {

inline constexpr std::string_view tavroBundleID = "tavroBundleID";
inline constexpr std::string_view tavroAppName = "tavroAppName";
inline constexpr std::string_view pushToTalkEnabled = "pushToTalkEnabled";
inline constexpr std::string_view alwaysOnSharedRecognizer = "alwaysOnSharedRecognizer";
inline constexpr std::string_view didRequestListenEvent = "didRequestListenEvent";
inline constexpr std::string_view transcriptFontSize = "transcriptFontSize";
inline constexpr std::string_view transcriptAutoScroll = "transcriptAutoScroll";
inline constexpr std::string_view miniWindow = "miniWindow";
inline constexpr std::string_view keepMiniOnTop = "keepMiniOnTop";
inline constexpr std::string_view didFinishSetupGuide = "didFinishSetupGuide";
inline constexpr std::string_view tavroDisplayName = "tavroDisplayName";
inline constexpr std::string_view userDisplayName = "userDisplayName";
inline constexpr std::string_view customWords = "customWords";

}  // namespace SettingsKeys

namespace SessionSettings {

inline constexpr double minimumFontSize = 11;
inline constexpr double maximumFontSize = 28;

// Raised to at least 11, then lowered to at most 28; no number (or none) gives 11.
double clampedFontSize(std::optional<double> size);

}  // namespace SessionSettings

}  // namespace quillory
