#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How a word that the dictionary lacks (a character's name) gets a pronunciation: this
// version of PocketSphinx has no letter-to-sound rules, so it is pieced together from
// dictionary words.
namespace quillory::SphinxPronunciation {

// The phones of a dictionary word, none when the dictionary lacks it.
using Lookup = std::function<std::optional<std::string>(const std::string& word)>;

// The pieces of a spelling, lower-cased: split at every character that is neither letter nor
// digit (hyphens, apostrophes, dots), between letters and digits, and at camel-case humps
// ("StarWhisker" gives "star", "whisker"; "XMLParser" gives "xml", "parser").
std::vector<std::string> parts(std::string_view word);

// The fewest dictionary words of at least three letters that spell `piece` end to end
// ("starwhisker" gives "star", "whisker"); empty when there are none.
std::vector<std::string> dictionarySplit(const std::string& piece, const Lookup& lookup);

// A pronunciation for one word: its own when the dictionary has it (in any case), else the
// phones of its parts in order, each part taken whole or split into dictionary words. None
// when some part cannot be spelled from the dictionary.
std::optional<std::string> build(std::string_view word, const Lookup& lookup);

}  // namespace quillory::SphinxPronunciation
