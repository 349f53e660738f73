#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quillory::Base64 {

// The standard alphabet with "=" padding to a multiple of four; any other character, missing
// padding or padding before the end makes the text invalid (nothing is skipped).
std::optional<std::vector<uint8_t>> decode(std::string_view text);

}  // namespace quillory::Base64
