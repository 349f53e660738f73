#pragma once

#include <string>

namespace quillory {

// What the running build is and where its maker's services live. The values are fixed when the
// binary is built (platform/build fills them); tests make their own.
struct BuildInfo {
  std::string version = "1.0";
  std::string buildNumber = "1";
  std::string gitCommit = "unknown";
  // The update feed's Ed25519 public key, Base64; "UNSET" until a release fills it in.
  std::string updateSigningKey = "UNSET";
  // HTTPS address of the signed update feed; empty when the build has none.
  std::string updateFeed;
  bool isTestBuild = false;
  // Base address of the report service (HTTPS) and the address the fallback messages name.
  std::string reportEndpoint;
  std::string supportAddress;
  std::string privacyPolicyURL;
  std::string licenseURL;
  std::string supportPageURL;

  bool operator==(const BuildInfo&) const = default;
};

}  // namespace quillory
