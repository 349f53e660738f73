#pragma once

#include <array>
#include <string_view>
#include <vector>

namespace quillory {

// What the settings window's form holds, section by section.
namespace SettingsForm {

inline constexpr std::string_view tavroAppSection = "Tavro App";
inline constexpr std::string_view namesSection = "Names";
inline constexpr std::string_view pushToTalkSection = "Push-to-Talk";
inline constexpr std::string_view appearanceSection = "Appearance";
inline constexpr std::string_view testTogglesSection = "Test Toggles";
inline constexpr std::string_view permissionsSection = "Permissions";

// The form's sections in order; "Test Toggles" only on a test build.
std::vector<std::string_view> sections(bool isTestBuild);

// The three colour wells of "Appearance", in order.
enum class ColorField { tavroColor, userColor, captionBackground };
struct ColorWellText {
  ColorField field;
  std::string_view label;
  std::string_view help;
};
inline constexpr std::array<ColorWellText, 3> colorWells = {{
    {ColorField::tavroColor, "Default tavro color",
     "Color used when a tavro line has no saved profile."},
    {ColorField::userColor, "Me color", "Color of your caption lines."},
    {ColorField::captionBackground, "Caption background",
     "Color behind the captions in the Full and Mini windows."},
}};

inline constexpr std::string_view testBadge = "Beta";
// Test builds here are builds configured as such; there is no other test channel.
inline constexpr std::string_view testNote = "Shown only in test builds.";
inline constexpr std::string_view autoPunctuationTitle = "Auto-punctuation";
// The request reaches the recognizer, but PocketSphinx writes words only: the texts say so.
inline constexpr std::string_view autoPunctuationHelp =
    "Asks the recognizer for on-device punctuation; PocketSphinx adds none. Applies on the next "
    "speech task, or when listening restarts.";
inline constexpr std::string_view autoPunctuationNote =
    "On-device punctuation (PocketSphinx adds none). Next speech task.";

// The form's fixed size, in points.
inline constexpr int width = 560;
inline constexpr int height = 640;

}  // namespace SettingsForm

}  // namespace quillory
