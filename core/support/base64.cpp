/*
 * Decodes Base64 strictly, four characters at a time: each gives six bits of a 24-bit group, which
 * is then cut into up to three bytes. The first bad character ends the work with no result, while
 * empty text gives an empty vector.
 */
#include "core/support/base64.h"

namespace quillory::Base64 {

namespace {

int valueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<std::vector<uint8_t>> decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  if (!text.empty() && text.back() == '=') ++padding;
  if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    uint32_t group = 0;
    for (size_t j = 0; j < 4; ++j) {
      const char c = text[i + j];
      int value = 0;
      if (c == '=') {
        // Padding may stand only in the last group's final places, so "AA=A" fails at its third
        // character.
        if (!last || j < 4 - padding) return std::nullopt;
      } else {
        value = valueOf(c);
        if (value < 0) return std::nullopt;
      }
      group = group << 6 | uint32_t(value);
    }
    bytes.push_back(uint8_t(group >> 16));
    // "QUI=" has one padding character, so its group 0x414200 yields 0x41 and 0x42 and the third
    // byte is dropped.
    if (!last || padding < 2) bytes.push_back(uint8_t(group >> 8));
    if (!last || padding < 1) bytes.push_back(uint8_t(group));
  }
  return bytes;
}

}  // namespace quillory::Base64
