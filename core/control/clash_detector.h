#pragma once

namespace quillory {

// Tells when the two recognizers cannot both work: their tasks end as soon as they open.
namespace ClashDetector {

inline constexpr double fastTaskAge = 0.5;   // seconds; a task that ends sooner ends fast
inline constexpr float levelFloor = 0.001f;  // a fast end above this level is a clash at once

struct Outcome {
  int consecutiveFast = 0;  // the count to keep for the next task end
  bool clash = false;
  bool operator==(const Outcome&) const = default;
};

// elapsed: how long the ended task was open, in seconds; level: its audio level. A fast end
// with audio in it is a clash at once; a silent one when it follows another fast end.
Outcome step(int consecutiveFast, double elapsed, float level);

}  // namespace ClashDetector

}  // namespace quillory
