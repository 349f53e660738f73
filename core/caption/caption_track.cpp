/*
 * Derives one speaker's live caption and committed lines by comparing texts. For the live line,
 * setLive strips the already committed part from the hypothesis, joins the rest to the frozen
 * pieces and hides what context already shows. A commit through finish or finishSplit returns only
 * the new words and then updates context and loggedHypothesis, the two fields that keep later
 * calls from showing those words again. Matching is done on lower-case copies, while the output
 * keeps its own capitals.
 */
#include "core/caption/caption_track.h"

#include <algorithm>

#include "core/caption/fragment_merge.h"
#include "core/support/text.h"

namespace quillory {

namespace {

// Overlaps outside this range are chance or too costly to look for.
constexpr std::size_t minimumOverlap = 4;
constexpr std::size_t maximumOverlap = 160;

std::vector<std::string> spaceSeparatedWords(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) out.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::vector<std::string> withPiece(std::vector<std::string> pieces, std::string piece) {
  if (!piece.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

}  // namespace

std::string CaptionTrack::joinPieces(const std::vector<std::string>& pieces) {
  std::string a;
  for (const std::string& piece : pieces) {
    const std::string t = Text::trimmed(piece);
    if (t.empty()) continue;
    if (a.empty()) {
      a = t;
      continue;
    }
    const std::string aLower = Text::lowercased(a);
    const std::string tLower = Text::lowercased(t);
    if (Text::startsWith(tLower, aLower)) {
      a = t;  // the piece restates everything so far and more
    } else if (Text::endsWith(aLower, tLower)) {
      continue;
    } else if (const size_t k = overlapLength(aLower, tLower); k >= 1) {
      a += Text::droppingCharacters(t, k);
    } else if (auto joined = repeatedWordJoin(a, t)) {
      a = *joined;
    } else {
      a += " " + t;
    }
  }
  return Text::trimmed(a);
}

std::size_t CaptionTrack::overlapLength(std::string_view a, std::string_view b) {
  const std::vector<std::string> ca = Text::characters(a);
  const std::vector<std::string> cb = Text::characters(b);
  size_t n = std::min(ca.size(), cb.size());
  if (n < minimumOverlap) return 0;
  n = std::min(n, maximumOverlap);
  // Trying the longest overlap first means the first match at word borders wins. The lower bound
  // of 4 also ends the loop before the unsigned i could wrap.
  for (size_t i = n; i >= minimumOverlap; --i) {
    const size_t from = ca.size() - i;
    if (!std::equal(ca.begin() + static_cast<std::ptrdiff_t>(from), ca.end(), cb.begin())) {
      continue;
    }
    // Both ends of the overlap must lie at word borders: "another" and "other side" share "other",
    // but the "n" before it rejects the match.
    const bool startsAtWord = i == ca.size() || Text::isWhiteSpaceCharacter(ca[from - 1]);
    const bool endsAtWord = i == cb.size() || Text::isWhiteSpaceCharacter(cb[i]);
    if (startsAtWord && endsAtWord) return i;
  }
  return 0;
}

std::optional<std::string> CaptionTrack::repeatedWordJoin(std::string_view accumulated,
                                                          std::string_view piece) {
  const std::vector<std::string> a = spaceSeparatedWords(accumulated);
  const std::vector<std::string> t = spaceSeparatedWords(piece);
  if (a.empty() || t.empty()) return std::nullopt;
  if (Text::characterCount(a.back()) < 2) return std::nullopt;
  if (Text::lowercased(a.back()) != Text::lowercased(t.front())) return std::nullopt;
  const std::string rest = Text::joined(std::vector<std::string>(t.begin() + 1, t.end()), " ");
  if (rest.empty()) return std::string(accumulated);
  return std::string(accumulated) + " " + rest;
}

std::string CaptionTrack::visibleTail(std::string_view text, std::string_view context) {
  const std::string jt = Text::trimmed(text);
  const std::string ct = Text::trimmed(context);
  if (jt.empty()) return {};
  if (ct.empty()) return jt;
  const std::string j = Text::lowercased(jt);
  const std::string c = Text::lowercased(ct);
  if (j == c || Text::endsWith(c, j)) return {};

  const size_t jCount = Text::characterCount(j);
  const size_t cCount = Text::characterCount(c);
  // Cuts measured on the lower-case texts are applied to the original, which is valid only if
  // lower-casing kept the character counts.
  const bool countsKept = jCount == Text::characterCount(jt) && cCount == Text::characterCount(ct);
  if (Text::startsWith(j, c) && countsKept) {
    const std::vector<std::string> chars = Text::characters(j);
    // The context ends inside a word that the text continues: cut nothing.
    if (cCount < chars.size() && Text::isLetterOrNumber(chars[cCount])) return jt;
    return Text::trimmed(Text::droppingCharacters(jt, Text::characterCount(ct)));
  }
  const size_t k = overlapLength(c, j);
  if (k < 1 || jCount != Text::characterCount(jt)) return jt;
  return Text::trimmed(Text::droppingCharacters(jt, k));
}

void CaptionTrack::setLive(std::string_view text) {
  live = Text::trimmed(text);
  const std::string remainder = FragmentMerge::unshownRemainder(loggedHypothesis, live);
  partial = visibleTail(joinPieces(withPiece(frozen, remainder)), context);
}

void CaptionTrack::freezeLive() {
  std::string remainder = FragmentMerge::unshownRemainder(loggedHypothesis, Text::trimmed(live));
  if (!remainder.empty()) frozen.push_back(std::move(remainder));
  live.clear();
  // The committed part belonged to the hypothesis that ends here; kept, it would be subtracted
  // from the next, unrelated one.
  loggedHypothesis.clear();
  partial = visibleTail(joinPieces(frozen), context);
}

// The context is kept, so committed words that are recognized again after a reset can still be
// hidden.
void CaptionTrack::reset() {
  live.clear();
  loggedHypothesis.clear();
  partial.clear();
  frozen.clear();
}

std::optional<TranscriptSegment> CaptionTrack::finish(Date at) {
  const std::string l = Text::trimmed(live);
  const std::vector<std::string> pieces =
      withPiece(frozen, FragmentMerge::unshownRemainder(loggedHypothesis, l));
  frozen.clear();
  live.clear();
  partial.clear();

  const std::string j0 = joinPieces(pieces);
  if (j0.empty()) return std::nullopt;
  // Joining onto context first folds an overlap with committed text, and visibleTail then returns
  // what goes beyond it. With context "we will go", the piece "will go now" gives "we will go now"
  // and a new line of "now".
  const std::string j = context.empty() ? j0 : joinPieces({context, j0});
  const std::string newText = visibleTail(j, context);
  context = Text::lastCharacters(j, contextLength);
  // The same hypothesis, still growing, then shows only what follows it.
  if (!l.empty()) loggedHypothesis = l;
  if (newText.empty()) return std::nullopt;
  return TranscriptSegment{speaker, newText, at, std::nullopt, std::nullopt};
}

std::optional<TranscriptSegment> CaptionTrack::finishSplit(std::string_view head, Date at) {
  const std::string l = Text::trimmed(live);
  const std::string h = Text::trimmed(head);
  if (h.empty()) return std::nullopt;
  const std::string merged = FragmentMerge::mergeRevised(l, loggedHypothesis, h);
  // This must be set before the caller passes the full hypothesis to setLive again, which
  // subtracts it so that only the tail shows.
  loggedHypothesis = merged;
  const std::string j = context.empty() ? h : joinPieces({context, h});
  const std::string newText = visibleTail(j, context);
  context = Text::lastCharacters(merged, contextLength);
  frozen.clear();
  live.clear();
  partial.clear();
  if (newText.empty()) return std::nullopt;
  return TranscriptSegment{speaker, newText, at, std::nullopt, std::nullopt};
}

}  // namespace quillory
