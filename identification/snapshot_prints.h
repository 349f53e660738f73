#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "capture/audio/bitmap_image.h"
#include "core/appearance/tavro_profile.h"
#include "core/support/uuid.h"
#include "identification/feature_print.h"
#include "identification/tavro_detector.h"

namespace quillory {

class ImageCodec;

// The feature prints of every profile's snapshots, computed when the profiles load and kept in
// memory, and the print of the last scored frame. One store for the whole run, used on the
// main thread only. Failures are silent: a snapshot that is missing, no image or unusable is
// not in the store; a frame that cannot be printed scores nothing.
class SnapshotPrints {
 public:
  explicit SnapshotPrints(ImageCodec& codec) : codec_(codec) {}

  struct Scores {
    // Each profile's smallest distance over its loaded snapshots; profiles with none are
    // absent.
    ProfileDistances distances;
    // Distance of this frame's print to the previous scored frame's; none for the first.
    std::optional<float> frameDelta;
  };

  // Replaces every print with those of the profiles' snapshot files in the library folder
  // (<library>/<id>/<name>); without a library there are none. The previous frame's print is
  // kept.
  void load(const std::vector<TavroProfile>& profiles,
            const std::optional<std::filesystem::path>& library);

  // Scores a frame against the profiles' loaded prints, and remembers its print as the previous
  // frame's when it has one.
  Scores scores(const BitmapImage& image, const std::vector<TavroProfile>& profiles);

  // At each session start, so its first frame has no frame delta.
  void clearPreviousFrame() { previousFrame_.reset(); }
  // Puts back the previous frame's print a scoring replaced, so that a frame scored twice (after
  // a reload of the prints) is compared with the frame before it, not with itself.
  void restorePreviousFrame(std::optional<FeaturePrint> print) { previousFrame_ = std::move(print); }

  // Keyed by the profile id's upper-case text, "/" and the file name.
  const std::map<std::string, FeaturePrint>& prints() const { return prints_; }
  const std::optional<FeaturePrint>& previousFrame() const { return previousFrame_; }
  // Snapshot prints the last load stored (a name listed twice counts twice).
  int loadedCount() const { return loadedCount_; }

  static std::string key(const Uuid& profile, const std::string& name);

 private:
  ImageCodec& codec_;
  std::map<std::string, FeaturePrint> prints_;
  std::optional<FeaturePrint> previousFrame_;
  int loadedCount_ = 0;
};

}  // namespace quillory
