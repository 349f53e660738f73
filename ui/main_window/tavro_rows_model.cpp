/*
 * Plain functions that turn profiles and session flags into the choices, sentences and swatch
 * colour of the tavro rows; they keep no state and touch no widget. The two picker functions
 * belong together: options() builds the list and selected() returns a position in the list it is
 * given, so an index must be used with that same list.
 */
#include "ui/main_window/tavro_rows_model.h"

#include "core/support/text.h"
#include "identification/tavro_profile_texts.h"

namespace quillory {

namespace TavroPicker {

std::vector<Option> options(const std::vector<TavroProfile>& profiles) {
  std::vector<Option> result;
  result.reserve(profiles.size() + 1);
  // "Auto" goes first, so profile i sits at index i + 1; the reserve above counts that extra
  // entry.
  result.push_back({"Auto", std::string(automatic)});
  for (const TavroProfile& profile : profiles) result.push_back({profile.name, profile.id.text()});
  return result;
}

// The match is exact, letter case included, so a choice must be spelled as options() wrote it.
std::optional<std::size_t> selected(const std::vector<Option>& options, std::string_view choice) {
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (options[i].value == choice) return i;
  }
  return std::nullopt;
}

}  // namespace TavroPicker

namespace ActiveTavroLine {

std::string note(std::string_view name, std::optional<TavroPronoun> pronoun) {
  return TavroAddress::activeNote(name, pronoun.value_or(TavroPronouns::fallback));
}

CaptionColor dotColor(const std::optional<CaptionColor>& active, const CaptionColor& tavroColor) {
  return active.value_or(tavroColor);
}

}  // namespace ActiveTavroLine

namespace SnapshotBannerText {

std::string text(std::string_view name) {
  return std::string(name) + " looked different for a moment. Add this snapshot to " +
         std::string(name) + "?";
}

}  // namespace SnapshotBannerText

namespace NoteEntry {

bool canLog(std::string_view note) { return !Text::trimmed(note).empty(); }

}  // namespace NoteEntry

namespace FooterNote {

std::string text(bool bothRecognizers, bool micCaptioningOff, bool isCapturing) {
  // Order matters: this note hides the one about the mic when both apply.
  if (bothRecognizers) return "Both recognizers are running";
  if (micCaptioningOff && isCapturing) return "Mic captioning is off. Typed notes still work.";
  return {};
}

}  // namespace FooterNote

}  // namespace quillory
