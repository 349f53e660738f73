/*
 * Lists the monitors, windows and owning applications of an X display, and takes pictures of a
 * monitor or a window. The calls that talk to the server hold one mutex and share one connection,
 * opened at first use and opened again after it was lost. A listing reads displays and windows
 * under a deadline, then turns the owners' process ids into applications through /proc and the
 * desktop entries. Listing throws when the display can't be used, while the picture calls answer
 * none. Pictures are read at full size and then averaged to the size asked for.
 */
#include "platform/x11/x11_capture_content.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/x11/desktop_entries.h"
#include "platform/x11/process_tree.h"
#include "platform/x11/x_connection.h"

namespace quillory {

using namespace x11;

namespace {

// Given to the opening of the connection and to each deadline, which is armed around a whole group
// of requests rather than one.
constexpr auto callTimeout = std::chrono::milliseconds(2000);
// How long a window's owner gets to repaint it after its first redirect.
constexpr auto freshRedirectSettle = std::chrono::milliseconds(150);

// Window levels in the capture framework's terms. Docks, notifications, menus and other
// override-redirect windows lie outside the layers a main window may have.
namespace XWindowLayers {
constexpr int normal = 0;
constexpr int keptAbove = 3;
constexpr int fullScreen = 1000;
constexpr int desktop = -20;
constexpr int dock = 20;
constexpr int notification = 25;
constexpr int popUp = 101;
}  // namespace XWindowLayers

// Lets a unique_ptr own memory that Xlib allocated, such as XQueryTree's child list, so that early
// returns release it too.
struct XFreeDeleter {
  void operator()(void* data) const {
    if (data != nullptr) XFree(data);
  }
};

// XDestroyImage releases the pixel data along with the structure.
struct ImageDeleter {
  void operator()(XImage* image) const {
    if (image != nullptr) XDestroyImage(image);
  }
};

// A missing display or Composite extension is reported with the code of a user's refusal, so
// callers meet both as a denied capture.
PlatformError refusedCapture(const std::string& description) {
  return PlatformError(std::string(ScreenCaptureErrors::streamDomain),
                       ScreenCaptureErrors::userDeclinedCode, description);
}

// Kept apart from a refusal: here a display was there but went silent.
PlatformError lostConnection() {
  return PlatformError(std::string(X11Errors::domain), X11Errors::connectionLostCode,
                       "The X display stopped answering.");
}

// What is read about one window. Only the window member goes into the listing; the process id,
// class and instance serve to find the application.
struct WindowFacts {
  ::Window client = None;
  ShareableWindow window;
  std::optional<pid_t> pid;
  std::string windowClass;
  std::string windowInstance;
};

}  // namespace

// The state behind the public calls. The methods expect the caller to hold the mutex, since they
// share the connection and the facts learned when it was opened.
struct X11CaptureContent::Impl {
  std::string displayName;
  std::mutex mutex;
  std::unique_ptr<XConnection> connection;
  bool hasXRes = false;
  bool hasRandR = false;
  XDeadlines deadlines;
  DesktopEntries desktopEntries;
  // Windows this connection keeps redirected. A redirect is kept for the connection's life:
  // a fresh one starts from a copy of what the screen shows there, covering windows included,
  // until the window's owner repaints.
  std::set<::Window> redirected;

