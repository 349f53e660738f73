#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "identification/tavro_profile_texts.h"

namespace quillory {

// The trailing committed tavro lines that have no identity yet: labelled "Tavro" without a
// profile. The user's lines in between are passed over.
namespace UnassignedTavroStretch {

// The label of a tavro line committed before any name was known.
inline constexpr std::string_view defaultLabel = TavroCaptionName::defaultName;

// Parallel views of the committed lines, in display order. Lists of unequal length give an
// empty stretch.
std::vector<std::size_t> indices(const std::vector<bool>& isTavro,
                                 const std::vector<std::string>& labels,
                                 const std::vector<bool>& hasProfile);

}  // namespace UnassignedTavroStretch

}  // namespace quillory
