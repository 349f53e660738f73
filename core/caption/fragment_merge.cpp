/*
 * Compares texts word by word or character by character, ignoring case, to find how much of a
 * newer recognition is already shown or logged. No state is kept between calls. The word-based
 * functions turn a match into a word count and cut the caller's own text there, so spelling, case
 * and punctuation survive although the comparison ignores case. extendsAtBoundary and
 * completesWord work on characters and split the cases between them: one wants a break right after
 * the old text, the other a letter or number.
 */
#include "core/caption/fragment_merge.h"

#include <algorithm>

#include "core/caption/word_edits.h"
#include "core/support/text.h"

namespace quillory::FragmentMerge {

namespace {

// Reads `count` words from each offset without a bounds check, so callers compare sizes first.
bool sameIgnoringCase(const std::vector<std::string>& a, size_t aFrom,
                      const std::vector<std::string>& b, size_t bFrom, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!Text::equalIgnoringCase(a[aFrom + i], b[bFrom + i])) return false;
  }
  return true;
}

bool beginsWith(const std::vector<std::string>& words, const std::vector<std::string>& start) {
  return start.size() <= words.size() && sameIgnoringCase(words, 0, start, 0, start.size());
}

std::vector<std::string> lowercasedWords(std::string_view text) {
  std::vector<std::string> out = Text::words(text);
  for (std::string& w : out) w = Text::lowercased(w);
  return out;
}

// `count` must not exceed the number of words; mergeRevised has checked this before both calls.
std::vector<std::string> firstWords(const std::vector<std::string>& words, size_t count) {
  return {words.begin(), words.begin() + static_cast<std::ptrdiff_t>(count)};
}

}  // namespace

std::string dropLeadingWords(std::string_view text, int count) {
  if (count < 1) return Text::trimmed(text);
  const std::u32string points = Text::codePoints(text);
  size_t i = 0;
  // Both inner loops stop at the end of the text, so a count larger than the number of words gives
  // an empty string. The spacing between the remaining words is kept as written.
  for (int n = 0; n < count; ++n) {
    while (i < points.size() && Text::isWhiteSpace(points[i])) ++i;
    while (i < points.size() && !Text::isWhiteSpace(points[i])) ++i;
  }
  return Text::trimmed(Text::utf8(std::u32string_view(points).substr(i)));
}

std::optional<std::string> extendsAtBoundary(std::string_view previous, std::string_view newText) {
  const std::vector<std::string> p = Text::characters(Text::lowercased(previous));
  const std::vector<std::string> n = Text::characters(Text::lowercased(newText));
  if (n.size() <= p.size() || !std::equal(p.begin(), p.end(), n.begin())) return std::nullopt;
  if (Text::isLetterOrNumber(n[p.size()])) return std::nullopt;
  return std::string(newText);
}

