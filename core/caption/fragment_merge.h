#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Word-level rules shared by the caption track, the caption session and the hypothesis commit
// rule: which part of a new hypothesis is not shown yet, how a final text merges into the part of
// a hypothesis already logged, and whether a new text completes a word the previous line cut.
namespace quillory::FragmentMerge {

// The part of `text` that `shown` does not cover yet (possibly empty), trimmed.
std::string unshownRemainder(std::string_view shown, std::string_view text);

// The new logged text once the hypothesis `live`, of which `logged` was already committed, is
// finalized with `final`.
std::string mergeRevised(std::string_view live, std::string_view logged, std::string_view final);

// `newText` trimmed when it completes a word that `previous` cut off.
std::optional<std::string> completesWord(std::string_view previous, std::string_view newText);

// Shared text operations of the caption rules.

// The text after its first `count` white-space separated words, trimmed.
std::string dropLeadingWords(std::string_view text, int count);

// `newText` when, lower-cased, it continues `previous` and the next character is neither a
// letter nor a number.
std::optional<std::string> extendsAtBoundary(std::string_view previous, std::string_view newText);

// `newText` without the longest run of leading words that repeats the end of `previous`
// (compared lower-cased); none when no word repeats.
std::optional<std::string> overlapRemainder(std::string_view previous, std::string_view newText);

// How many leading words of `words` correspond to all of `shown`, within a small edit distance.
std::optional<std::size_t> alignedWordCount(const std::vector<std::string>& shown,
                                            const std::vector<std::string>& words);

}  // namespace quillory::FragmentMerge
