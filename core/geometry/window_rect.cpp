#include "core/geometry/window_rect.h"

#include <unicode/uchar.h>

#include <array>
#include <charconv>
#include <clocale>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <vector>

#include "core/support/text.h"

namespace quillory {

namespace {

constexpr double smallestUsableSide = 40;  // a side of 40 or less is unusable

std::string numberText(double value) {
  std::array<char, 400> buffer{};
  // Fixed notation: the shortest digits that read back exactly, never an exponent for the
  // small fractions that screen coordinates can hold.
  auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  if (result.ec != std::errc()) {
    result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  }
  std::string text(buffer.data(), result.ptr);
  if (std::isfinite(value) && text.find('.') == std::string::npos) text += ".0";
  return text;
}

bool isTrimmed(char32_t c) {
  return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

std::u32string trimmedPiece(std::u32string_view piece) {
  size_t begin = 0;
  size_t end = piece.size();
  while (begin < end && isTrimmed(piece[begin])) ++begin;
  while (end > begin && isTrimmed(piece[end - 1])) --end;
  return std::u32string(piece.substr(begin, end - begin));
}

// strtod in the "C" locale whatever the process's locale (Qt sets the user's at start-up, and a
// decimal comma would otherwise change what a stored frame means).
std::optional<double> wholeNumber(const std::string& text) {
  static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
  // strtod would skip a leading line break, which is not trimmed and so spoils the piece.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
  const char* begin = text.c_str();
  char* end = nullptr;
  double value = cLocale ? strtod_l(begin, &end, cLocale) : std::strtod(begin, &end);
  if (end != begin + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string WindowRect::text() const {
  return numberText(x) + "," + numberText(y) + "," + numberText(width) + "," +
         numberText(height);
}

std::optional<WindowRect> WindowRect::parse(std::string_view text) {
  std::vector<double> numbers;
  const std::u32string all = Text::codePoints(text);
  size_t start = 0;
  while (start <= all.size()) {
    size_t comma = all.find(U',', start);
    if (comma == std::u32string::npos) comma = all.size();
    std::u32string_view piece(all.data() + start, comma - start);
    if (!piece.empty()) {
      if (auto number = wholeNumber(Text::utf8(trimmedPiece(piece)))) numbers.push_back(*number);
    }
    start = comma + 1;
  }
  if (numbers.size() != 4) return std::nullopt;
  if (!(numbers[2] > smallestUsableSide) || !(numbers[3] > smallestUsableSide)) {
    return std::nullopt;
  }
  for (double number : numbers) {
    if (!std::isfinite(number)) return std::nullopt;
  }
  return WindowRect{numbers[0], numbers[1], numbers[2], numbers[3]};
}

}  // namespace quillory
