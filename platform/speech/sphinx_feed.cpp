/*
 * Collects samples until at least pieceSamples_ wait, then hands over everything: at 1600, 1500
 * waiting plus 160 gives 1660.
 */
#include "platform/speech/sphinx_feed.h"

#include <utility>

namespace quillory {

std::vector<int16_t> SphinxFeed::add(const std::vector<int16_t>& samples) {
  waiting_.insert(waiting_.end(), samples.begin(), samples.end());
  if (waiting_.size() < pieceSamples_) return {};
  return takeRest();
}

std::vector<int16_t> SphinxFeed::takeRest() {
  std::vector<int16_t> piece;
  piece.swap(waiting_);
  return piece;
}

}  // namespace quillory
