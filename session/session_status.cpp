/*
 * Builds the status text for a chosen app that isn't running.
 */
#include "session/session_status.h"

#include "core/support/text.h"

namespace quillory {

std::string SessionStatus::notRunningMessage(std::string_view appName) {
  constexpr std::string_view suffix = " (not running)";
  std::string name = Text::trimmed(appName);
  // "Notes (not running)" becomes "Notes", so the sentence doesn't say it twice.
  if (Text::endsWith(name, suffix)) name = Text::trimmed(name.substr(0, name.size() - suffix.size()));
  if (name.empty()) name = "That app";
  return name + " isn't running yet. Launch it, then press Start again.";
}

}  // namespace quillory
