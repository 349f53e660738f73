#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillory {

// Audio on its way into the decoder, gathered into pieces of at least `pieceSamples`
// (SphinxFeeding says why).
class SphinxFeed {
 public:
  explicit SphinxFeed(std::size_t pieceSamples) : pieceSamples_(pieceSamples) {}

  // Takes the samples; returns all that waits once a piece is full, else nothing.
  std::vector<int16_t> add(const std::vector<int16_t>& samples);
  // All that waits, however little (the audio ended).
  std::vector<int16_t> takeRest();
  void clear() { waiting_.clear(); }
  std::size_t waiting() const { return waiting_.size(); }

 private:
  std::size_t pieceSamples_;
  std::vector<int16_t> waiting_;
};

}  // namespace quillory
