/*
 * Weighs a new segment against the previous line, first on text alone and then on time. Extensions
 * and repeats are settled whatever the gap; only after them do the gap and the previous line's
 * ending decide whether a join is allowed.
 */
#include "core/caption/line_join.h"

#include <cmath>

#include "core/caption/fragment_merge.h"
#include "core/support/text.h"

namespace quillory::LineJoin {

namespace {

bool endsSentence(const std::string& text) {
  return Text::endsWith(text, ".") || Text::endsWith(text, "!") || Text::endsWith(text, "?");
}

}  // namespace

Outcome decide(std::string_view previous, std::string_view newText,
               const std::optional<std::string>& hypothesis, double gap, bool sameTask) {
  const std::string p = Text::trimmed(previous);
  const std::string n = Text::trimmed(newText);
  // A NaN gap compares false with both limits below and would end in a join.
  if (p.empty() || n.empty() || std::isnan(gap) || gap < 0) return Separate{};

  // The running hypothesis of the same task already holds the previous line and more.
  if (hypothesis && sameTask) {
    const std::string h = Text::trimmed(*hypothesis);
    if (auto extended = FragmentMerge::extendsAtBoundary(p, h)) {
      return Replace{*extended, "extend"};
    }
  }
  if (auto extended = FragmentMerge::extendsAtBoundary(p, n)) return Replace{*extended, "extend"};

  const std::string pLower = Text::lowercased(p);
  const std::string nLower = Text::lowercased(n);
  if (nLower == pLower || Text::startsWith(pLower, nLower)) return DropNew{};

  if (gap > maxGap) return Separate{};

  std::string reason = "join";
  // Past joinGap, a line of one or two words is still joined even after a full stop, but a longer
  // one only if its sentence is open.
  if (gap > joinGap) {
    const size_t wordCount = Text::words(p).size();
    if (wordCount > 2 && endsSentence(p)) return Separate{};
    reason = wordCount < 3 ? "short" : "open";
  }

  // "go home" and "home now" become "go home now".
  const std::optional<std::string> remainder = FragmentMerge::overlapRemainder(p, n);
  if (!remainder) return Replace{p + " " + n, reason};
  if (remainder->empty()) return DropNew{};
  return Replace{p + " " + *remainder, reason};
}

}  // namespace quillory::LineJoin
