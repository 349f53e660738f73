/*
 * Builds short display strings for the main window and captions from the arguments alone, keeping
 * no state between calls.
 */
#include "identification/tavro_profile_texts.h"

#include "core/caption/speaker.h"
#include "core/support/text.h"

namespace quillory {

namespace TavroAddress {

std::string activeNote(std::string_view name, TavroPronoun pronoun) {
  return std::string(name) + " is active. New captions use " +
         std::string(TavroPronouns::possessive(pronoun)) +
         " color. Default tavro color is for lines with no profile.";
}

}  // namespace TavroAddress

namespace TavroCaptionName {

std::string resolved(bool automatic, std::string_view name) {
  return automatic ? std::string(defaultName) : std::string(name);
}

std::string cleaned(bool automatic, std::string_view name) {
  if (automatic) return std::string(defaultName);
  return SpeakerLabel::displayName(name, defaultName);
}

}  // namespace TavroCaptionName

namespace TavroLaunchStatus {

std::string notRunningMessage(std::string_view appName) {
  std::string name = Text::trimmed(appName);
  if (Text::endsWith(name, notRunningSuffix)) {
    // One suffix is cut: "Foo (not running)" becomes "Foo". The second trim drops further spaces
    // that stood before the suffix, which the first trim could not reach.
    name = Text::trimmed(std::string_view(name).substr(0, name.size() - notRunningSuffix.size()));
  } else if (name == Text::trimmed(notRunningSuffix)) {
    // The suffix alone, its leading space trimmed with the rest: an app without a name.
    name.clear();
  }
  // Blank input arrives here empty as well as the bare suffix, so the sentence always has a
  // subject.
  if (name.empty()) name = "That app";
  return name + " isn't running yet. Launch it, then press Start again.";
}

}  // namespace TavroLaunchStatus

}  // namespace quillory
