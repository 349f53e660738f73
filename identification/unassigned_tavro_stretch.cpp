/*
 * Scans the committed lines from the newest backwards and returns the matching positions in
 * ascending order.
 */
#include "identification/unassigned_tavro_stretch.h"

#include <algorithm>

namespace quillory::UnassignedTavroStretch {

std::vector<std::size_t> indices(const std::vector<bool>& isTavro,
                                 const std::vector<std::string>& labels,
                                 const std::vector<bool>& hasProfile) {
  std::vector<std::size_t> stretch;
  if (labels.size() != isTavro.size() || hasProfile.size() != isTavro.size()) return stretch;
  for (std::size_t i = isTavro.size(); i-- > 0;) {
    if (!isTavro[i]) continue;
    if (labels[i] != defaultLabel || hasProfile[i]) break;
    stretch.push_back(i);
  }
  std::reverse(stretch.begin(), stretch.end());
  return stretch;
}

}  // namespace quillory::UnassignedTavroStretch
