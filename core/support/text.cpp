/*
 * Turns UTF-8 into code points or grapheme clusters, works on those, and encodes the result as
 * UTF-8 again. Rules about Unicode properties, such as trimming and splitting into words, run on a
 * UTF-32 copy; counting, cutting and prefix tests run on ICU's character boundaries. Case work
 * goes through ICU strings. The break iterator and the collator are kept per thread, so calls on
 * different threads share neither. Ill-formed input is not rejected: it turns into U+FFFD when
 * decoded.
 */
#include "core/support/text.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace quillory::Text {

namespace {

// ICU gives the code point's general category as a single bit, so one AND tests it against a whole
// group such as L* or against several categories joined with |.
bool inCategories(char32_t c, uint32_t mask) {
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & mask) != 0;
}

// The iterator keeps the text and position of its last user, so a caller must call setText() and
// first() before reading boundaries.
icu::BreakIterator& characterIterator() {
  // Creating a break iterator loads rules; keep one per thread.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    return made;
  }();
  return *iterator;
}

std::string toUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

bool isWhiteSpace(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }
bool isLetter(char32_t c) { return inCategories(c, U_GC_L_MASK); }
bool isNumber(char32_t c) { return inCategories(c, U_GC_N_MASK); }
bool isPunctuation(char32_t c) { return inCategories(c, U_GC_P_MASK); }
bool isSymbol(char32_t c) { return inCategories(c, U_GC_S_MASK); }
bool isControlOrFormat(char32_t c) { return inCategories(c, U_GC_CC_MASK | U_GC_CF_MASK); }
bool isMark(char32_t c) { return inCategories(c, U_GC_M_MASK); }
bool isDecimalDigit(char32_t c) { return inCategories(c, U_GC_ND_MASK); }

