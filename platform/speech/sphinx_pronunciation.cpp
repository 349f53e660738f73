/*
 * Turns a word into a string of phones by looking it up or, failing that, by joining the phones of
 * smaller words found inside it. build tries the word as given and in lower case, then cuts the
 * spelling with parts and hands each piece the lookup lacks to dictionarySplit. No state is kept
 * between calls: all knowledge of the dictionary comes through the caller's lookup.
 */
#include "platform/speech/sphinx_pronunciation.h"

#include <limits>

#include "core/support/text.h"

namespace quillory::SphinxPronunciation {
namespace {

constexpr std::size_t kShortestSplitWord = 3;

enum class Kind { other, lower, upper, digit };

Kind kindOf(char32_t c) {
  if (Text::isNumber(c)) return Kind::digit;
  if (!Text::isLetter(c)) return Kind::other;
  const std::string lower = Text::lowercased(Text::utf8(std::u32string(1, c)));
  // A letter without case equals its own lower-case form, so it counts as lower.
  return lower == Text::utf8(std::u32string(1, c)) ? Kind::lower : Kind::upper;
}

}  // namespace

std::vector<std::string> parts(std::string_view word) {
  const std::u32string points = Text::codePoints(word);
  std::vector<std::string> result;
  std::u32string current;
  // Skipping an empty piece keeps leading, trailing and doubled separators from yielding empty
  // strings.
  auto flush = [&] {
    if (!current.empty()) result.push_back(Text::lowercased(Text::utf8(current)));
    current.clear();
  };
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Kind kind = kindOf(points[i]);
    if (kind == Kind::other) {
      flush();
      continue;
    }
    if (!current.empty()) {
      const Kind previous = kindOf(current.back());
      // "R2D2" has an edge at each character and gives "r", "2", "d", "2".
      const bool digitEdge = (kind == Kind::digit) != (previous == Kind::digit);
      const bool hump = kind == Kind::upper && previous == Kind::lower;
      // The last capital of a run starts the next word: "XMLParser" is "XML" + "Parser".
      const bool runEnd = kind == Kind::upper && previous == Kind::upper && i + 1 < points.size() &&
                          kindOf(points[i + 1]) == Kind::lower;
      if (digitEdge || hump || runEnd) flush();
    }
    current.push_back(points[i]);
  }
  flush();
  return result;
}

std::vector<std::string> dictionarySplit(const std::string& piece, const Lookup& lookup) {
  // fewest[i]: the fewest words that spell piece[0, i); from[i]: where the last one starts.
  const std::size_t n = piece.size();
  constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> fewest(n + 1, none), from(n + 1, 0);
  fewest[0] = 0;
  for (std::size_t end = kShortestSplitWord; end <= n; ++end) {
    for (std::size_t start = 0; start + kShortestSplitWord <= end; ++start) {
      // A start that cannot be reached or would not lower the count is skipped before the lookup
      // is asked. On a tie the earlier start stays, which favours a longer last word.
      if (fewest[start] == none || fewest[start] + 1 >= fewest[end]) continue;
      if (lookup(piece.substr(start, end - start))) {
        fewest[end] = fewest[start] + 1;
        from[end] = start;
      }
    }
  }
  if (n == 0 || fewest[n] == none) return {};
  std::vector<std::string> words(fewest[n]);
  // Walks back from the end and fills the last slot first: for "starwhisker" from[11] is 4 and
  // from[4] is 0, giving "whisker", then "star".
  for (std::size_t end = n, k = fewest[n]; k > 0; end = from[end]) {
    words[--k] = piece.substr(from[end], end - from[end]);
  }
  return words;
}

std::optional<std::string> build(std::string_view word, const Lookup& lookup) {
  if (auto own = lookup(std::string(word))) return own;
  if (auto own = lookup(Text::lowercased(word))) return own;
  const auto pieces = parts(word);
  if (pieces.empty()) return std::nullopt;
  std::vector<std::string> phones;
  for (const auto& piece : pieces) {
    if (auto whole = lookup(piece)) {
      phones.push_back(*whole);
      continue;
    }
    const auto split = dictionarySplit(piece, lookup);
    if (split.empty()) return std::nullopt;
    // The split holds only parts this lookup has just found, hence the unchecked dereference; the
    // lookup must answer the same both times.
    for (const auto& part : split) phones.push_back(*lookup(part));
  }
  return Text::joined(phones, " ");
}

}  // namespace quillory::SphinxPronunciation
