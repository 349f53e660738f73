#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// A 128-bit identifier, written in upper case as 8-4-4-4-12 hex digits.
class Uuid {
 public:
  Uuid() = default;  // all zero
  explicit Uuid(const std::array<uint8_t, 16>& bytes) : bytes_(bytes) {}

  // A random (version 4) identifier.
  static Uuid random();
  // Reads the 8-4-4-4-12 form in either case; anything else gives none.
  static std::optional<Uuid> fromText(std::string_view text);

  std::string text() const;
  const std::array<uint8_t, 16>& bytes() const { return bytes_; }

  auto operator<=>(const Uuid&) const = default;

 private:
  std::array<uint8_t, 16> bytes_{};
};

}  // namespace quillory

template <>
struct std::hash<quillory::Uuid> {
  size_t operator()(const quillory::Uuid& id) const noexcept {
    size_t h = 1469598103934665603ull;
    for (uint8_t b : id.bytes()) h = (h ^ b) * 1099511628211ull;
    return h;
  }
};
