/*
 * Maps speakers to their stored text and back, and builds the labels readers see from configured
 * names.
 */
#include "core/caption/speaker.h"

#include "core/support/text.h"

namespace quillory {

std::string_view toText(Speaker speaker) {
  switch (speaker) {
    case Speaker::tavro: return "Tavro";
    case Speaker::me: return "Me";
    case Speaker::meTyped: return "Me (typed)";
  }
  return "Tavro";
}

// Searching through toText keeps both directions in step; case and spacing must match exactly.
std::optional<Speaker> speakerFromText(std::string_view text) {
  for (Speaker s : {Speaker::tavro, Speaker::me, Speaker::meTyped}) {
    if (toText(s) == text) return s;
  }
  return std::nullopt;
}

namespace SpeakerLabel {

// Colons become spaces and runs of white space shrink to one, so "Team: A" gives "Team A". The
// fallback is returned uncleaned.
std::string displayName(std::string_view name, std::string_view fallback) {
  std::u32string points = Text::codePoints(name);
  for (char32_t& c : points) {
    if (c == U':') c = U' ';
  }
  std::string cleaned = Text::joined(Text::words(Text::utf8(points)), " ");
  if (cleaned.empty()) return std::string(fallback);
  return cleaned;
}

std::string label(Speaker speaker, std::string_view tavroName, std::string_view meName) {
  switch (speaker) {
    case Speaker::tavro: return displayName(tavroName, "Tavro");
    case Speaker::me: return displayName(meName, "Me");
    case Speaker::meTyped: return displayName(meName, "Me") + " (typed)";
  }
  return displayName(tavroName, "Tavro");
}

// A name of only colons and white space is blank too.
bool isBlank(std::string_view name) { return displayName(name, "").empty(); }

}  // namespace SpeakerLabel

}  // namespace quillory
