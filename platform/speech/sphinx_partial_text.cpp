#include "platform/speech/sphinx_partial_text.h"

#include <algorithm>
#include <utility>

#include "core/caption/hypothesis_commit.h"
#include "core/support/text.h"

namespace quillory::SphinxPartialText {
namespace {

std::size_t commonPrefix(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

// The length of the start of `b` that `a` turns into with the fewest word edits; among equal
// ones the start closest to `a` in length.
std::size_t bestMatchingStart(const std::vector<std::string>& a,
                              const std::vector<std::string>& b) {
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::size_t> row(m + 1), next(m + 1);
  for (std::size_t j = 0; j <= m; ++j) row[j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    next[0] = i;
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t substitute = row[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      next[j] = std::min({row[j] + 1, next[j - 1] + 1, substitute});
    }
    std::swap(row, next);
  }
  const auto away = [n](std::size_t k) { return k > n ? k - n : n - k; };
  std::size_t best = 0;
  for (std::size_t j = 1; j <= m; ++j) {
    if (row[j] < row[best] || (row[j] == row[best] && away(j) < away(best))) best = j;
  }
  return best;
}

std::string joinedText(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + " " + b;
}

}  // namespace

std::vector<std::string> revised(const std::vector<std::string>& shown,
                                 const std::vector<std::string>& next) {
  if (shown.size() <= revisableWords ||
      commonPrefix(next, shown) + revisableWords >= shown.size()) {
    return next;
  }
  std::vector<std::string> words(shown.begin(),
                                 shown.end() - static_cast<std::ptrdiff_t>(revisableWords));
  const std::size_t cut = bestMatchingStart(words, next);
  words.insert(words.end(), next.begin() + static_cast<std::ptrdiff_t>(cut), next.end());
  return words;
}

namespace {

// Whether the caption rules read the task's text with `next` as the open segment's words as
// a revision of the text shown; a gap past the looser tests' limit keeps this safe however
// long the caption has stood still.
bool readsAsRevision(const std::string& committed, const std::vector<std::string>& shownOpen,
                     const std::string& next) {
  const std::string shown = joinedText(committed, Text::joined(shownOpen, " "));
  return HypothesisCommit::continues(shown, joinedText(committed, next),
                                     HypothesisCommit::maxGap + 1);
}

}  // namespace

std::vector<std::string> read(const std::string& committed,
                              const std::vector<std::string>& shownOpen,
                              const std::vector<std::string>& next) {
  if (shownOpen.empty() || readsAsRevision(committed, shownOpen, Text::joined(next, " "))) {
    return next;
  }
  return revised(shownOpen, next);
}

std::string closed(const std::string& committed, const std::vector<std::string>& shownOpen,
                   const std::string& final) {
  // The final pass is the more accurate one, so it is kept whole wherever it reads as a
  // revision, even of older words.
  if (shownOpen.empty() || readsAsRevision(committed, shownOpen, final)) return final;
  return Text::joined(revised(shownOpen, Text::words(final)), " ");
}

}  // namespace quillory::SphinxPartialText