  // Opens the connection when there is none or it was lost. Throws the refused-capture error.
  XConnection& connect() {
    if (connection && !connection->lost()) return *connection;
    connection.reset();
    // Redirects end with the connection that made them. A leftover entry would make windowPicture
    // take a window for redirected when it isn't.
    redirected.clear();
    bool silent = false;
    auto opened = XConnection::open(displayName, callTimeout, &silent);
    // Tested before the empty result, so that a silent display gives the lost-connection error and
    // not the refusal.
    if (silent) throw lostConnection();
    if (!opened) {
      throw refusedCapture("No X display is available for screen capture (" +
                           displayNameForMessages(displayName) + ").");
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    // Asks for Composite 0.2, the version that brought the named window pixmaps windowPicture
    // reads.
    int minor = 2;
    if (!XCompositeQueryExtension(opened->display(), &eventBase, &errorBase) ||
        !XCompositeQueryVersion(opened->display(), &major, &minor)) {
      throw refusedCapture("The X display " + displayNameForMessages(displayName) +
                           " has no Composite extension, so the screen can't be captured.");
    }
    int resMajor = 0;
    int resMinor = 0;
    // Asking for a client's process id needs XRes 1.2, so 1.2 and 2.0 pass and 1.1 doesn't;
    // ownerOf then uses the window property alone.
    hasXRes = XResQueryExtension(opened->display(), &eventBase, &errorBase) &&
              XResQueryVersion(opened->display(), &resMajor, &resMinor) &&
              (resMajor > 1 || (resMajor == 1 && resMinor >= 2));
    int randrMajor = 0;
    int randrMinor = 0;
    // Monitor lists came with RandR 1.5; below that, displays() reports the whole screen as one
    // display.
    hasRandR = XRRQueryExtension(opened->display(), &eventBase, &errorBase) &&
               XRRQueryVersion(opened->display(), &randrMajor, &randrMinor) &&
               (randrMajor > 1 || (randrMajor == 1 && randrMinor >= 5));
    // Stored only after the checks above, so a refusal leaves no connection behind and the next
    // call starts afresh.
    connection = std::move(opened);
    return *connection;
  }

  // For calls that answer none rather than throw.
  XConnection* connectOrNone() {
    try {
      return &connect();
    } catch (const PlatformError&) {
      return nullptr;
    }
  }

  // Fills mainDisplayID only when it comes in empty: with the first monitor marked primary, else
  // with the first display listed.
  std::vector<ShareableDisplay> displays(XConnection& x, std::optional<uint32_t>& mainDisplayID) {
    std::vector<ShareableDisplay> result;
    if (hasRandR) {
      int count = 0;
      XRRMonitorInfo* monitors = XRRGetMonitors(x.display(), x.root(), True, &count);
      for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& monitor = monitors[i];
        // The first output names the monitor as the capture framework's display ID would;
        // a monitor without outputs is named by its own name atom.
        const uint32_t id = monitor.noutput > 0 ? static_cast<uint32_t>(monitor.outputs[0])
                                                : static_cast<uint32_t>(monitor.name);
        result.push_back(
            ShareableDisplay{id, WindowRect{double(monitor.x), double(monitor.y),
                                            double(monitor.width), double(monitor.height)}});
        if (monitor.primary && !mainDisplayID) mainDisplayID = id;
      }
      if (monitors != nullptr) XRRFreeMonitors(monitors);
    }
    if (result.empty()) {
      // Without monitors the whole screen is the one display, named by its root window.
      const int screen = DefaultScreen(x.display());
      result.push_back(ShareableDisplay{static_cast<uint32_t>(x.root()),
                                        WindowRect{0, 0, double(DisplayWidth(x.display(), screen)),
                                                   double(DisplayHeight(x.display(), screen))}});
    }
    if (!mainDisplayID) mainDisplayID = result.front().displayID;
    return result;
  }

  // The window carrying WM_STATE inside a window manager's frame, or the window itself.
  ::Window clientOf(XConnection& x, ::Window top, int depth = 0) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const Atom wmState = x.atom("WM_STATE");
    // A read of length zero fetches no value but still reports the type, which is None when the
    // window lacks the property. Xlib allocates a buffer even then, hence the XFree.
    if (XGetWindowProperty(x.display(), top, wmState, 0, 0, False, AnyPropertyType, &type, &format,
                           &count, &remaining, &data) == Success) {
      XFree(data);
      if (type != None) return top;
    }
    // The top-level window is depth 0, so the search ends with its grandchildren.
    if (depth >= 2) return None;
    ::Window rootReturn = None;
    ::Window parent = None;
    ::Window* children = nullptr;
    unsigned int childCount = 0;
    // None comes back here even for the top-level window; windows() then fails to read the
    // attributes of None and leaves the window out.
    if (!XQueryTree(x.display(), top, &rootReturn, &parent, &children, &childCount)) return None;
    std::unique_ptr<::Window, XFreeDeleter> owned(children);
    for (unsigned int i = 0; i < childCount; ++i) {
      if (const ::Window client = clientOf(x, children[i], depth + 1); client != None) {
        return client;
      }
    }
    // Only the outermost call falls back to the window itself. A nested None tells the caller to
    // try the next sibling.
    return depth == 0 ? top : None;
  }

