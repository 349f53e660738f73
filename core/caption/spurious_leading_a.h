#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Keeps a spurious lone "a" of the tavro's recognizer off the live line until the recognizer
// shows what it was, for at most the caption session's settle delay.
namespace quillory::SpuriousLeadingA {

struct Decision {
  std::string text;                 // the partial to take (empty while holding)
  bool holdingLoneA = false;        // stored in the tavro's clock
  bool ignore = false;              // keep the current hypothesis and live line as they are
  std::optional<std::string> note;  // for the diagnostic log, when an "a" was removed or ignored
  bool operator==(const Decision&) const = default;
};

// `hypothesis`: the clock's current hypothesis; `text`: the new partial, trimmed; `freshStart`:
// the partial begins a new task or there is no hypothesis; `elapsed`: seconds since the
// hypothesis last changed (0 when it never did).
Decision decide(std::string_view hypothesis, std::string_view text, bool freshStart,
                bool holdingLoneA, double elapsed);

bool isLoneA(std::string_view text);
// The text without a leading "a" word, when it has one and more words after it.
std::optional<std::string> strip(std::string_view text);
// Words stripped of punctuation at both ends and lower-cased; empty ones dropped.
std::vector<std::string> normalizedWords(std::string_view text);

}  // namespace quillory::SpuriousLeadingA
