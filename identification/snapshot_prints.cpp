/*
 * Keeps a map of feature prints made from the profiles' snapshot files and measures frames against
 * it. load() fills the map through the codec; scores() only looks prints up by the same key, so a
 * snapshot that did not load is skipped. Each printable frame replaces the remembered one, so
 * frameDelta depends on the order of scores() calls.
 */
#include "identification/snapshot_prints.h"

#include <limits>

#include "identification/image_codec.h"
#include "identification/tavro_library.h"

namespace quillory {

// The id keeps equal file names in two profiles apart.
std::string SnapshotPrints::key(const Uuid& profile, const std::string& name) {
  return profile.text() + "/" + name;
}

void SnapshotPrints::load(const std::vector<TavroProfile>& profiles,
                          const std::optional<std::filesystem::path>& library) {
  // Cleared before the library check, so that a load without a library leaves no old prints.
  prints_.clear();
  loadedCount_ = 0;
  if (!library) return;
  int count = 0;
  for (const TavroProfile& profile : profiles) {
    for (const std::string& name : profile.snapshots) {
      // Only a plain name inside the profile's folder is ever read.
      const auto bytes = TavroLibrary::readSnapshot(*library, profile.id, name);
      if (!bytes) continue;
      const auto image = codec_.decode(*bytes);
      if (!image) continue;
      auto print = featurePrint(*image);
      if (!print) continue;
      prints_.insert_or_assign(key(profile.id, name), std::move(*print));
      ++count;
    }
  }
  loadedCount_ = count;
}

SnapshotPrints::Scores SnapshotPrints::scores(const BitmapImage& image,
                                              const std::vector<TavroProfile>& profiles) {
  Scores result;
  auto frame = featurePrint(image);
  if (!frame) return result;
  if (previousFrame_) result.frameDelta = printDistance(*frame, *previousFrame_);
  for (const TavroProfile& profile : profiles) {
    float best = std::numeric_limits<float>::max();
    bool found = false;
    for (const std::string& name : profile.snapshots) {
      const auto stored = prints_.find(key(profile.id, name));
      if (stored == prints_.end()) continue;
      // printDistance gives no number that is not finite, so a NaN can never win.
      const auto distance = printDistance(*frame, stored->second);
      if (!distance) continue;
      found = true;
      if (*distance < best) best = *distance;
    }
    // A profile with no comparable print stays absent instead of scoring the maximum float.
    if (found) result.distances[profile.id] = best;
  }
  // Comes last, since the move gives up `frame` and frameDelta needs the older print.
  previousFrame_ = std::move(*frame);
  return result;
}

}  // namespace quillory
