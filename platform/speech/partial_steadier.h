#pragma once

#include <string>

namespace quillory {

// What to show of the decoder's open segment, reading after reading. Between two readings the
// decoder's best path often flips between rival parses ("mr john s. would end", "mr john
// dashwood and then"); shown as such, every flip would read as a new utterance to the caption
// rules and commit a half line. So words are shown once two readings in a row agree on them,
// and shown words are taken back only when the decoder has settled on other ones.
class PartialSteadier {
 public:
  // Readings in a row that must agree before shown words may be taken back.
  static constexpr int stableReadings = 3;

  // The text to show after this reading of the hypothesis.
  const std::string& read(const std::string& hypothesis);
  const std::string& shown() const { return shown_; }
  // A new segment: nothing shown, nothing read.
  void reset();

 private:
  std::string shown_;
  std::string last_;
  int sameReadings_ = 0;
};

}  // namespace quillory
