/*
 * Decides for each new partial whether a leading "a" is held back, removed, ignored or accepted.
 * Nothing is remembered here: the caller passes the holding flag and the elapsed time back in with
 * the next partial.
 */
#include "core/caption/spurious_leading_a.h"

#include "core/caption/caption_session.h"
#include "core/support/text.h"

namespace quillory::SpuriousLeadingA {

namespace {

std::string normalized(std::string_view word) {
  return Text::lowercased(Text::trimmingPunctuation(word));
}

std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

}  // namespace

std::vector<std::string> normalizedWords(std::string_view text) {
  std::vector<std::string> out;
  for (const std::string& word : Text::words(text)) {
    std::string n = normalized(word);
    if (!n.empty()) out.push_back(std::move(n));
  }
  return out;
}

bool isLoneA(std::string_view text) {
  const std::vector<std::string> words = normalizedWords(text);
  return words.size() == 1 && words.front() == "a";
}

std::optional<std::string> strip(std::string_view text) {
  // Needs a second piece, so a lone "a" is never stripped to an empty text.
  std::vector<std::string> pieces = Text::words(text);
  if (pieces.size() < 2 || normalized(pieces.front()) != "a") return std::nullopt;
  pieces.erase(pieces.begin());
  return Text::joined(pieces, " ");
}

Decision decide(std::string_view hypothesis, std::string_view text, bool freshStart,
                bool holdingLoneA, double elapsed) {
  const bool loneA = isLoneA(text);
  // Nothing established would be lost here, so the "a" is held and an empty text returned.
  if (loneA && (freshStart || (hypothesis.empty() && !holdingLoneA))) {
    return {"", true, false, std::nullopt};
  }
  // A lone "a" that suddenly replaces an established hypothesis is a recognizer hiccup.
  if (loneA && !isLoneA(hypothesis) && !hypothesis.empty() && !freshStart &&
      elapsed < CaptionSession::settleDelay) {
    return {std::string(hypothesis), false, true,
            "dropped leading A that replaced " + quoted(hypothesis)};
  }
  if (!holdingLoneA) return {std::string(text), false, false, std::nullopt};
  // After the settle delay the held "a" counts as speech, so "a plan" passes whole; earlier it
  // would become "plan".
  if (elapsed >= CaptionSession::settleDelay)
    return {std::string(text), false, false, std::nullopt};
  if (auto stripped = strip(text)) {
    return {*stripped, false, false, "dropped leading A before " + quoted(*stripped)};
  }
  if (loneA) return {"", true, false, std::nullopt};
  // The held "a" gave way to a text without it, such as "hello", which needs no cutting, only the
  // note.
  return {std::string(text), false, false, "dropped leading A replaced by " + quoted(text)};
}

}  // namespace quillory::SpuriousLeadingA