std::u32string codePoints(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c;
    // U8_NEXT moves i past at least one byte even on ill-formed input, so the loop ends; it
    // reports such input as a negative c.
    U8_NEXT(bytes, i, length, c);
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

std::string utf8(std::u32string_view codePoints) {
  std::string out;
  out.reserve(codePoints.size());
  for (char32_t c : codePoints) {
    uint8_t buffer[U8_MAX_LENGTH];
    int32_t n = 0;
    UBool error = false;
    U8_APPEND(buffer, n, U8_MAX_LENGTH, static_cast<UChar32>(c), error);
    // Surrogates and values above 0x10FFFF have no UTF-8 form. The replacement character is
    // written from the start of the buffer instead and takes three bytes.
    if (error) {
      n = 0;
      U8_APPEND_UNSAFE(buffer, n, 0xFFFD);
    }
    out.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
  }
  return out;
}

std::string trimmed(std::string_view text) {
  const std::u32string points = codePoints(text);
  size_t begin = 0;
  size_t end = points.size();
  while (begin < end && isWhiteSpace(points[begin])) ++begin;
  while (end > begin && isWhiteSpace(points[end - 1])) --end;
  return utf8(std::u32string_view(points).substr(begin, end - begin));
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::u32string current;
  for (char32_t c : codePoints(text)) {
    if (isWhiteSpace(c)) {
      // In a run of white space current is empty after the first one, so no empty word is added.
      if (!current.empty()) out.push_back(utf8(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) out.push_back(utf8(current));
  return out;
}

std::string joined(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out.append(separator);
    out.append(pieces[i]);
  }
  return out;
}

std::vector<std::string> characters(std::string_view text) {
  std::vector<std::string> out;
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::BreakIterator& it = characterIterator();
  it.setText(u);
  int32_t start = it.first();
  for (int32_t end = it.next(); end != icu::BreakIterator::DONE; start = end, end = it.next()) {
    // Boundaries are UTF-16 offsets, not byte offsets, so the piece is cut from u and not from
    // text.
    out.push_back(toUtf8(icu::UnicodeString(u, start, end - start)));
  }
  return out;
}

std::size_t characterCount(std::string_view text) {
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::BreakIterator& it = characterIterator();
  it.setText(u);
  std::size_t count = 0;
  it.first();
  while (it.next() != icu::BreakIterator::DONE) ++count;
  return count;
}

std::string droppingCharacters(std::string_view text, std::size_t count) {
  const std::vector<std::string> all = characters(text);
  if (count >= all.size()) return {};
  std::string out;
  for (size_t i = count; i < all.size(); ++i) out += all[i];
  return out;
}

std::string lastCharacters(std::string_view text, std::size_t count) {
  const std::vector<std::string> all = characters(text);
  // Must come before the subtraction below, which would wrap around for a count above the size.
  // With 5 characters and count 2 the loop starts at index 3.
  if (count >= all.size()) return std::string(text);
  std::string out;
  for (size_t i = all.size() - count; i < all.size(); ++i) out += all[i];
  return out;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  if (prefix.empty()) return true;
  if (text.substr(0, prefix.size()) != prefix) return false;
  const std::vector<std::string> t = characters(text);
  const std::vector<std::string> p = characters(prefix);
  // The bytes of "e" do start an "e" followed by U+0301, but the text's first character is the
  // pair, so the test fails.
  return p.size() <= t.size() && std::equal(p.begin(), p.end(), t.begin());
}

bool endsWith(std::string_view text, std::string_view suffix) {
  if (suffix.empty()) return true;
  // The size test guards the subtraction after it, which would wrap around for a suffix longer
  // than the text.
  if (suffix.size() > text.size() || text.substr(text.size() - suffix.size()) != suffix) {
    return false;
  }
  const std::vector<std::string> t = characters(text);
  const std::vector<std::string> s = characters(suffix);
  return s.size() <= t.size() && std::equal(s.rbegin(), s.rend(), t.rbegin());
}

bool isLetterOrNumber(std::string_view character) {
  const std::u32string points = codePoints(character);
  // The base comes first in a cluster, so "e" with a combining accent counts as a letter. The
  // empty text is neither.
  return !points.empty() && (isLetter(points.front()) || isNumber(points.front()));
}

bool isWhiteSpaceCharacter(std::string_view character) {
  const std::u32string points = codePoints(character);
  return !points.empty() && isWhiteSpace(points.front());
}

// Only the ends are stripped: "(don't)" becomes "don't". Symbols such as "$" or "+" are not
// punctuation here and stay.
std::string trimmingPunctuation(std::string_view text) {
  const std::u32string points = codePoints(text);
  size_t begin = 0;
  size_t end = points.size();
  while (begin < end && isPunctuation(points[begin])) ++begin;
  while (end > begin && isPunctuation(points[end - 1])) --end;
  return utf8(std::u32string_view(points).substr(begin, end - begin));
}

std::string lowercased(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale keeps the result independent of the user's language: "I" becomes "i" even
  // where that language is Turkish.
  u.toLower(icu::Locale::getRoot());
  return toUtf8(u);
}

int compareIgnoringCase(std::string_view a, std::string_view b) {
  const icu::UnicodeString ua = icu::UnicodeString::fromUTF8(
      icu::StringPiece(a.data(), static_cast<int32_t>(a.size())));
  const icu::UnicodeString ub = icu::UnicodeString::fromUTF8(
      icu::StringPiece(b.data(), static_cast<int32_t>(b.size())));
  // Full folding can change lengths, so "ß" equals "ss". The order is by code value, not by
  // alphabet.
  return ua.caseCompare(ub, U_FOLD_CASE_DEFAULT);
}

int compareLocalizedIgnoringCase(std::string_view a, std::string_view b) {
  // A collator is costly to open and not safe to share between threads; keep one per thread.
  thread_local std::unique_ptr<icu::Collator> collator = [] {
    // The C locale becomes ICU's en_US_POSIX, whose collation sorts every capital before every
    // small letter; the root collation is the neutral one.
    icu::Locale locale = icu::Locale::getDefault();
    if (std::string_view(locale.getVariant()) == "POSIX") locale = icu::Locale::getRoot();
    UErrorCode status = U_ZERO_ERROR;
    // The locale is read on a thread's first call, so a later change of the default doesn't reach
    // that thread's collator.
    std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status)) made.reset();
    // Case is a third-level difference, so stopping at the second level makes "a" equal "A" but
    // keeps "a" and "á" apart.
    if (made) made->setStrength(icu::Collator::SECONDARY);
    return made;
  }();
  if (!collator) return compareIgnoringCase(a, b);
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result = collator->compareUTF8(
      icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
      icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  if (U_FAILURE(status)) return compareIgnoringCase(a, b);
  return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return compareIgnoringCase(a, b) == 0;
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace quillory::Text
