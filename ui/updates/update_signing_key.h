#pragma once

#include <string_view>

namespace quillory::UpdateSigningKey {

// The text a build carries until a release fills in the real key.
inline constexpr std::string_view unsetPlaceholder = "UNSET";

// Usable when, trimmed of white space and line breaks, it is Base64 of exactly 32 bytes (an
// Ed25519 public key) and not the placeholder. Without a usable key there are no update checks.
bool isUsable(std::string_view key);

}  // namespace quillory::UpdateSigningKey
