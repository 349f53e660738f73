#include "identification/tavro_detector.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace quillory {

namespace {

struct Ranked {
  Uuid id;
  float distance;
  std::string idText;
};

// By distance, ties by the id's text, so the order never depends on the table's iteration
// order; a distance that is not a number goes after every number.
std::vector<Ranked> ranked(const ProfileDistances& distances) {
  std::vector<Ranked> list;
  list.reserve(distances.size());
  for (const auto& [id, distance] : distances) list.push_back({id, distance, id.text()});
  std::sort(list.begin(), list.end(), [](const Ranked& a, const Ranked& b) {
    const bool aNaN = std::isnan(a.distance);
    const bool bNaN = std::isnan(b.distance);
    if (aNaN != bNaN) return bNaN;
    if (!aNaN && a.distance != b.distance) return a.distance < b.distance;
    return a.idText < b.idText;
  });
  return list;
}

// Written as "not at or below" so that a distance that is not a number is never a match.
bool isMatch(std::optional<float> distance) {
  return distance && *distance <= TavroDetector::matchThreshold;
}

}  // namespace

DetectionTick TavroDetector::step(const ProfileDistances& distances,
                                  std::optional<float> frameDelta) {
  const std::vector<Ranked> list = ranked(distances);
  DetectionTick tick;
  if (!list.empty()) {
    tick.best = list[0].id;
    tick.bestDistance = list[0].distance;
  }
  if (list.size() > 1) {
    tick.second = list[1].id;
    tick.secondDistance = list[1].distance;
  }
  tick.current = active_;
  if (active_) {
    if (auto it = distances.find(*active_); it != distances.end()) {
      tick.currentDistance = it->second;
    }
  }

  if (!tick.best || !isMatch(tick.bestDistance)) {
    handleUnmatched(tick, frameDelta);
    return tick;
  }
  const float best = *tick.bestDistance;
  if (tick.best == active_) {
    pending_.reset();
    pendingCount_ = 0;
    unknownStreak_ = 0;
    tick.step = DetectionSteps::Holding{};
    return tick;
  }
  // A match other than the active profile, which may still be close enough to contest it.
  if (!accepts(best, tick.currentDistance)) {
    handleUnmatched(tick, frameDelta);
    return tick;
  }
  unknownStreak_ = 0;
  if (switchesAtOnce(best, tick.currentDistance)) {
    follow(*tick.best);
    tick.decision = tick.best;
    tick.step = DetectionSteps::Switched{1};
    return tick;
  }
  if (pending_ == tick.best) {
    ++pendingCount_;
    if (pendingCount_ >= agreementTicks) {
      const int count = pendingCount_;
      follow(*tick.best);
      tick.decision = tick.best;
      tick.step = DetectionSteps::Switched{count};
    } else {
      tick.step = DetectionSteps::Agreeing{pendingCount_};
    }
    return tick;
  }
  pending_ = tick.best;
  pendingCount_ = 1;
  tick.step = DetectionSteps::Agreeing{1};
  return tick;
}

void TavroDetector::handleUnmatched(DetectionTick& tick, std::optional<float> frameDelta) {
  if (unknown_) return;
  if (isClearlyCurrent(tick)) {
    pending_.reset();
    pendingCount_ = 0;
    unknownStreak_ = 0;
    tick.step = DetectionSteps::Holding{};
    return;
  }
  const bool steady = frameDelta && *frameDelta < stableFrameThreshold;
  // A contested picture has a match, so it never counts.
  const bool unmatched = !isMatch(tick.bestDistance);
  const bool activeGivesWay =
      !active_ || (tick.currentDistance && *tick.currentDistance >= unknownCurrentThreshold);
  if (!(steady && unmatched && activeGivesWay)) {
    unknownStreak_ = 0;
    return;
  }
  ++unknownStreak_;
  if (unknownStreak_ < unknownTicks) {
    tick.step = DetectionSteps::Unknown{unknownStreak_};
    return;
  }
  unknown_ = true;
  active_.reset();
  pending_.reset();
  pendingCount_ = 0;
  unknownStreak_ = 0;
  tick.step = DetectionSteps::BecameUnknown{};
}

std::optional<Uuid> TavroDetector::update(const ProfileDistances& distances) {
  return step(distances, std::nullopt).decision;
}

void TavroDetector::reset() {
  *this = TavroDetector();
}

void TavroDetector::force(Uuid profile) {
  follow(profile);
  unknownStreak_ = 0;
}

void TavroDetector::follow(Uuid profile) {
  unknown_ = false;
  active_ = profile;
  pending_.reset();
  pendingCount_ = 0;
}

bool TavroDetector::accepts(float best, std::optional<float> current) {
  // The contest test is written the way step() makes it, so that an active profile whose
  // distance is not a number does not block a candidate (it cannot confirm itself either).
  const bool contested = current && *current < contestedCurrentThreshold &&
                         *current - best < switchMargin;
  return isMatch(best) && !contested;
}

bool TavroDetector::switchesAtOnce(float best, std::optional<float> current) {
  return best <= instantMatchThreshold && (!current || *current >= instantCurrentThreshold);
}

std::optional<Uuid> TavroDetector::leader(std::optional<Uuid> best,
                                          std::optional<float> bestDistance) {
  if (best && bestDistance && *bestDistance < clearlyCurrentThreshold) return best;
  return std::nullopt;
}

bool TavroDetector::isClearlyCurrent(const DetectionTick& tick) {
  if (!tick.current || tick.best != tick.current || !tick.bestDistance ||
      !(*tick.bestDistance < clearlyCurrentThreshold)) {
    return false;
  }
  // A second profile without a usable distance is no rival.
  if (!tick.secondDistance || std::isnan(*tick.secondDistance)) return true;
  return *tick.secondDistance - *tick.bestDistance >= clearlyCurrentMargin;
}

}  // namespace quillory
