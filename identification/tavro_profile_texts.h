#pragma once

#include <string>
#include <string_view>

#include "core/appearance/tavro_profile.h"

namespace quillory {

// The note beside the active profile's colour swatch in the main window.
namespace TavroAddress {

// "<name> is active. New captions use <possessive> color. Default tavro color is for lines with
// no profile."
std::string activeNote(std::string_view name, TavroPronoun pronoun);

}  // namespace TavroAddress

// The tavro's caption name when detection is automatic or a name is given.
namespace TavroCaptionName {

inline constexpr std::string_view defaultName = "Tavro";

// "Tavro" when automatic, else the name unchanged (also when it is empty).
std::string resolved(bool automatic, std::string_view name);
// "Tavro" when automatic, else the name cleaned as a speaker label, "Tavro" when nothing is left.
std::string cleaned(bool automatic, std::string_view name);

}  // namespace TavroCaptionName

// The status shown when the chosen app is not running at Start.
namespace TavroLaunchStatus {

// The suffix the app list puts on a chosen app that is not running.
inline constexpr std::string_view notRunningSuffix = " (not running)";

std::string notRunningMessage(std::string_view appName);

}  // namespace TavroLaunchStatus

}  // namespace quillory
