#include "core/caption/hypothesis_commit.h"

#include <algorithm>

#include "core/caption/fragment_merge.h"
#include "core/support/text.h"

namespace quillory::HypothesisCommit {

namespace {

// Below this many tokens on both sides, any restatement within `maxGap` counts.
constexpr std::size_t shortTokenCount = 4;
constexpr std::size_t maxExtraTokens = 3;

size_t levenshtein(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    std::vector<size_t> next(row.size());
    next[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + cost});
    }
    row = std::move(next);
  }
  return row[b.size()];
}

}  // namespace

std::vector<std::string> restatementTokens(std::string_view text) {
  std::vector<std::string> out;
  for (const std::string& word : Text::words(text)) {
    std::u32string kept;
    for (char32_t c : Text::codePoints(Text::lowercased(word))) {
      if (Text::isLetter(c) || Text::isMark(c) || Text::isNumber(c)) kept.push_back(c);
    }
    if (!kept.empty()) out.push_back(Text::utf8(kept));
  }
  return out;
}

std::size_t characterDistance(std::string_view a, std::string_view b) {
  return levenshtein(Text::characters(a), Text::characters(b));
}

bool wordsMatch(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const size_t la = Text::characterCount(a);
  const size_t lb = Text::characterCount(b);
  const size_t longer = std::max(la, lb);
  const size_t d = characterDistance(a, b);
  if (longer >= 4 && d <= 2 && longer >= 3 * d) return true;  // colour / color
  const size_t shorter = std::min(la, lb);
  // talk / talking: a distance of 3, but one is the start of the other.
  return shorter >= 3 && longer - shorter <= 3 &&
         (Text::startsWith(a, b) || Text::startsWith(b, a));
}

bool fuzzyPrefixMatch(const std::vector<std::string>& p, const std::vector<std::string>& q) {
  const size_t a = p.size();
  if (a == 0) return true;
  const size_t tolerance = a < 3 ? 1 : a / 3;
  const size_t m = std::min(a + tolerance, q.size());
  if (m == 0) return false;
  std::vector<size_t> row(m + 1);
  for (size_t j = 0; j <= m; ++j) row[j] = j;
  for (size_t i = 1; i <= a; ++i) {
    std::vector<size_t> next(m + 1);
    next[0] = i;
    for (size_t j = 1; j <= m; ++j) {
      const size_t cost = wordsMatch(p[i - 1], q[j - 1]) ? 0 : 1;
      next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + cost});
    }
    row = std::move(next);
  }
  return std::any_of(row.begin(), row.end(), [tolerance](size_t d) { return d <= tolerance; });
}

std::size_t fuzzyCommonLength(const std::vector<std::string>& p,
                              const std::vector<std::string>& q) {
  std::vector<size_t> row(q.size() + 1, 0);
  for (size_t i = 1; i <= p.size(); ++i) {
    std::vector<size_t> next(q.size() + 1, 0);
    for (size_t j = 1; j <= q.size(); ++j) {
      next[j] = wordsMatch(p[i - 1], q[j - 1]) ? row[j - 1] + 1 : std::max(row[j], next[j - 1]);
    }
    row = std::move(next);
  }
  return row[q.size()];
}

bool isRestatement(std::string_view oldText, std::string_view newText, double gap) {
  const std::vector<std::string> p = restatementTokens(oldText);
  const std::vector<std::string> q = restatementTokens(newText);
  if (p.empty() || q.empty()) return true;
  if (fuzzyPrefixMatch(p, q)) return true;
  if (gap > maxGap) return false;
  if (p.size() < shortTokenCount && q.size() < shortTokenCount) return true;
  if (std::max(p.size(), q.size()) > maxWords) return false;
  if (q.size() > p.size() + maxExtraTokens) return false;
  // At least half the old tokens reappear in order.
  return 2 * fuzzyCommonLength(p, q) >= p.size();
}

bool continues(std::string_view oldText, std::string_view newText, double gap) {
  const std::string o = Text::trimmed(oldText);
  const std::string n = Text::trimmed(newText);
  if (o.empty() || n.empty()) return true;
  if (Text::startsWith(Text::lowercased(n), Text::lowercased(o))) return true;
  if (isRestatement(o, n, gap)) return true;
  const std::string remainder = FragmentMerge::unshownRemainder(o, n);
  if (!remainder.empty()) return Text::characterCount(remainder) < Text::characterCount(n);
  return Text::characterCount(n) >= Text::characterCount(o);
}

}  // namespace quillory::HypothesisCommit
