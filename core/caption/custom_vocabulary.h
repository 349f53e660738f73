#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The words the recognizers are told to expect, and the rules that keep such lists clean.
namespace CustomVocabulary {

// Nine character names: the vocabulary of a user who never saved one.
const std::vector<std::string>& builtInWords();

// Colons become spaces, white-space runs one space, ends trimmed; may give the empty text.
std::string clean(std::string_view entry);

// The non-empty cleaned entries of the first list, then the second, each only the first time
// it appears regardless of case.
std::vector<std::string> merged(const std::vector<std::string>& first,
                                const std::vector<std::string>& second);

}  // namespace CustomVocabulary

}  // namespace quillory
