#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// Who said a line. `meTyped` is never recognized; it marks typed notes.
enum class Speaker { tavro, me, meTyped };

// The stored text value: "Tavro", "Me", "Me (typed)".
std::string_view toText(Speaker speaker);
// Only the exact text value gives a speaker.
std::optional<Speaker> speakerFromText(std::string_view text);

// The one cleaning rule of every configured or profile name that becomes a label or part of a
// file name.
namespace SpeakerLabel {

std::string displayName(std::string_view name, std::string_view fallback);
std::string label(Speaker speaker, std::string_view tavroName, std::string_view meName);
bool isBlank(std::string_view name);

}  // namespace SpeakerLabel

}  // namespace quillory