  std::optional<pid_t> ownerOf(XConnection& x, ::Window window) {
    // The server's own record of the client comes first, as _NET_WM_PID is merely what the client
    // wrote about itself, if it wrote anything.
    if (hasXRes) {
      XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
      long count = 0;
      XResClientIdValue* values = nullptr;
      std::optional<pid_t> pid;
      if (XResQueryClientIds(x.display(), 1, &spec, &count, &values) == Success) {
        for (long i = 0; i < count && !pid; ++i) {
          const pid_t found = XResGetClientPid(&values[i]);
          if (found > 0) pid = found;
        }
        XResClientIdsDestroy(count, values);
      }
      if (pid) return pid;
    }
    if (auto items = cardinalProperty(x, window, x.atom("_NET_WM_PID"), XA_CARDINAL);
        items && !items->empty() && (*items)[0] > 0) {
      return static_cast<pid_t>((*items)[0]);
    }
    return std::nullopt;
  }

  int layerOf(XConnection& x, ::Window client, bool overrideRedirect) {
    if (overrideRedirect) return XWindowLayers::popUp;
    if (auto types = cardinalProperty(x, client, x.atom("_NET_WM_WINDOW_TYPE"), XA_ATOM)) {
      // A window may list several types in order of preference; the first one known here decides,
      // and others are passed over.
      for (unsigned long type : *types) {
        if (type == x.atom("_NET_WM_WINDOW_TYPE_DOCK")) return XWindowLayers::dock;
        if (type == x.atom("_NET_WM_WINDOW_TYPE_NOTIFICATION")) return XWindowLayers::notification;
        if (type == x.atom("_NET_WM_WINDOW_TYPE_DESKTOP")) return XWindowLayers::desktop;
        if (type == x.atom("_NET_WM_WINDOW_TYPE_TOOLTIP") ||
            type == x.atom("_NET_WM_WINDOW_TYPE_POPUP_MENU") ||
            type == x.atom("_NET_WM_WINDOW_TYPE_DROPDOWN_MENU") ||
            type == x.atom("_NET_WM_WINDOW_TYPE_COMBO") ||
            type == x.atom("_NET_WM_WINDOW_TYPE_DND")) {
          return XWindowLayers::popUp;
        }
      }
    }
    int layer = XWindowLayers::normal;
    if (auto states = cardinalProperty(x, client, x.atom("_NET_WM_STATE"), XA_ATOM)) {
      for (unsigned long state : *states) {
        // Full screen returns at once while "above" is only noted, so a window with both gets 1000
        // and not 3, whichever comes first.
        if (state == x.atom("_NET_WM_STATE_FULLSCREEN")) return XWindowLayers::fullScreen;
        if (state == x.atom("_NET_WM_STATE_ABOVE")) layer = XWindowLayers::keptAbove;
      }
    }
    return layer;
  }

  // Window managers set this state on minimized windows, among others. A window without the
  // property counts as shown.
  bool isHidden(XConnection& x, ::Window client) {
    auto states = cardinalProperty(x, client, x.atom("_NET_WM_STATE"), XA_ATOM);
    return states && std::find(states->begin(), states->end(), x.atom("_NET_WM_STATE_HIDDEN")) !=
                         states->end();
  }

