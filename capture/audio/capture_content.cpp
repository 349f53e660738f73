/*
 * Answers questions about one app from a snapshot of what can be captured: which running
 * applications match its bundle ID, which windows it owns and which display shows it. Only
 * shareableContent talks to the service; the rest works on the snapshot it is given, so answers
 * from one snapshot agree with each other. Applications and windows pass the same test,
 * bundleIDMatches, and frames become whole numbers through roundedCoordinate. pickDisplay joins
 * these steps: it lists windows and displays, lets TavroDisplay choose an ID and finds that ID in
 * the same snapshot.
 */
#include "capture/audio/capture_content.h"

#include <cmath>
#include <limits>

#include "core/geometry/tavro_display.h"

namespace quillory {

ShareableContent shareableContent(CaptureContent& service) {
  try {
    return service.currentContent();
  } catch (const PlatformError& error) {
    if (!isScreenCapturePermissionError(error)) throw;
  }
  // Runs outside the try, so whatever the second query throws, even another permission error, goes
  // to the caller and nothing loops.
  service.requestScreenCaptureAccess();
  return service.currentContent();
}

bool isScreenCapturePermissionError(std::string_view domain, int64_t code) {
  if (domain == ScreenCaptureErrors::streamDomain ||
      domain.find("ScreenCaptureKit") != std::string_view::npos) {
    // In this domain the code decides: -3801 and -3803 count as refusals, any other code does not.
    // In the TCC domains below, every code counts.
    return code == ScreenCaptureErrors::userDeclinedCode ||
           code == ScreenCaptureErrors::missingEntitlementsCode;
  }
  return domain == "com.apple.TCC" || domain.find("TCC") != std::string_view::npos;
}

bool isScreenCapturePermissionError(const PlatformError& error) {
  return isScreenCapturePermissionError(error.domain(), error.code());
}

bool bundleIDMatches(std::string_view candidate, std::string_view bundleID) {
  if (candidate == bundleID) return true;
  // The length test comes first, so the index stays inside candidate. For "org.foo",
  // "org.foo.helper" passes because index 7 holds a dot, while "org.foobar" fails on its 'b'.
  return candidate.size() > bundleID.size() && candidate.substr(0, bundleID.size()) == bundleID &&
         candidate[bundleID.size()] == '.';
}

std::vector<ShareableApplication> matchingApps(std::string_view bundleID,
                                               const ShareableContent& content) {
  std::vector<ShareableApplication> apps;
  for (const auto& app : content.applications) {
    if (bundleIDMatches(app.bundleID, bundleID)) apps.push_back(app);
  }
  return apps;
}

int roundedCoordinate(double value) {
  // std::round rounds halves away from zero; clamping keeps a wild frame from overflowing.
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  // Casting a double outside the range of int is undefined, so both ends are cut before the cast.
  // NaN had to go earlier, since it compares false with either bound.
  if (rounded >= static_cast<double>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  if (rounded <= static_cast<double>(std::numeric_limits<int>::min())) {
    return std::numeric_limits<int>::min();
  }
  return static_cast<int>(rounded);
}

std::optional<ListedWindow> listedWindow(const ShareableWindow& window, std::string_view bundleID) {
  if (!bundleIDMatches(window.owningBundleID.value_or(""), bundleID)) return std::nullopt;
  ListedWindow listed;
  listed.id = window.windowID;
  listed.layer = window.layer;
  listed.onScreen = window.onScreen;
  // Size and origin are rounded separately, so the far edge can shift: x 0.5 and width 0.5 become
  // 1 and 1, an edge at 2 instead of 1.
  listed.width = roundedCoordinate(window.frame.width);
  listed.height = roundedCoordinate(window.frame.height);
  listed.title = window.title.value_or("");
  listed.x = roundedCoordinate(window.frame.x);
  listed.y = roundedCoordinate(window.frame.y);
  return listed;
}

std::vector<ListedWindow> appWindows(std::string_view bundleID, const ShareableContent& content) {
  std::vector<ListedWindow> windows;
  for (const auto& window : content.windows) {
    // Ownership alone filters here; layer and visibility are only carried along, and the
    // snapshot's front-to-back order is kept.
    if (auto listed = listedWindow(window, bundleID)) windows.push_back(std::move(*listed));
  }
  return windows;
}

std::vector<ListedDisplay> listedDisplays(const ShareableContent& content) {
  std::vector<ListedDisplay> displays;
  for (const auto& display : content.displays) {
    displays.push_back(ListedDisplay{
        display.displayID,
        ScreenRect{roundedCoordinate(display.frame.x), roundedCoordinate(display.frame.y),
                   roundedCoordinate(display.frame.width),
                   roundedCoordinate(display.frame.height)}});
  }
  return displays;
}

std::optional<ShareableDisplay> pickDisplay(std::string_view bundleID,
                                            const ShareableContent& content) {
  const auto main = TavroDisplay::mainWindow(appWindows(bundleID, content));
  const auto id = TavroDisplay::displayID(main, listedDisplays(content), content.mainDisplayID);
  // The choice falls back to the main and then the first display itself, so it names one of
  // these unless there are none.
  if (!id) return std::nullopt;
  // Looking the ID up again returns the snapshot's own entry, with its unrounded frame.
  for (const auto& display : content.displays) {
    if (display.displayID == *id) return display;
  }
  return std::nullopt;
}

}  // namespace quillory