std::optional<std::string> overlapRemainder(std::string_view previous, std::string_view newText) {
  const std::vector<std::string> p = lowercasedWords(previous);
  const std::vector<std::string> n = lowercasedWords(newText);
  // Tries the longest overlap first, since a shorter one could leave repeated words behind: for
  // "we go go" and "go go now", k = 2 leaves "now" but k = 1 would leave "go now". An empty result
  // means the whole new text was a repeat, which differs from none.
  for (size_t k = std::min(p.size(), n.size()); k >= 1; --k) {
    if (std::equal(n.begin(), n.begin() + static_cast<std::ptrdiff_t>(k),
                   p.end() - static_cast<std::ptrdiff_t>(k))) {
      return dropLeadingWords(newText, static_cast<int>(k));
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> alignedWordCount(const std::vector<std::string>& shown,
                                            const std::vector<std::string>& words) {
  const long n = static_cast<long>(shown.size());
  // For 20 shown words the tolerance is 4, so prefixes of 16 to 24 words are tried with at most
  // min(4, 5) = 4 edits. For 4 shown words the quarter is the tighter limit and allows 1 edit.
  const long tolerance = n < 10 ? 2 : n / 5;
  const long lo = std::max(n - tolerance, 0L);
  const long hi = std::min(n + tolerance, static_cast<long>(words.size()));
  if (hi < lo) return std::nullopt;

  std::vector<std::string> s;
  std::vector<std::string> r;
  for (const std::string& w : shown) s.push_back(Text::lowercased(w));
  for (long j = 0; j < hi; ++j) r.push_back(Text::lowercased(words[static_cast<size_t>(j)]));

  // The fewest word edits from all shown words to the first j words, j from lo to hi, the
  // smallest j among equals; beyond the tolerance, or a quarter of the shown words, none.
  const auto found =
      WordEdits::cheapest(static_cast<size_t>(n), static_cast<size_t>(lo), static_cast<size_t>(hi),
                          static_cast<size_t>(std::min(tolerance, n / 4)),
                          [&](size_t i, size_t j) { return s[i] == r[j]; });
  if (!found) return std::nullopt;
  return found->columns;
}

std::string unshownRemainder(std::string_view shown, std::string_view text) {
  const std::string t = Text::trimmed(text);
  if (t.empty()) return {};
  const std::string sh = Text::trimmed(shown);
  if (sh.empty()) return t;
  const std::vector<std::string> s = Text::words(sh);
  const std::vector<std::string> r = Text::words(t);

  // A text that only restates the start of what is shown, or all of it, adds nothing. The exact
  // tests come before the tolerant ones, so a clean prefix is cut at exactly its own length.
  if (beginsWith(s, r)) return {};
  if (beginsWith(r, s)) {
    return dropLeadingWords(t, static_cast<int>(s.size()));
  }
  // Shown "we will meet at noon" and text "we will meet at nine tomorrow" share 4 words with 1
  // shown word left over, so "nine tomorrow" is returned: the revised word comes back as unshown.
  size_t common = 0;
  while (common < s.size() && common < r.size() && Text::equalIgnoringCase(s[common], r[common])) {
    ++common;
  }
  // The recognizer revised only the last one or two shown words.
  if (common >= 4 && s.size() - common <= 2) return dropLeadingWords(t, static_cast<int>(common));
  // From eight words on, alignedWordCount allows at least 2 edits, enough for one word split in
  // two. If the text has "can not" for a shown "cannot", 8 shown words can align with 9, and 9 are
  // dropped.
  if (s.size() >= 8) {
    if (const auto j = alignedWordCount(s, r)) return dropLeadingWords(t, static_cast<int>(*j));
  }
  return t;
}

std::string mergeRevised(std::string_view live, std::string_view logged, std::string_view final) {
  const std::vector<std::string> l = Text::words(live);
  const std::vector<std::string> g = Text::words(logged);
  const std::vector<std::string> f = Text::words(final);
  // The number of leading live words already logged, or 0 when the live text does not start with
  // them. With live "so we go home now", logged "so we" and final "go home", k is 2 and the result
  // is "so we go home".
  const size_t k = !g.empty() && beginsWith(l, g) ? g.size() : 0;
  if (!f.empty() && l.size() >= k + f.size() && sameIgnoringCase(l, k, f, 0, f.size())) {
    return Text::joined(firstWords(l, k + f.size()), " ");
  }
  // The live text's spelling and case win over the final's.
  if (beginsWith(l, f)) return Text::joined(firstWords(l, f.size()), " ");
  // The final matches the live text neither after the logged part nor from its start, so the
  // logged text stays untouched and the final is appended.
  if (!logged.empty()) return std::string(logged) + " " + Text::trimmed(final);
  return Text::trimmed(final);
}

std::optional<std::string> completesWord(std::string_view previous, std::string_view newText) {
  const std::string pt = Text::trimmed(previous);
  const std::string nt = Text::trimmed(newText);
  if (pt.empty() || nt.empty()) return std::nullopt;
  if (Text::characterCount(nt) <= Text::characterCount(pt)) return std::nullopt;

  const std::vector<std::string> p = Text::characters(Text::lowercased(pt));
  const std::vector<std::string> n = Text::characters(Text::lowercased(nt));
  const auto startsWithP = [&p](const std::vector<std::string>& chars) {
    return chars.size() > p.size() && std::equal(p.begin(), p.end(), chars.begin()) &&
           Text::isLetterOrNumber(chars[p.size()]);
  };
  // The previous line ended inside a word that the new text finishes.
  if (startsWithP(n)) return nt;
  // Second chance for a recognizer that repeats the fragment before the full word: after "tom",
  // the text "tom tomorrow" leaves "tomorrow", which starts with "tom" and goes on with a letter.
  // The whole new text is returned, fragment included. As a single word is tested, this matches
  // only when the previous text is one word.
  std::string rest;
  for (size_t i = p.size(); i < n.size(); ++i) rest += n[i];
  const std::vector<std::string> restWords = Text::words(rest);
  if (!restWords.empty() && startsWithP(Text::characters(restWords.front()))) return nt;
  return std::nullopt;
}

}  // namespace quillory::FragmentMerge