  // The viewable top-level windows, front to back. A window that vanishes while it is read
  // is left out.
  std::vector<WindowFacts> windows(XConnection& x) {
    ::Window rootReturn = None;
    ::Window parent = None;
    ::Window* children = nullptr;
    unsigned int childCount = 0;
    std::vector<WindowFacts> result;
    if (!XQueryTree(x.display(), x.root(), &rootReturn, &parent, &children, &childCount)) {
      return result;
    }
    std::unique_ptr<::Window, XFreeDeleter> owned(children);
    // Windows can be destroyed between two requests, and Xlib's default handler ends the program
    // on such an error.
    XErrorTrap trap(x.display());
    // The window manager keeps a window mapped out of sight to show that it runs; it is no
    // app's window, and would offer the window manager as an app.
    const auto check = cardinalProperty(x, x.root(), x.atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
    // None matches no child of the root, so nothing is skipped when the property is missing.
    const ::Window windowManagerCheck = check && !check->empty() ? (*check)[0] : None;
    // XQueryTree lists bottom to top.
    for (unsigned int i = childCount; i-- > 0;) {
      const ::Window top = children[i];
      if (top == windowManagerCheck) continue;
      // A failure while reading the window before must not count against this one.
      trap.failedSinceLastCheck();
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(x.display(), top, &attributes) || trap.failedSinceLastCheck()) {
        continue;
      }
      // An InputOnly window has no pixels, and one that isn't viewable shows nothing on the
      // screen.
      if (attributes.c_class != InputOutput || attributes.map_state != IsViewable) continue;
      WindowFacts facts;
      // Window managers don't frame override-redirect windows, so there is no client to look for
      // inside.
      facts.client = attributes.override_redirect ? top : clientOf(x, top);
      // A top-level window's position is relative to the root, but a client's is relative to its
      // frame and has to be translated. A client 30 pixels below the top of a frame at (100, 100)
      // ends up at (100, 130).
      int originX = attributes.x;
      int originY = attributes.y;
      int width = attributes.width;
      int height = attributes.height;
      if (facts.client != top) {
        XWindowAttributes clientAttributes{};
        ::Window child = None;
        if (!XGetWindowAttributes(x.display(), facts.client, &clientAttributes) ||
            !XTranslateCoordinates(x.display(), facts.client, x.root(), 0, 0, &originX, &originY,
                                   &child)) {
          continue;
        }
        width = clientAttributes.width;
        height = clientAttributes.height;
      }
      if (isHidden(x, facts.client)) continue;
      // The client's number, not the frame's, so a picture taken by this ID shows the window
      // without the frame around it.
      facts.window.windowID = static_cast<uint32_t>(facts.client);
      facts.window.layer = layerOf(x, facts.client, attributes.override_redirect);
      facts.window.onScreen = true;
      facts.window.frame =
          WindowRect{double(originX), double(originY), double(width), double(height)};
      facts.window.title = textProperty(x, facts.client, x.atom("_NET_WM_NAME"));
      // The older WM_NAME serves windows that don't set the UTF-8 title.
      if (!facts.window.title) facts.window.title = textProperty(x, facts.client, XA_WM_NAME);
      XClassHint hint{};
      if (XGetClassHint(x.display(), facts.client, &hint)) {
        if (hint.res_name != nullptr) facts.windowInstance = hint.res_name;
        if (hint.res_class != nullptr) facts.windowClass = hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
      }
      facts.pid = ownerOf(x, facts.client);
      // One check covers the requests since the attributes were read, so facts gathered from a
      // window that went away midway are dropped.
      if (trap.failedSinceLastCheck()) continue;
      result.push_back(std::move(facts));
    }
    return result;
  }

  // The app identity of a process: its Flatpak id or desktop entry, else its executable.
  std::optional<ShareableApplication> applicationOf(pid_t pid, const WindowFacts& window) {
    // Without a name there is no application, though listContent still lists the window, without
    // an owner.
    const auto executable = ProcessTree::executableName(pid);
    if (!executable) return std::nullopt;
    std::optional<DesktopEntry> entry;
    if (const auto flatpak = ProcessTree::flatpakID(pid)) {
      entry = desktopEntries.withID(*flatpak);
      // The Flatpak id identifies the application even without a desktop entry. The empty name
      // makes the code below take the window class, or else the executable.
      if (!entry) entry = DesktopEntry{*flatpak, "", "", ""};
    } else {
      entry = desktopEntries.find(*executable, window.windowClass, window.windowInstance);
    }
    ShareableApplication app;
    app.bundleID = entry ? entry->id : *executable;
    if (entry && !entry->name.empty()) {
      app.name = entry->name;
    } else if (!window.windowClass.empty()) {
      app.name = window.windowClass;
    } else {
      app.name = *executable;
    }
    return app;
  }
};

