#pragma once

#include <filesystem>
#include <string_view>

namespace quillory {

// The product's own folder inside a standard folder of the user.
namespace AppFolder {

inline constexpr std::string_view productName = "Quillory";
// The title of earlier releases; their folder is taken over once.
inline constexpr std::string_view earlierName = "Ventrell";

// parent/Quillory, after renaming parent/Ventrell to it when only the earlier folder exists.
// The folder is not created: whoever writes into it does that.
std::filesystem::path url(const std::filesystem::path& parent);

}  // namespace AppFolder

}  // namespace quillory
