#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "session/build_info.h"

namespace quillory {

// What the About sheet shows of the running build.
namespace AboutSheetText {

inline constexpr std::string_view productName = "Quillory";
inline constexpr std::string_view description =
    "Live captions for a conversation between you and one app on your desktop. For example, a "
    "companion app whose character talks with you out loud.";

// "Version 1.0 (1)".
std::string versionLine(const BuildInfo& build);
// "Commit unknown".
std::string commitLine(const BuildInfo& build);

struct Link {
  std::string title;
  std::string address;
  // Only an absolute http(s) address opens; any other shows the link disabled.
  bool enabled = false;

  bool operator==(const Link&) const = default;
};

// "Privacy policy", "License" and "Contact support".
std::vector<Link> links(const BuildInfo& build);

// "http" or "https" (any case), "://", a host, and no white space or control characters.
bool isWebAddress(std::string_view address);

}  // namespace AboutSheetText

}  // namespace quillory