// Only keeps the name; the first call that needs the display connects, so a missing display shows
// up there.
X11CaptureContent::X11CaptureContent(std::string displayName) : impl_(std::make_unique<Impl>()) {
  impl_->displayName = std::move(displayName);
}

// Defined here because the unique_ptr can destroy Impl only where its definition is known.
X11CaptureContent::~X11CaptureContent() = default;

ShareableContent X11CaptureContent::currentContent() { return listContent(true); }

// Spares the scan of /proc, so each application holds just the processes found to own its listed
// windows.
ShareableContent X11CaptureContent::currentContentWithoutFamilies() {
  return listContent(false);
}

ShareableContent X11CaptureContent::listContent(bool withFamilies) {
  std::lock_guard lock(impl_->mutex);
  XConnection& x = impl_->connect();
  ShareableContent content;
  std::vector<WindowFacts> windows;
  {
    // The deadline ends with this block, so the later reading of /proc and desktop files doesn't
    // count against it.
    auto deadline = impl_->deadlines.arm(x.fd(), callTimeout);
    content.displays = impl_->displays(x, content.mainDisplayID);
    windows = impl_->windows(x);
  }
  // The lists may be cut short when the connection was lost midway, so they are thrown away rather
  // than returned.
  if (x.lost()) {
    impl_->connection.reset();
    throw lostConnection();
  }
  // Both maps hold positions in content.applications, which stay right when the vector grows. A
  // process without an identity is remembered as none, so it isn't looked up again for its next
  // window.
  std::map<pid_t, std::optional<size_t>> appOfProcess;
  std::map<std::string, size_t> appOfBundleID;
  for (auto& facts : windows) {
    if (facts.pid) {
      // A process is identified once, by its frontmost window; its other windows get the same
      // application.
      auto known = appOfProcess.find(*facts.pid);
      if (known == appOfProcess.end()) {
        std::optional<size_t> index;
        if (auto app = impl_->applicationOf(*facts.pid, facts)) {
          // The current size is the position the application gets if its id is new; otherwise the
          // earlier position stays. Processes 100 and 200 that both resolve to "firefox" share one
          // application with the process ids 100 and 200.
          auto [slot, inserted] = appOfBundleID.emplace(app->bundleID, content.applications.size());
          if (inserted) content.applications.push_back(std::move(*app));
          content.applications[slot->second].processIDs.push_back(*facts.pid);
          index = slot->second;
        }
        known = appOfProcess.emplace(*facts.pid, index).first;
      }
      if (known->second) {
        facts.window.owningBundleID = content.applications[*known->second].bundleID;
      }
    }
    content.windows.push_back(std::move(facts.window));
  }
  if (withFamilies && !content.applications.empty()) {
    // One snapshot serves all applications; the free family function would scan /proc again for
    // each.
    const auto processes = ProcessTree::Snapshot::take();
    for (auto& app : content.applications) app.processIDs = processes.family(app.processIDs);
  }
  return content;
}

