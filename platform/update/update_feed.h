#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quillory {

// A version the update feed offers.
struct UpdateOffer {
  std::string version;
  std::string pageURL;

  bool operator==(const UpdateOffer&) const = default;
};

// The signed update feed. Its body is JSON:
//   {"payload": "<Base64 of the signed bytes>", "signature": "<Base64 Ed25519 signature>"}
// and the signed bytes are themselves JSON: {"version": "1.2", "page": "https://…"}.
// The signature is checked over the exact payload bytes before anything in them is read.
namespace UpdateFeed {

using PublicKey = std::array<uint8_t, 32>;

// A body larger than this is no feed of ours.
inline constexpr size_t maximumBodyBytes = 64 * 1024;

struct Error {
  std::string message;
  bool operator==(const Error&) const = default;
};

// The offer of a well-signed feed, or why it is refused.
std::variant<UpdateOffer, Error> read(std::string_view body, const PublicKey& key);

// Dotted decimal versions ("1.10" after "1.9"; missing parts count as 0). None when either is
// not made of numbers and dots.
std::optional<int> compareVersions(std::string_view a, std::string_view b);

}  // namespace UpdateFeed

}  // namespace quillory
