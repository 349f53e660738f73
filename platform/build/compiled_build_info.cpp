/*
 * Copies the build macros into a BuildInfo, so callers get the values without including the build
 * headers themselves.
 */
#include "platform/build/compiled_build_info.h"

#include "quillory_build_settings.h"
#include "quillory_build_stamp.h"

namespace quillory {

BuildInfo compiledBuildInfo() {
  BuildInfo info;
  info.version = QUILLORY_VERSION;
  info.buildNumber = QUILLORY_BUILD_NUMBER;
  info.gitCommit = QUILLORY_GIT_COMMIT;
  info.updateSigningKey = QUILLORY_UPDATE_SIGNING_KEY;
  info.updateFeed = QUILLORY_UPDATE_FEED;
  // Zero means an ordinary build and any other number a test build.
  info.isTestBuild = QUILLORY_TEST_BUILD != 0;
  info.reportEndpoint = QUILLORY_REPORT_ENDPOINT;
  info.supportAddress = QUILLORY_SUPPORT_ADDRESS;
  info.privacyPolicyURL = QUILLORY_PRIVACY_POLICY_URL;
  info.licenseURL = QUILLORY_LICENSE_URL;
  info.supportPageURL = QUILLORY_SUPPORT_PAGE_URL;
  return info;
}

}  // namespace quillory
