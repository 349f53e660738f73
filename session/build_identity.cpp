/*
 * Formats the build's identity and decides whether it counts as a test build, which in turn gates
 * the test toggles.
 */
#include "session/build_identity.h"

namespace quillory {

std::string BuildIdentity::description(const BuildInfo& build) {
  return "App " + build.version + " (" + build.buildNumber + ") commit " + build.gitCommit;
}

bool BuildChannel::isBeta(const std::optional<std::string>& receiptName,
                          bool signedForTestDistribution) {
  // An empty optional never equals a string, so without a receipt the signing mark decides.
  if (receiptName == "sandboxReceipt") return true;
  return signedForTestDistribution;
}

bool BuildChannel::isBetaBuild(const BuildInfo& build) {
  return isBeta(std::nullopt, build.isTestBuild);
}

bool BetaTestToggles::isAutoPunctuationOn(bool storedToggle, bool testBuild) {
  return storedToggle && testBuild;
}

}  // namespace quillory
