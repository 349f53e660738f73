#pragma once

#include <string>
#include <string_view>
#include <vector>

// Removes the words a speaker's new line repeats from the end of the previous line.
namespace quillory::LineOverlap {

// The new line without its repeated leading words (a run of at least two that ends near the
// end of `previous`), or the new line unchanged.
std::string trim(std::string_view previous, std::string_view newLine);

// The words lower-cased and reduced to their letters and numbers; words left empty dropped.
std::vector<std::string> comparisonWords(std::string_view text);

}  // namespace quillory::LineOverlap
