#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "session/build_info.h"

namespace quillory {

// Which build is running, as the About sheet, the transcript header and the diagnostic log
// name it.
namespace BuildIdentity {

// "App <version> (<build>) commit <commit>"
std::string description(const BuildInfo& build);

}  // namespace BuildIdentity

// Test builds show the test toggles; every other build is a store build.
namespace BuildChannel {

// A build is a test build when its receipt is the test receipt, else when it is signed for
// test distribution.
bool isBeta(const std::optional<std::string>& receiptName, bool signedForTestDistribution);
// This binary's channel: it has no receipt, and its test-distribution mark is the build's
// test-build setting.
bool isBetaBuild(const BuildInfo& build);

}  // namespace BuildChannel

namespace BetaTestToggles {

inline constexpr std::string_view autoPunctuationKey = "betaAutoPunctuationEnabled";

// In effect only on a test build.
bool isAutoPunctuationOn(bool storedToggle, bool testBuild);

}  // namespace BetaTestToggles

}  // namespace quillory
