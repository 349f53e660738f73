#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

// Word-level edit distance (insert, delete or substitute one word, each costing 1) between all
// of one word list and the leading words of another, for the caption rules that align a new
// hypothesis with an old one.
namespace quillory::WordEdits {

struct Cheapest {
  std::size_t edits = 0;
  std::size_t columns = 0;  // how many leading words of the second list
  bool operator==(const Cheapest&) const = default;
};

// The fewest edits, at most `limit`, that turn all `rows` words of the first list into the first
// `columns` words of the second, for a count of columns from `first` to `last`; among the counts
// that need that few, the smallest. None when every count needs more than `limit`.
// `same(i, j)` says word i of the first list and word j of the second cost nothing.
//
// The result is that of the full (rows + 1) by (last + 1) table, found by following its
// diagonals (Ukkonen): along a diagonal the distance never falls and stays put across words
// that are the same, so for each cost only the furthest cell each diagonal reaches is kept. The
// work grows with the words times the edits needed, not with the words squared, and a diagonal
// that cannot end within `limit` is not followed.
template <class Same>
std::optional<Cheapest> cheapest(std::size_t rows, std::size_t first, std::size_t last,
                                 std::size_t limit, const Same& same) {
  if (first > last) return std::nullopt;
  using Index = std::ptrdiff_t;
  const Index n = static_cast<Index>(rows);
  const Index m = static_cast<Index>(last);
  // Diagonal k (column minus row) runs from -n to m; the table ends on diagonals low to high.
  const Index low = static_cast<Index>(first) - n;
  const Index high = m - n;
  constexpr Index unreached = std::numeric_limits<Index>::min() / 2;
  // Furthest row reached on each diagonal, one slot of margin on either side.
  std::vector<Index> reach(static_cast<std::size_t>(n + m + 3), unreached);
  std::vector<Index> next(reach.size(), unreached);
  const auto slot = [n](Index k) { return static_cast<std::size_t>(k + n + 1); };
  const Index budget = static_cast<Index>(limit);

  for (Index d = 0; d <= budget; ++d) {
    const Index kFrom = std::max(-n, -d);
    const Index kTo = std::min(m, d);
    std::optional<Index> best;
    for (Index k = kFrom; k <= kTo; ++k) {
      // Ending needs at least one edit per diagonal between this one and the nearest end.
      const Index toEnd = k < low ? low - k : k > high ? k - high : 0;
      if (d + toEnd > budget) {
        next[slot(k)] = unreached;
        continue;
      }
      Index row = 0;
      if (d > 0) {
        row = std::max({reach[slot(k)] + 1,      // substitute
                        reach[slot(k + 1)] + 1,  // delete a word of the first list
                        reach[slot(k - 1)]});    // insert a word of the second
        row = std::min({row, n, m - k});
        if (row < std::max<Index>(0, -k)) {
          next[slot(k)] = unreached;
          continue;
        }
      }
      while (row < n && row + k < m &&
             same(static_cast<std::size_t>(row), static_cast<std::size_t>(row + k))) {
        ++row;
      }
      next[slot(k)] = row;
      if (row == n && k >= low && k <= high && !best) best = n + k;
    }
    if (best) return Cheapest{static_cast<std::size_t>(d), static_cast<std::size_t>(*best)};
    std::swap(reach, next);
  }
  return std::nullopt;
}

}  // namespace quillory::WordEdits
