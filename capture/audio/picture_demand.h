#pragma once

#include <optional>

namespace quillory {

// When the capture takes its tiny picture. The picture is read only as the detection tick's
// fallback, when no window snapshot came, and most sessions never read it: taking it once a
// second regardless cost a grab and a scale of the whole display every second. So pictures are
// taken once a second only while they are asked for, from the first ask until no ask has come
// for `keepTakingFor`; the first ask starts them at once, so the tick after it finds one.
// A plain value; its owner serialises the calls.
class PictureDemand {
 public:
  // Longer than the 2 s a picture may be old when read, and than a few detection ticks.
  static constexpr double keepTakingFor = 5.0;

  // An ask at `now` (monotonic seconds). True when pictures were not being taken: take one
  // now and from then on once a second.
  bool ask(double now);
  // At each once-a-second picture: whether to take it. False once no ask has come for
  // `keepTakingFor`; the pictures then stop until the next ask.
  bool keepTaking(double now);
  bool isTaking() const { return taking_; }

 private:
  std::optional<double> lastAsk_;
  bool taking_ = false;
};

}  // namespace quillory
