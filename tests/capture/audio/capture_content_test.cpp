/*
 * Checks the functions that turn a snapshot of apps, windows and displays into what a capture
 * needs: telling permission errors from others, fetching the snapshot with a single retry,
 * matching apps, listing windows and choosing a display. Only the fetching test goes through the
 * fake service, which hands out scripted answers in order. The others fill in the content by hand
 * and call the function directly.
 */
#include "capture/audio/capture_content.h"

#include <gtest/gtest.h>

#include <deque>
#include <variant>

#include "tests/support/capture/fake_capture_content.h"

namespace quillory {
namespace {

// Each content request takes the next scripted answer.
using ScriptedContent = testing::FakeCaptureContent;

// Counts as a permission error, so as a scripted answer it sets off the retry.
PlatformError permissionError() {
  return PlatformError(std::string(ScreenCaptureErrors::streamDomain),
                       ScreenCaptureErrors::userDeclinedCode, "no display");
}

// The bundle ID is the caller's choice, so a test can tell which scripted answer came back.
ShareableContent contentWithApp(const std::string& bundleID) {
  ShareableContent content;
  content.applications.push_back({bundleID, bundleID, {42}});
  return content;
}

TEST(CaptureContent, PermissionErrors) {
  struct Case {
    const char* domain;
    int64_t code;
    bool permission;
  };
  // Within the stream domain the code decides: -3801 and -3803 count, -3802 does not. A domain
  // containing TCC counts with code 0 as well as 12, while X11 does not count even with -3801.
  const std::vector<Case> cases = {
      {"com.apple.ScreenCaptureKit.SCStreamErrorDomain", -3801, true},
      {"com.apple.ScreenCaptureKit.SCStreamErrorDomain", -3803, true},
      {"com.apple.ScreenCaptureKit.SCStreamErrorDomain", -3802, false},
      {"SomeScreenCaptureKitDomain", -3803, true},
      {"com.apple.TCC", 0, true},
      {"my.TCC.thing", 12, true},
      {"X11", -3801, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.domain) + " " + std::to_string(c.code));
    EXPECT_EQ(isScreenCapturePermissionError(c.domain, c.code), c.permission);
    // The overload taking an error must agree with the one taking its domain and code.
    EXPECT_EQ(isScreenCapturePermissionError(PlatformError(c.domain, c.code, "x")), c.permission);
  }
}

TEST(CaptureContent, RetriesOnceAfterAPermissionError) {
  {
    SCOPED_TRACE("second request succeeds");
    ScriptedContent service;
    service.answers = {permissionError(), contentWithApp("second")};
    EXPECT_EQ(shareableContent(service).applications.at(0).bundleID, "second");
    EXPECT_EQ(service.accessRequests, 1);
    EXPECT_EQ(service.requests, 2);
  }
  {
    SCOPED_TRACE("both fail: the second error");
    ScriptedContent service;
    // The second error is a permission error too, so it also shows that there is no third request.
    // Its different code and text tell it from the first.
    service.answers = {permissionError(),
                       PlatformError(std::string(ScreenCaptureErrors::streamDomain), -3803, "2nd")};
    try {
      shareableContent(service);
      FAIL() << "no error thrown";
    } catch (const PlatformError& error) {
      EXPECT_STREQ(error.what(), "2nd");
      EXPECT_EQ(error.code(), -3803);
    }
    EXPECT_EQ(service.requests, 2);
  }
  {
    SCOPED_TRACE("other errors are thrown at once");
    ScriptedContent service;
    // The second answer is there to be wrongly picked up: if this error led to a retry, the call
    // would return content instead of throwing.
    service.answers = {PlatformError("X11", 1, "lost"), contentWithApp("never")};
    EXPECT_THROW(shareableContent(service), PlatformError);
    EXPECT_EQ(service.requests, 1);
    EXPECT_EQ(service.accessRequests, 0);
  }
}

TEST(CaptureContent, MatchesTheAppAndItsDottedExtensions) {
  ShareableContent content;
  // org.kiram continues without a dot and org.kir is shorter than the ID asked for, so both are
  // left out. The matches keep the order of the content.
  for (const char* id :
       {"org.kira", "org.kira.agent", "org.kiram", "org.kir", "org.kira.agent.x"}) {
    content.applications.push_back({id, id, {}});
  }
  std::vector<std::string> matched;
  for (const auto& app : matchingApps("org.kira", content)) matched.push_back(app.bundleID);
  EXPECT_EQ(matched, (std::vector<std::string>{"org.kira", "org.kira.agent", "org.kira.agent.x"}));
  EXPECT_TRUE(matchingApps("org.none", content).empty());
}

TEST(CaptureContent, ListsWindowsWithRoundedFrames) {
  struct Case {
    const char* name;
    ShareableWindow window;
    std::string bundleID;
    std::optional<ListedWindow> listed;
  };
  // A frame is x, y, width, height, while a listed window gives the size first and the position
  // last. In the first row 159.5 becomes 160, 100.4 becomes 100, and -2.5 and 2.5 become -3 and 3.
  // In the last row, 1e300 fits no int and converting it directly would be undefined, so the
  // position stops at the 32-bit limits.
  const std::vector<Case> cases = {
      {"halves away from zero",
       {5, 3, true, {-2.5, 2.5, 159.5, 100.4}, "Kira", "org.kira"},
       "org.kira",
       ListedWindow{5, 3, true, 160, 100, "Kira", -3, 3}},
      {"no title: empty title",
       {6, 0, false, {0, 0, 10, 10}, std::nullopt, "org.kira"},
       "org.kira",
       ListedWindow{6, 0, false, 10, 10, "", 0, 0}},
      {"dotted extension listed",
       {7, 0, true, {0, 0, 10, 10}, "x", "org.kira.helper"},
       "org.kira",
       ListedWindow{7, 0, true, 10, 10, "x", 0, 0}},
      {"other app", {8, 0, true, {0, 0, 10, 10}, "x", "org.kiram"}, "org.kira", std::nullopt},
      {"no owner, non-empty bundle ID",
       {9, 0, true, {0, 0, 10, 10}, "x", std::nullopt},
       "org.kira",
       std::nullopt},
      {"huge frame is clamped",
       {10, 0, true, {1e300, -1e300, 10, 10}, "x", "a"},
       "a",
       ListedWindow{10, 0, true, 10, 10, "x", 2147483647, -2147483647 - 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(listedWindow(c.window, c.bundleID), c.listed);
  }
  // The same windows together in one snapshot: 5, 6 and 7 are kept, while 8 and 10 belong to other
  // apps and 9 has no owner.
  ShareableContent content;
  for (const auto& c : cases) content.windows.push_back(c.window);
  std::vector<uint32_t> ids;
  for (const auto& w : appWindows("org.kira", content)) ids.push_back(w.id);
  EXPECT_EQ(ids, (std::vector<uint32_t>{5, 6, 7}));
}

TEST(CaptureContent, PicksTheDisplayOfTheMainWindow) {
  // The two displays share the edge at x = 1280, so the windows at x = 10 are on display 11 and
  // the one at 1400.4 is on 12.
  const ShareableDisplay left{11, {0, 0, 1280, 800}};
  const ShareableDisplay right{12, {1280, 0, 1920, 1080}};
  const ShareableWindow onRight{1, 0, true, {1400.4, 100, 800, 600}, std::nullopt, "org.kira"};
  const ShareableWindow tinyOnLeft{2, 0, true, {10, 10, 50, 50}, std::nullopt, "org.kira"};
  const ShareableWindow otherApp{3, 0, true, {10, 10, 800, 600}, std::nullopt, "org.other"};
  struct Case {
    const char* name;
    std::vector<ShareableWindow> windows;
    std::vector<ShareableDisplay> displays;
    std::optional<uint32_t> mainDisplay;
    std::optional<uint32_t> picked;
  };
  // In the first row otherApp is passed over for its owner and tinyOnLeft for its 50 by 50 size,
  // which leaves onRight and display 12. In the third, 99 names no display in the list, so the
  // first one, 11, is taken.
  const std::vector<Case> cases = {
      {"main window's display", {otherApp, tinyOnLeft, onRight}, {left, right}, 11, 12},
      {"no eligible window: main display", {tinyOnLeft, otherApp}, {left, right}, 12, 12},
      {"no eligible window, main display unknown: first", {tinyOnLeft}, {left, right}, 99, 11},
      {"no displays", {onRight}, {}, 11, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShareableContent content;
    content.windows = c.windows;
    content.displays = c.displays;
    content.mainDisplayID = c.mainDisplay;
    const auto display = pickDisplay("org.kira", content);
    // Has to be an ASSERT: the code below reads c.picked, which is empty in the row without
    // displays.
    ASSERT_EQ(display.has_value(), c.picked.has_value());
    if (display) {
      EXPECT_EQ(display->displayID, *c.picked);
    }
  }
}

}  // namespace
}  // namespace quillory