namespace {

// Bit position and width of a colour mask, to read any true-colour pixel layout.
struct Channel {
  int shift = 0;
  int bits = 0;
  // The mask's set bits must be adjacent. 0xFF00 gives shift 8 and 8 bits. A zero mask has to
  // return early, as the first loop would never end on it.
  explicit Channel(unsigned long mask) {
    if (mask == 0) return;
    while ((mask & 1) == 0) {
      mask >>= 1;
      ++shift;
    }
    while ((mask & 1) != 0) {
      mask >>= 1;
      ++bits;
    }
  }
  // Stretches the channel to 0..255. With the mask 0xF800, the 5-bit value 31 gives 255 and 16
  // gives 16 * 255 / 31 = 131. Zero bits would mean a division by zero.
  uint32_t value(unsigned long pixel) const {
    if (bits == 0) return 0;
    const unsigned long raw = (pixel >> shift) & ((1UL << bits) - 1);
    return static_cast<uint32_t>(raw * 255 / ((1UL << bits) - 1));
  }
};

// The pixel value at (x, y): read directly in the common 32-bit layout, else through Xlib.
unsigned long pixelAt(XImage& image, int x, int y) {
  if (image.bits_per_pixel == 32 && image.byte_order == LSBFirst) {
    const auto* row = reinterpret_cast<const uint8_t*>(image.data) +
                      size_t(y) * size_t(image.bytes_per_line) + size_t(x) * 4;
    // The lowest byte comes first, so the bytes 33 22 11 00 in hex give the pixel 0x00112233.
    return uint32_t(row[0]) | uint32_t(row[1]) << 8 | uint32_t(row[2]) << 16 |
           uint32_t(row[3]) << 24;
  }
  return XGetPixel(&image, x, y);
}

// Averages each block of source pixels into one picture pixel.
BitmapImage scaled(XImage& image, int width, int height) {
  BitmapImage picture;
  picture.width = width;
  picture.height = height;
  picture.rgba.assign(size_t(width) * size_t(height) * 4, 0);
  const Channel red(image.red_mask);
  const Channel green(image.green_mask);
  const Channel blue(image.blue_mask);
  for (int py = 0; py < height; ++py) {
    // Each block ends where the next begins, so no row is lost when shrinking: 5 rows into 2 gives
    // rows 0-1 and 2-4. When enlarging, max keeps a block at least one row high: 2 rows into 4
    // uses the rows 0, 0, 1, 1. Columns work the same way.
    const int y0 = int(int64_t{py} * image.height / height);
    const int y1 = std::max(y0 + 1, int(int64_t{py + 1} * image.height / height));
    for (int px = 0; px < width; ++px) {
      const int x0 = int(int64_t{px} * image.width / width);
      const int x1 = std::max(x0 + 1, int(int64_t{px + 1} * image.width / width));
      uint64_t sums[3] = {0, 0, 0};
      uint64_t count = 0;
      for (int y = y0; y < y1 && y < image.height; ++y) {
        for (int x = x0; x < x1 && x < image.width; ++x) {
          const unsigned long pixel = pixelAt(image, x, y);
          sums[0] += red.value(pixel);
          sums[1] += green.value(pixel);
          sums[2] += blue.value(pixel);
          ++count;
        }
      }
      uint8_t* out = &picture.rgba[(size_t(py) * size_t(width) + size_t(px)) * 4];
      for (int c = 0; c < 3; ++c) out[c] = count > 0 ? uint8_t(sums[c] / count) : 0;
      // The picture is opaque, whatever the source pixel holds outside the colour masks.
      out[3] = 255;
    }
  }
  return picture;
}

}  // namespace

// Looks the monitor up in a new list, since monitors may have changed since the ID was given out.
// An ID no longer there gives none.
std::optional<BitmapImage> X11CaptureContent::displayPicture(uint32_t displayID, int width,
                                                             int height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  std::lock_guard lock(impl_->mutex);
  XConnection* x = impl_->connectOrNone();
  if (x == nullptr) return std::nullopt;
  std::unique_ptr<XImage, ImageDeleter> image;
  {
    auto deadline = impl_->deadlines.arm(x->fd(), callTimeout);
    std::optional<uint32_t> mainDisplay;
    const auto displays = impl_->displays(*x, mainDisplay);
    const auto display = std::find_if(displays.begin(), displays.end(),
                                      [&](const auto& d) { return d.displayID == displayID; });
    if (display == displays.end()) return std::nullopt;
    // Only the part of the monitor inside the root window can be read.
    const int screen = DefaultScreen(x->display());
    // XGetImage fails for an area that reaches outside the root window. A monitor at x 1800 and
    // 400 wide on a 1920 wide root is read from 1800 to 1920, and those 120 columns fill the whole
    // picture width.
    const int x0 = std::max(0, int(display->frame.x));
    const int y0 = std::max(0, int(display->frame.y));
    const int x1 =
        std::min(DisplayWidth(x->display(), screen), int(display->frame.x + display->frame.width));
    const int y1 = std::min(DisplayHeight(x->display(), screen),
                            int(display->frame.y + display->frame.height));
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    XErrorTrap trap(x->display());
    image.reset(XGetImage(x->display(), x->root(), x0, y0, unsigned(x1 - x0), unsigned(y1 - y0),
                          AllPlanes, ZPixmap));
    if (trap.failedSinceLastCheck()) image.reset();
  }
  // Dropping the connection here lets the next call open a new one.
  if (x->lost()) {
    image.reset();
    impl_->connection.reset();
    return std::nullopt;
  }
  if (!image) return std::nullopt;
  return scaled(*image, width, height);
}

