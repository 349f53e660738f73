#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/appearance/caption_color.h"
#include "core/appearance/tavro_profile.h"

namespace quillory {

// The tavro picker of the main window: "Auto", then the saved profiles in the model's order.
namespace TavroPicker {

inline constexpr std::string_view automatic = "auto";

struct Option {
  std::string title;
  // "auto" or the profile's id as upper-case UUID text.
  std::string value;

  bool operator==(const Option&) const = default;
};

std::vector<Option> options(const std::vector<TavroProfile>& profiles);
// The option that shows `choice`; none when the choice names no saved profile.
std::optional<std::size_t> selected(const std::vector<Option>& options, std::string_view choice);

}  // namespace TavroPicker

// The line under the tavro row while a profile is active.
namespace ActiveTavroLine {

// "<name> is active. New captions use <his|her|their> color. Default tavro color is for lines
// with no profile."; "their" without a pronoun.
std::string note(std::string_view name, std::optional<TavroPronoun> pronoun);
// The swatch: the active profile's colour, else the default tavro colour.
CaptionColor dotColor(const std::optional<CaptionColor>& active, const CaptionColor& tavroColor);

}  // namespace ActiveTavroLine

namespace NewTavroPrompt {

inline constexpr std::string_view text = "New tavro?";
inline constexpr std::string_view addButton = "Add tavro\u2026";

}  // namespace NewTavroPrompt

namespace SnapshotBannerText {

// "<name> looked different for a moment. Add this snapshot to <name>?"
std::string text(std::string_view name);
inline constexpr std::string_view addButton = "Add snapshot";
inline constexpr std::string_view dismissButton = "Dismiss";

}  // namespace SnapshotBannerText

namespace NoteEntry {

inline constexpr std::string_view placeholder = "Type a note. It is logged as you.";
inline constexpr std::string_view logButton = "Log note";
// "Log note" is offered once the note holds more than white space and line breaks.
bool canLog(std::string_view note);

}  // namespace NoteEntry

namespace FooterNote {

// "Both recognizers are running", "Mic captioning is off. Typed notes still work." during a
// session without the user's captions, else nothing.
std::string text(bool bothRecognizers, bool micCaptioningOff, bool isCapturing);

}  // namespace FooterNote

}  // namespace quillory
