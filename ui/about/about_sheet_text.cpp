/*
 * Formats the build's version and commit for display and pairs each link title with its address.
 * Every address goes through isWebAddress, whose answer is stored in enabled, so the sheet needs
 * no check of its own.
 */
#include "ui/about/about_sheet_text.h"

#include <algorithm>
#include <cctype>

namespace quillory::AboutSheetText {

std::string versionLine(const BuildInfo& build) {
  return "Version " + build.version + " (" + build.buildNumber + ")";
}

std::string commitLine(const BuildInfo& build) { return "Commit " + build.gitCommit; }

std::vector<Link> links(const BuildInfo& build) {
  auto link = [](std::string title, const std::string& address) {
    return Link{std::move(title), address, isWebAddress(address)};
  };
  return {link("Privacy policy", build.privacyPolicyURL), link("License", build.licenseURL),
          link("Contact support", build.supportPageURL)};
}

bool isWebAddress(std::string_view address) {
  const bool plain = std::none_of(address.begin(), address.end(), [](char c) {
    // As a signed char, a UTF-8 byte above 0x7f would be negative and count as a control
    // character.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
  if (!plain) return false;
  const size_t separator = address.find("://");
  if (separator == std::string_view::npos) return false;
  std::string scheme(address.substr(0, separator));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme != "http" && scheme != "https") return false;
  const std::string_view rest = address.substr(separator + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // A user name before the host is allowed; the host itself must be there.
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  const std::string_view host = authority.substr(0, authority.find(':'));
  return !host.empty();
}

}  // namespace quillory::AboutSheetText
