#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// UTF-8 text helpers over ICU, shared by every rule of the caption core.
// Lengths and positions count user-perceived characters (grapheme clusters), never bytes.
namespace quillory::Text {

// Unicode properties of one code point.
bool isWhiteSpace(char32_t c);       // the White_Space property (line breaks included)
bool isLetter(char32_t c);           // general category L*
bool isNumber(char32_t c);           // general category N* (any numeric character)
bool isPunctuation(char32_t c);      // general category P*
bool isSymbol(char32_t c);           // general category S*
bool isControlOrFormat(char32_t c);  // general categories Cc and Cf
bool isMark(char32_t c);             // general category M* (combining marks)
bool isDecimalDigit(char32_t c);     // general category Nd, in every script

// Code points of a UTF-8 text (ill-formed bytes become U+FFFD), and back.
std::u32string codePoints(std::string_view text);
std::string utf8(std::u32string_view codePoints);

// White space and line breaks removed at both ends.
std::string trimmed(std::string_view text);

// The text split at every white-space character, empty pieces dropped.
std::vector<std::string> words(std::string_view text);

std::string joined(const std::vector<std::string>& pieces, std::string_view separator);

// Grapheme clusters of the text, in order.
std::vector<std::string> characters(std::string_view text);
std::size_t characterCount(std::string_view text);
// The text without its first `count` characters (the empty text when it has no more).
std::string droppingCharacters(std::string_view text, std::size_t count);
// The last `count` characters of the text (all of it when shorter).
std::string lastCharacters(std::string_view text, std::size_t count);

// Prefix and suffix tests character by character, so a prefix that ends inside a character
// (an accent still to come) does not count.
bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);

// A character (grapheme cluster) is a letter or a number, or white space, when its base code
// point is one.
bool isLetterOrNumber(std::string_view character);
bool isWhiteSpaceCharacter(std::string_view character);

// The text without punctuation code points (general category P*) at both ends.
std::string trimmingPunctuation(std::string_view text);

// Full Unicode lower-casing (root locale).
std::string lowercased(std::string_view text);

// Case-insensitive comparison by full case folding.
bool equalIgnoringCase(std::string_view a, std::string_view b);
int compareIgnoringCase(std::string_view a, std::string_view b);
// Order for lists a person reads: the current locale's collation, letter case ignored (accents
// still count). Negative, zero or positive.
int compareLocalizedIgnoringCase(std::string_view a, std::string_view b);

// The number with exactly `decimals` digits after the point ("%.*f"), for log lines.
std::string fixed(double value, int decimals);

// "true" or "false", as log lines write a flag.
inline std::string flag(bool value) { return value ? "true" : "false"; }

}  // namespace quillory::Text
