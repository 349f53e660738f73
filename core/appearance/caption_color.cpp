/*
 * Converts caption colours between hex text and channels in 0...1, and holds the built-in colours.
 * Parsing reduces the text to bare digits, packs them into one integer and passes each byte
 * divided by 255 to the clamping constructor. Formatting scales each channel back to a byte, so
 * parsed text survives a round trip apart from case and short forms.
 */
#include "core/appearance/caption_color.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/support/text.h"

namespace quillory {

namespace {

double clampedChannel(double c) {
  // NaN fails both comparisons below and would otherwise pass through unclamped.
  if (std::isnan(c)) return 0;
  return c < 0 ? 0 : (c > 1 ? 1 : c);
}

// Clamps again because the fields are public and may change after construction; 0.5 gives 127.5,
// which rounds to 128.
int channelByte(double c) {
  if (std::isnan(c) || c < 0) return 0;
  return static_cast<int>(std::round((c < 1 ? c : 1) * 255));
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text must parse: the optional is dereferenced unchecked.
CaptionColor fromKnownHex(std::string_view text) {
  return *CaptionColor::fromHex(text);
}

}  // namespace

CaptionColor::CaptionColor(double r, double g, double b, double a)
    : red(clampedChannel(r)),
      green(clampedChannel(g)),
      blue(clampedChannel(b)),
      alpha(clampedChannel(a)) {}

std::optional<CaptionColor> CaptionColor::fromHex(std::string_view text) {
  std::string digits = Text::trimmed(text);
  const std::size_t first = digits.find_first_not_of('#');
  if (first == std::string::npos) return std::nullopt;
  digits = digits.substr(first, digits.find_last_not_of('#') - first + 1);

  if (digits.size() != 3 && digits.size() != 4 && digits.size() != 6 && digits.size() != 8) {
    return std::nullopt;
  }
  for (char c : digits) {
    if (hexDigit(c) < 0) return std::nullopt;
  }
  if (digits.size() <= 4) {
    std::string widened;
    // Doubling each digit turns "F80" into "FF8800".
    for (char c : digits) widened += std::string(2, c);
    digits = widened;
  }
  uint32_t m = 0;
  // Eight digits fill the 32 bits exactly, so the length check above prevents overflow.
  for (char c : digits) m = (m << 4) | static_cast<uint32_t>(hexDigit(c));
  auto byte = [&](int shift) { return static_cast<double>((m >> shift) & 0xFF) / 255.0; };
  if (digits.size() == 8) return CaptionColor(byte(24), byte(16), byte(8), byte(0));
  return CaptionColor(byte(16), byte(8), byte(0), 1);
}

std::string CaptionColor::hexString() const {
  char buffer[16];
  const int a = channelByte(alpha);
  // Tests the rounded byte, so alpha 0.999 (254.745, rounded to 255) is written without alpha
  // digits.
  if (a == 255) {
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", channelByte(red), channelByte(green),
                  channelByte(blue));
  } else {
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", channelByte(red), channelByte(green),
                  channelByte(blue), a);
  }
  return buffer;
}

const CaptionColor& CaptionColor::defaultTavro() {
  // Built on the first call; the returned reference stays valid until static destruction.
  static const CaptionColor color = fromKnownHex("#FF9EC7");
  return color;
}

const CaptionColor& CaptionColor::defaultUser() {
  static const CaptionColor color = fromKnownHex("#7FC8FF");
  return color;
}

const CaptionColor& CaptionColor::defaultBackground() {
  static const CaptionColor color = fromKnownHex("#142433");
  return color;
}

namespace CaptionTextColor {

const CaptionColor& color(bool isUser, const CaptionColor& tavro, const CaptionColor& user) {
  return isUser ? user : tavro;
}

}  // namespace CaptionTextColor

}  // namespace quillory
