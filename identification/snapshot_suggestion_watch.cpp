/*
 * Times the gap between losing a recognized profile and finding one again, and answers with
 * instructions for the banner and its candidate picture. observe() turns a detector step into
 * unknownFrame(), which opens the stretch and asks for one picture to be held, or recognized(),
 * which closes it and may make an offer. The picture stays with the caller, so holdingFrame_ is
 * right only if the caller carries out the returned updates.
 */
#include "identification/snapshot_suggestion_watch.h"

#include "identification/tavro_detector.h"

namespace quillory {

using namespace SnapshotSuggestionUpdates;

SnapshotSuggestionUpdate SnapshotSuggestionWatch::unknownFrame(Date now,
                                                               std::optional<float> frameDelta,
                                                               bool isWindowSnapshot) {
  // Without an active profile a later recognition has nothing to be compared with, so no stretch
  // opens.
  if (offeredProfile_ || !active_) return Unchanged{};
  // For a stretch opened at 0 s, a picture at 30 s still belongs to it; one at 31 s ends it
  // without being held, and the next unknown picture opens a new stretch.
  if (unknownAt_ && secondsBetween(*unknownAt_, now) > unknownWindow) {
    unknownAt_.reset();
    return dropHeldFrame();
  }
  if (!unknownAt_) unknownAt_ = now;
  // Only the first steady window snapshot of a stretch is held.
  if (!holdingFrame_ && isWindowSnapshot && frameDelta &&
      *frameDelta < TavroDetector::stableFrameThreshold) {
    holdingFrame_ = true;
    return HoldFrame{};
  }
  return Unchanged{};
}

SnapshotSuggestionUpdate SnapshotSuggestionWatch::recognized(Uuid profile, Date now) {
  // A shown offer stays when another profile is recognized; only active_ follows.
  if (offeredProfile_) {
    active_ = profile;
    unknownAt_.reset();
    return Unchanged{};
  }
  if (!unknownAt_ || !active_) {
    active_ = profile;
    return Unchanged{};
  }
  const double stretch = secondsBetween(*unknownAt_, now);
  const bool sameProfile = profile == *active_;
  const auto cooling = cooldownUntil_.find(profile);
  const bool notCooling = cooling == cooldownUntil_.end() || now >= cooling->second;
  // The stretch length and sameProfile are taken above because these two lines overwrite what they
  // are computed from.
  unknownAt_.reset();
  active_ = profile;
  if (stretch <= unknownWindow && sameProfile && notCooling && holdingFrame_) {
    offeredProfile_ = profile;
    return Offer{profile};
  }
  return dropHeldFrame();
}

SnapshotSuggestionUpdate SnapshotSuggestionWatch::dropHeldFrame() {
  // While an offer is shown its picture must stay, so nothing is dropped.
  if (holdingFrame_ && !offeredProfile_) {
    holdingFrame_ = false;
    return DropFrame{};
  }
  return Unchanged{};
}

SnapshotSuggestionUpdate SnapshotSuggestionWatch::accept(Date now) {
  return answered(now);
}

SnapshotSuggestionUpdate SnapshotSuggestionWatch::dismiss(Date now) {
  return answered(now);
}

SnapshotSuggestionUpdate SnapshotSuggestionWatch::answered(Date now) {
  if (!offeredProfile_) return Unchanged{};
  // Counted from the answer, not the offer: answered at 100 s, the profile can be offered again
  // from 160 s on.
  cooldownUntil_[*offeredProfile_] = addingSeconds(now, cooldown);
  offeredProfile_.reset();
  holdingFrame_ = false;
  unknownAt_.reset();
  return Clear{};
}

SnapshotSuggestionUpdate SnapshotSuggestionWatch::forget(Uuid profile, Date /*now*/) {
  cooldownUntil_.erase(profile);
  if (offeredProfile_ == profile) {
    offeredProfile_.reset();
    unknownAt_.reset();
    active_.reset();
    holdingFrame_ = false;
    return Clear{};
  }
  // No offer can be made for a deleted profile, so its open stretch ends with it.
  if (active_ == profile) {
    active_.reset();
    unknownAt_.reset();
    return dropHeldFrame();
  }
  return Unchanged{};
}

SnapshotSuggestionUpdate SnapshotSuggestionWatch::reset() {
  offeredProfile_.reset();
  unknownAt_.reset();
  active_.reset();
  holdingFrame_ = false;
  return Clear{};
}

bool SnapshotSuggestionWatch::unknownStretchOpen() const {
  return unknownAt_ && !offeredProfile_;
}

std::optional<SnapshotSuggestionUpdate> SnapshotSuggestionWatch::observe(
    const DetectionTick& tick, Date now, std::optional<float> frameDelta,
    bool isWindowSnapshot) {
  struct Call {
    SnapshotSuggestionWatch& watch;
    const DetectionTick& tick;
    Date now;
    std::optional<float> frameDelta;
    bool isWindowSnapshot;

    std::optional<SnapshotSuggestionUpdate> unknown() {
      return watch.unknownFrame(now, frameDelta, isWindowSnapshot);
    }
    std::optional<SnapshotSuggestionUpdate> recognizedIf(const std::optional<Uuid>& profile) {
      if (!profile) return std::nullopt;
      return watch.recognized(*profile, now);
    }

    // An open stretch keeps its start time here, so ticks spent agreeing count toward its length.
    std::optional<SnapshotSuggestionUpdate> operator()(const DetectionSteps::Agreeing&) {
      return std::nullopt;
    }
    std::optional<SnapshotSuggestionUpdate> operator()(const DetectionSteps::Switched&) {
      return recognizedIf(tick.decision);
    }
    std::optional<SnapshotSuggestionUpdate> operator()(const DetectionSteps::Unknown&) {
      return unknown();
    }
    // The detector drops its own active profile at this step; the watch keeps active_, which lets
    // recognized() tell whether the same profile came back.
    std::optional<SnapshotSuggestionUpdate> operator()(const DetectionSteps::BecameUnknown&) {
      return unknown();
    }
    // A stretch opened before the detector declared unknown keeps being timed through
    // pictures that decide nothing.
    std::optional<SnapshotSuggestionUpdate> operator()(const DetectionSteps::Ignored&) {
      if (!watch.unknownStretchOpen()) return std::nullopt;
      return unknown();
    }
    std::optional<SnapshotSuggestionUpdate> operator()(const DetectionSteps::Holding&) {
      // `decision` is set only on a switch, so a confirmed profile is read from `current`.
      return recognizedIf(tick.current);
    }
  };
  return std::visit(Call{*this, tick, now, frameDelta, isWindowSnapshot}, tick.step);
}

}  // namespace quillory
