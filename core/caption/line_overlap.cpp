#include "core/caption/line_overlap.h"

#include <algorithm>

#include "core/caption/fragment_merge.h"
#include "core/support/text.h"

namespace quillory::LineOverlap {

namespace {

// In a previous line of `longLineWords` or more, only a repeat that ends within its last
// `longLineTailWords` words is what the reader just saw; one repeated word is chance.
constexpr size_t longLineWords = 6;
constexpr size_t longLineTailWords = 3;
constexpr size_t minimumRepeat = 2;

std::string comparisonWord(std::string_view word) {
  std::string kept;
  for (const std::string& c : Text::characters(Text::lowercased(word))) {
    if (Text::isLetterOrNumber(c)) kept += c;
  }
  return kept;
}

}  // namespace

std::vector<std::string> comparisonWords(std::string_view text) {
  std::vector<std::string> out;
  for (const std::string& word : Text::words(text)) {
    std::string kept = comparisonWord(word);
    if (!kept.empty()) out.push_back(std::move(kept));
  }
  return out;
}

std::string trim(std::string_view previous, std::string_view newLine) {
  const std::vector<std::string> p = comparisonWords(previous);
  // The new line's comparison words, each with the count of its words up to and including the
  // one it came from, so a repeat is dropped together with the punctuation inside and before it.
  std::vector<std::string> q;
  std::vector<int> wordsThrough;
  const std::vector<std::string> written = Text::words(newLine);
  for (size_t i = 0; i < written.size(); ++i) {
    std::string kept = comparisonWord(written[i]);
    if (kept.empty()) continue;
    q.push_back(std::move(kept));
    wordsThrough.push_back(static_cast<int>(i) + 1);
  }
  if (p.size() < minimumRepeat || q.size() < minimumRepeat) return std::string(newLine);

  const size_t start = p.size() >= longLineWords ? p.size() - longLineTailWords : minimumRepeat;
  size_t best = 0;
  for (size_t end = start; end <= p.size(); ++end) {
    for (size_t k = minimumRepeat; k <= std::min(q.size(), end); ++k) {
      if (std::equal(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(k),
                     p.begin() + static_cast<std::ptrdiff_t>(end - k))) {
        best = std::max(best, k);
      }
    }
  }
  if (best >= minimumRepeat)
    return FragmentMerge::dropLeadingWords(newLine, wordsThrough[best - 1]);
  return std::string(newLine);
}

}  // namespace quillory::LineOverlap
