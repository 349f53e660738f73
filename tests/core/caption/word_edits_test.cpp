/*
 * Checks the banded, limited edit search WordEdits::cheapest against a plain full-table
 * computation. Each round draws two random word lists, an end range and a cost limit, takes the
 * expected answer from the table's last row, and compares cost and position together. The seed is
 * fixed, so a failing round number points to the same inputs on the next run.
 */
#include "core/caption/word_edits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

namespace quillory {
namespace {

// The whole table, row by row, as both rules once filled it; gives its last row.
template <class Same>
std::vector<size_t> lastRowOfTable(size_t rows, size_t columns, const Same& same) {
  std::vector<size_t> row(columns + 1);
  for (size_t j = 0; j <= columns; ++j) row[j] = j;
  for (size_t i = 1; i <= rows; ++i) {
    std::vector<size_t> next(columns + 1);
    next[0] = i;
    for (size_t j = 1; j <= columns; ++j) {
      // Drop a row word, add a column word, or pair the two. With rows {1,2} and column {1}, the
      // last row is {2,1}: one drop remains after the match.
      next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + (same(i - 1, j - 1) ? 0 : 1)});
    }
    row = std::move(next);
  }
  return row;
}

TEST(WordEdits, CheapestIsTheFullTablesAnswer) {
  std::mt19937 random(7);
  // The argument must be above zero because of the modulo, hence the "+ 1" and the emptiness
  // checks at the calls.
  const auto below = [&](size_t n) { return static_cast<size_t>(random() % n); };
  for (int round = 0; round < 20000; ++round) {
    // Few distinct words, so that long runs of equal words and many ties occur.
    std::vector<int> a(below(40));
    std::vector<int> b(below(50));
    const size_t alphabet = 1 + below(4);
    for (int& w : a) w = static_cast<int>(below(alphabet));
    for (int& w : b) w = static_cast<int>(below(alphabet));
    if (below(2) && !a.empty())
      b.assign(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(below(a.size())));
    // Word 9 lies outside the alphabet of 0 to 3, so it matches nothing in a.
    for (size_t e = below(4); e > 0 && !b.empty(); --e) b[below(b.size())] = 9;
    const size_t last = below(b.size() + 1);
    // Can be last + 1, which makes the range empty; no answer is expected then.
    const size_t first = below(last + 2);
    const size_t limit = below(a.size() + 3);
    const auto same = [&](size_t i, size_t j) { return a[i] == b[j]; };

    std::optional<WordEdits::Cheapest> expected;
    if (first <= last) {
      const std::vector<size_t> row = lastRowOfTable(a.size(), last, same);
      // min_element gives the first of equal minima, so on a tie the smallest end position is
      // expected.
      const auto best =
          std::min_element(row.begin() + static_cast<std::ptrdiff_t>(first), row.end());
      if (*best <= limit)
        expected = WordEdits::Cheapest{*best, static_cast<size_t>(best - row.begin())};
    }
    ASSERT_EQ(WordEdits::cheapest(a.size(), first, last, limit, same), expected)
        << "round " << round;
  }
}

}  // namespace
}  // namespace quillory
