#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/audio/bitmap_image.h"
#include "capture/audio/platform_error.h"
#include "core/geometry/listed_window.h"
#include "core/geometry/window_rect.h"

namespace quillory {

// What the screen-capture service can capture right now: running applications, their windows
// and the displays, each list in the service's order. A snapshot: nothing in it updates.

// A running application that owns at least one top-level window.
struct ShareableApplication {
  std::string bundleID;  // desktop-file id where one is found, else the executable's name
  std::string name;      // desktop entry Name, else the window class, else the executable
  // The processes owning the app's windows, then their descendants at the time of the query.
  // Children started later are found with CaptureContent::processFamily.
  std::vector<int32_t> processIDs;

  bool operator==(const ShareableApplication&) const = default;
};

struct ShareableWindow {
  uint32_t windowID = 0;
  int layer = 0;  // 0 normal, 3 kept above, 1000 full screen; docks etc. lie outside those
  bool onScreen = false;
  WindowRect frame;                           // global screen coordinates
  std::optional<std::string> title;           // none when the window has no title
  std::optional<std::string> owningBundleID;  // none when no application owns the window

  bool operator==(const ShareableWindow&) const = default;
};

struct ShareableDisplay {
  uint32_t displayID = 0;
  WindowRect frame;  // global screen coordinates

  bool operator==(const ShareableDisplay&) const = default;
};

struct ShareableContent {
  std::vector<ShareableApplication> applications;
  std::vector<ShareableWindow> windows;  // top-level windows, front to back
  std::vector<ShareableDisplay> displays;
  // The system's main display (the primary monitor), when it has one.
  std::optional<uint32_t> mainDisplayID;

  bool operator==(const ShareableContent&) const = default;
};

// The screen-capture service of the platform. Every operation may be called from any thread;
// the implementation serialises them. Implemented over X11 in platform/x11/.
class CaptureContent {
 public:
  virtual ~CaptureContent() = default;

  // The content now, on-screen windows only. Throws PlatformError; a refused or impossible
  // screen capture (on X11: no display, no Composite extension) is an error that
  // isScreenCapturePermissionError accepts.
  virtual ShareableContent currentContent() = 0;
  // The same, except that each application lists only the processes owning its windows, not
  // their descendants: finding those reads every process on the system. For questions about
  // which apps run and where their windows are, asked often.
  virtual ShareableContent currentContentWithoutFamilies() { return currentContent(); }

  // Asks the system for screen-capture access; its answer is not used. On X11 there is
  // nothing to ask.
  virtual void requestScreenCaptureAccess() = 0;

  // One picture of the display scaled to width x height, or none when the display is gone or
  // the capture failed; finishes or fails within a bounded time.
  virtual std::optional<BitmapImage> displayPicture(uint32_t displayID, int width, int height) = 0;

  // One picture of a window's own pixels, never those of a window lying over it, scaled to
  // width x height; none when the window is gone, not shown or the capture failed; finishes or
  // fails within a bounded time.
  virtual std::optional<BitmapImage> windowPicture(uint32_t windowID, int width, int height) = 0;

  // The given processes and all their living descendants, the roots first. Sound often comes
  // from child processes, some started after the content was read.
  virtual std::vector<int32_t> processFamily(const std::vector<int32_t>& rootProcessIDs) = 0;
};

// Screen-capture error kinds, which the permission check recognises whatever the platform.
namespace ScreenCaptureErrors {
inline constexpr std::string_view streamDomain = "com.apple.ScreenCaptureKit.SCStreamErrorDomain";
inline constexpr int64_t userDeclinedCode = -3801;
inline constexpr int64_t missingEntitlementsCode = -3803;
}  // namespace ScreenCaptureErrors

// The content, with one access request and one retry after a permission error; any other
// error is thrown at once.
ShareableContent shareableContent(CaptureContent& service);

bool isScreenCapturePermissionError(std::string_view domain, int64_t code);
bool isScreenCapturePermissionError(const PlatformError& error);

// The applications whose bundle ID equals bundleID or extends it after a dot, in order.
std::vector<ShareableApplication> matchingApps(std::string_view bundleID,
                                               const ShareableContent& content);
// Whether an application's bundle ID is the chosen one or extends it after a dot. A window
// without an owner goes by the empty ID, so an empty bundleID lists exactly those windows:
// callers treat a blank choice as none.
bool bundleIDMatches(std::string_view candidate, std::string_view bundleID);

std::optional<ListedWindow> listedWindow(const ShareableWindow& window, std::string_view bundleID);
std::vector<ListedWindow> appWindows(std::string_view bundleID, const ShareableContent& content);
std::vector<ListedDisplay> listedDisplays(const ShareableContent& content);

// The display that shows the app's main window; the main display, then the first one, when
// that cannot be told; none without displays.
std::optional<ShareableDisplay> pickDisplay(std::string_view bundleID,
                                            const ShareableContent& content);

// Frame coordinates become whole numbers, halves away from zero (2.5 -> 3, -2.5 -> -3).
int roundedCoordinate(double value);

}  // namespace quillory