std::optional<BitmapImage> X11CaptureContent::windowPicture(uint32_t windowID, int width,
                                                            int height) {
  if (width <= 0 || height <= 0 || windowID == 0) return std::nullopt;
  std::lock_guard lock(impl_->mutex);
  XConnection* x = impl_->connectOrNone();
  if (x == nullptr) return std::nullopt;
  const ::Window window = windowID;
  std::unique_ptr<XImage, ImageDeleter> image;
  // Declared outside the block because the visual is needed after the image was read.
  XWindowAttributes attributes{};
  {
    auto deadline = impl_->deadlines.arm(x->fd(), callTimeout);
    XErrorTrap trap(x->display());
    // The window may vanish or be unmapped between any two requests; each step checks.
    const auto viewable = [&] {
      // Each call also renews attributes, so the size used for the image is the latest one read.
      return XGetWindowAttributes(x->display(), window, &attributes) != 0 &&
             !trap.failedSinceLastCheck() && attributes.c_class == InputOutput &&
             attributes.map_state == IsViewable && !x->lost();
    };
    if (!viewable()) return std::nullopt;
    // A pixmap of the window's own contents, which nothing lying over it can reach.
    Pixmap pixmap = None;
    for (int attempt = 0; attempt < 2 && pixmap == None && !x->lost(); ++attempt) {
      // Only a window not yet in the set is redirected and waited for, so later pictures of it
      // skip the delay.
      if (impl_->redirected.insert(window).second) {
        // Automatic redirection leaves it to the server to keep painting the window on the screen.
        XCompositeRedirectWindow(x->display(), window, CompositeRedirectAutomatic);
        if (trap.failedSinceLastCheck()) {
          // Taken out again so that a later call tries the redirect anew.
          impl_->redirected.erase(window);
          return std::nullopt;
        }
        // The new pixmap starts as a copy of the screen there; the owner repaints what others
        // covered once the server exposes it.
        std::this_thread::sleep_for(freshRedirectSettle);
        // The window may have gone or changed its size during the wait.
        if (!viewable()) return std::nullopt;
      }
      // Xlib hands out a pixmap number even when the server refuses the request, so only the trap
      // tells whether it is real.
      pixmap = XCompositeNameWindowPixmap(x->display(), window);
      if (trap.failedSinceLastCheck()) {
        // Not redirected after all: the window number was reused after the redirected window
        // went, so redirect this one afresh.
        pixmap = None;
        impl_->redirected.erase(window);
      }
    }
    if (pixmap == None) return std::nullopt;
    // The pixmap holds the border too; the picture is the inside.
    const int border = attributes.border_width;
    // The width and height leave out the border. With a border of 2, an 800 x 600 window is read
    // from (2, 2) at 800 x 600.
    image.reset(XGetImage(x->display(), pixmap, border, border, unsigned(attributes.width),
                          unsigned(attributes.height), AllPlanes, ZPixmap));
    // Each naming makes a new pixmap number, so it is released here whether or not the image could
    // be read.
    XFreePixmap(x->display(), pixmap);
    if (trap.failedSinceLastCheck()) image.reset();
  }
  if (x->lost()) {
    image.reset();
    impl_->connection.reset();
    return std::nullopt;
  }
  if (!image || attributes.visual == nullptr) return std::nullopt;
  // A pixmap has no visual, so the image comes without colour masks; the window's visual has
  // them.
  image->red_mask = attributes.visual->red_mask;
  image->green_mask = attributes.visual->green_mask;
  image->blue_mask = attributes.visual->blue_mask;
  // The masks must be set by now: with zero masks each channel reads 0 and the picture would be
  // black.
  return scaled(*image, width, height);
}

// Reads /proc alone, so it needs neither the lock nor a display.
std::vector<int32_t> X11CaptureContent::processFamily(const std::vector<int32_t>& rootProcessIDs) {
  return ProcessTree::family(rootProcessIDs);
}

}  // namespace quillory
