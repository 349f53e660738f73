#pragma once

#include <optional>
#include <unordered_map>
#include <variant>

#include "core/support/uuid.h"

namespace quillory {

// One feature-print distance per profile for the current picture (smaller is closer): each
// profile's smallest distance over its snapshots.
using ProfileDistances = std::unordered_map<Uuid, float>;

// What one judged picture did to the detector.
namespace DetectionSteps {

// A matching profile other than the active one was best, `count` ticks in a row.
struct Agreeing {
  int count = 0;
  bool operator==(const Agreeing&) const = default;
};
// The detector switched to the best profile: count 1 for an immediate switch, else the
// agreement count that triggered it.
struct Switched {
  int count = 0;
  bool operator==(const Switched&) const = default;
};
// The tick counted toward declaring unknown; `count` is the streak so far.
struct Unknown {
  int count = 0;
  bool operator==(const Unknown&) const = default;
};
// Nothing was decided (also the step of a tick without a picture).
struct Ignored {
  bool operator==(const Ignored&) const = default;
};
// The active profile is confirmed; a pending candidate and the streak are dropped.
struct Holding {
  bool operator==(const Holding&) const = default;
};
// The detector has just declared the tavro unknown.
struct BecameUnknown {
  bool operator==(const BecameUnknown&) const = default;
};

}  // namespace DetectionSteps

using DetectionStep =
    std::variant<DetectionSteps::Agreeing, DetectionSteps::Switched, DetectionSteps::Unknown,
                 DetectionSteps::Ignored, DetectionSteps::Holding, DetectionSteps::BecameUnknown>;

// What the detector saw and did on one picture.
struct DetectionTick {
  std::optional<Uuid> best;  // ranked first; none for an empty table
  std::optional<float> bestDistance;
  std::optional<Uuid> second;  // ranked second; none with fewer than two profiles
  std::optional<float> secondDistance;
  std::optional<Uuid> current;  // the active profile before this step
  std::optional<float> currentDistance;  // its entry in the table, when it has one
  std::optional<Uuid> decision;  // the profile switched to on this tick
  DetectionStep step = DetectionSteps::Ignored{};

  bool operator==(const DetectionTick&) const = default;
};

// Decides, one picture at a time, which saved profile the tavro app's window shows, when to
// switch to another and when to declare the tavro unknown. No clock, no threads: the owner keeps
// the times that go with the steps. Distances and thresholds are single-precision, so a
// threshold's boundary value (0.32f) is itself on the matching side.
class TavroDetector {
 public:
  static constexpr double tickInterval = 0.5;  // seconds between ticks
  static constexpr float matchThreshold = 0.32f;
  // While the active profile is below this, another profile must beat it by switchMargin.
  static constexpr float contestedCurrentThreshold = 0.4f;
  static constexpr float switchMargin = 0.2f;
  // A best distance at or below this switches at once when the active one is at least
  // instantCurrentThreshold, or absent.
  static constexpr float instantMatchThreshold = 0.2f;
  static constexpr float instantCurrentThreshold = 0.5f;
  static constexpr int agreementTicks = 2;
  // An active profile below this, or without a distance, blocks the unknown count.
  static constexpr float unknownCurrentThreshold = 0.4f;
  // A loosely matching active profile holds while it is below this and the second profile is
  // at least clearlyCurrentMargin farther; also the bound of the unknown-state leader.
  static constexpr float clearlyCurrentThreshold = 0.55f;
  static constexpr float clearlyCurrentMargin = 0.12f;
  static constexpr int unknownTicks = 2;
  // A frame-to-frame distance below this means the picture is steady.
  static constexpr float stableFrameThreshold = 0.3f;

  // frameDelta: distance of this picture's print to the previous picture's, none when there
  // is no previous print (such a tick never counts toward unknown).
  DetectionTick step(const ProfileDistances& distances, std::optional<float> frameDelta);
  // step() without a frame delta; only the profile switched to, if any.
  std::optional<Uuid> update(const ProfileDistances& distances);
  // Follow nothing.
  void reset();
  // Follow `profile` as if it had just been detected.
  void force(Uuid profile);

  const std::optional<Uuid>& active() const { return active_; }
  bool unknown() const { return unknown_; }
  const std::optional<Uuid>& pending() const { return pending_; }
  int pendingCount() const { return pendingCount_; }
  int unknownStreak() const { return unknownStreak_; }

  // The tests step() makes, on plain values. A distance that is not a number never matches.
  // A match that the active profile does not contest.
  static bool accepts(float best, std::optional<float> current);
  static bool switchesAtOnce(float best, std::optional<float> current);
  // The profile that leads while the tavro is unknown: `best` when it is below
  // clearlyCurrentThreshold.
  static std::optional<Uuid> leader(std::optional<Uuid> best, std::optional<float> bestDistance);
  // The active profile was best, loosely, with no other profile close to it.
  static bool isClearlyCurrent(const DetectionTick& tick);

  bool operator==(const TavroDetector&) const = default;

 private:
  void handleUnmatched(DetectionTick& tick, std::optional<float> frameDelta);
  void follow(Uuid profile);

  std::optional<Uuid> active_;
  bool unknown_ = false;
  std::optional<Uuid> pending_;
  int pendingCount_ = 0;
  int unknownStreak_ = 0;
};

}  // namespace quillory
