#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Whether a new partial continues the hypothesis a speaker's clock holds, or the recognizer
// moved on to new speech (then the old hypothesis is committed first).
namespace quillory::HypothesisCommit {

// Longer texts are never taken as restatements by the word-overlap test.
inline constexpr std::size_t maxWords = 8;
// The looser restatement tests apply only when the hypothesis changed at most this long ago.
inline constexpr double maxGap = 2.0;

// `gap`: seconds since the old hypothesis last changed (0 when it never changed).
bool continues(std::string_view oldText, std::string_view newText, double gap);
bool isRestatement(std::string_view oldText, std::string_view newText, double gap);

// Lower-cased words reduced to letters, combining marks and numbers; empty ones dropped.
std::vector<std::string> restatementTokens(std::string_view text);
bool wordsMatch(std::string_view a, std::string_view b);
// Levenshtein distance over characters.
std::size_t characterDistance(std::string_view a, std::string_view b);
// True when `p` matches some leading part of `q` within a few word edits.
bool fuzzyPrefixMatch(const std::vector<std::string>& p, const std::vector<std::string>& q);
// Longest common subsequence of the two token lists under `wordsMatch`.
std::size_t fuzzyCommonLength(const std::vector<std::string>& p, const std::vector<std::string>& q);

}  // namespace quillory::HypothesisCommit
