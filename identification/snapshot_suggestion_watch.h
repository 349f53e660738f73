#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>

#include "capture/audio/bitmap_image.h"
#include "core/support/date.h"
#include "core/support/uuid.h"
#include "identification/snapshot_suggestion_banner.h"

namespace quillory {

struct DetectionTick;

// What the suggestion banner and its candidate picture should do.
namespace SnapshotSuggestionUpdates {

// Show the banner for this profile.
struct Offer {
  Uuid profileID;
  bool operator==(const Offer&) const = default;
};
struct Unchanged {
  bool operator==(const Unchanged&) const = default;
};
// Keep the current picture as the candidate.
struct HoldFrame {
  bool operator==(const HoldFrame&) const = default;
};
// Forget the candidate unless a banner is shown.
struct DropFrame {
  bool operator==(const DropFrame&) const = default;
};
// Remove the banner and the candidate.
struct Clear {
  bool operator==(const Clear&) const = default;
};

}  // namespace SnapshotSuggestionUpdates

using SnapshotSuggestionUpdate =
    std::variant<SnapshotSuggestionUpdates::Offer, SnapshotSuggestionUpdates::Unchanged,
                 SnapshotSuggestionUpdates::HoldFrame, SnapshotSuggestionUpdates::DropFrame,
                 SnapshotSuggestionUpdates::Clear>;

// When the detector loses a recognized profile for a moment and finds the same profile again
// within unknownWindow, the character looked different: keep one steady picture of that
// stretch and offer it as a new snapshot. Time enters only as arguments.
class SnapshotSuggestionWatch {
 public:
  static constexpr double unknownWindow = 30.0;  // longest stretch that can still offer
  static constexpr double cooldown = 60.0;  // pause after an answered offer

  // The detector recognizes `profile`.
  SnapshotSuggestionUpdate recognized(Uuid profile, Date now);
  // The detector found no profile for this picture; frameDelta is its distance to the
  // previous picture.
  SnapshotSuggestionUpdate unknownFrame(Date now, std::optional<float> frameDelta,
                                        bool isWindowSnapshot);
  // The user answered the banner; both answers do the same.
  SnapshotSuggestionUpdate accept(Date now);
  SnapshotSuggestionUpdate dismiss(Date now);
  // The profile was deleted.
  SnapshotSuggestionUpdate forget(Uuid profile, Date now);
  // Cooldowns survive a reset.
  SnapshotSuggestionUpdate reset();
  SnapshotSuggestionUpdate dropHeldFrame();

  // An unknown stretch is being timed and nothing is offered.
  bool unknownStretchOpen() const;

  // What one judged picture of a detection tick tells the watch; none when the tick's step
  // calls nothing. frameDelta and isWindowSnapshot are the picture's.
  std::optional<SnapshotSuggestionUpdate> observe(const DetectionTick& tick, Date now,
                                                  std::optional<float> frameDelta,
                                                  bool isWindowSnapshot);

  const std::optional<Uuid>& offeredProfile() const { return offeredProfile_; }
  bool holdingFrame() const { return holdingFrame_; }
  const std::optional<Uuid>& active() const { return active_; }
  const std::optional<Date>& unknownAt() const { return unknownAt_; }
  const std::map<Uuid, Date>& cooldownUntil() const { return cooldownUntil_; }

  bool operator==(const SnapshotSuggestionWatch&) const = default;

 private:
  SnapshotSuggestionUpdate answered(Date now);

  std::optional<Uuid> offeredProfile_;
  bool holdingFrame_ = false;
  std::optional<Uuid> active_;
  std::optional<Date> unknownAt_;
  std::map<Uuid, Date> cooldownUntil_;
};

}  // namespace quillory
