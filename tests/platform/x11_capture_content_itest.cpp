/*
 * Checks the X11 capture service against windows opened for the tests, so that titles, frames,
 * layers and pixels are known in advance. The fixture opens windows on its own connection and
 * syncs them to the server; the service, which is not given that connection, must then list them
 * in currentContent and copy them in windowPicture. WindowPictureTest adds a window of coloured
 * regions and a matching formula, to compare pictures pixel by pixel. The last tests freeze or
 * kill private servers and expect an empty result or a PlatformError within a time limit.
 */
#include "platform/x11/x11_capture_content.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <atomic>

#include "audio_test_support.h"
#include "core/geometry/tavro_display.h"
#include "identification/window_snapshot.h"
#include "private_x_server.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace quillory {
namespace {

// The test's own client: it owns the windows the capture content must find.
class X11CaptureContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "integration tests need the X display of scripts/test";
  }
  // Destroys the windows while the connection is still open. A test that destroys one itself must
  // also take it out of the list, or the second XDestroyWindow raises BadWindow, which Xlib's
  // default handler answers by ending the process. A failed SetUp still gets here, hence the null
  // check.
  void TearDown() override {
    if (display != nullptr) {
      for (::Window window : windows) XDestroyWindow(display, window);
      XCloseDisplay(display);
    }
  }

  // Describes one window to open. With the defaults it is an ordinary titled red window; an empty
  // states list or a null type leaves that property unset, so the service sees a window that never
  // declared it.
  struct WindowSpec {
    int x = 100, y = 50, width = 640, height = 400;
    const char* title = "Quillory test window";
    const char* windowClass = "QuilloryItest";
    unsigned long background = 0xff0000;
    bool overrideRedirect = false;
    std::vector<const char*> states;
    const char* type = nullptr;
  };

  ::Window openWindow(const WindowSpec& spec) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = spec.background;
    attributes.override_redirect = spec.overrideRedirect;
    const ::Window window = XCreateWindow(
        display, DefaultRootWindow(display), spec.x, spec.y, spec.width, spec.height, 0,
        CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
    windows.push_back(window);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(spec.title),
                    static_cast<int>(strlen(spec.title)));
    XClassHint hint{const_cast<char*>("quillory-itest"), const_cast<char*>(spec.windowClass)};
    XSetClassHint(display, window, &hint);
    std::vector<Atom> states;
    for (const char* state : spec.states) states.push_back(XInternAtom(display, state, False));
    if (!states.empty()) {
      // Format 32 means an array of long to Xlib, whatever the size of long; Atom is an unsigned
      // long, so the vector's storage can go in as it is.
      XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(states.data()),
                      static_cast<int>(states.size()));
    }
    if (spec.type != nullptr) {
      const Atom type = XInternAtom(display, spec.type, False);
      XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                      32, PropModeReplace, reinterpret_cast<const unsigned char*>(&type), 1);
    }
    XMapRaised(display, window);
    XClearWindow(display, window);
    // The service asks over another connection, so the server must have handled the requests above
    // before this returns; a flush alone would leave that to chance.
    XSync(display, False);
    return window;
  }

  static const ShareableWindow* findWindow(const ShareableContent& content, ::Window window) {
    for (const auto& listed : content.windows) {
      if (listed.windowID == window) return &listed;
    }
    return nullptr;
  }
  static const ShareableApplication* findApp(const ShareableContent& content,
                                             const std::string& bundleID) {
    for (const auto& app : content.applications) {
      if (app.bundleID == bundleID) return &app;
    }
    return nullptr;
  }

  Display* display = nullptr;
  std::vector<::Window> windows;
};

std::string ownExecutableName() {
  return std::filesystem::read_symlink("/proc/self/exe").filename().string();
}

// Two children are started at different times: the first must appear in the full listing, the
// second in a later processFamily query, because a listing taken before it started cannot know it.
TEST_F(X11CaptureContentTest, FindsOurWindowAsARunningAppWithItsProcesses) {
  const ::Window window = openWindow({});
  // A child started before the query belongs to the app (sound often comes from children).
  pid_t child = 0;
  const char* argv[] = {"sleep", "30", nullptr};
  ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);

  X11CaptureContent service;
  const ShareableContent content = service.currentContent();
  const ShareableWindow* listed = findWindow(content, window);
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(listed->title, "Quillory test window");
  EXPECT_EQ(listed->frame, (WindowRect{100, 50, 640, 400}));
  EXPECT_EQ(listed->layer, 0);
  EXPECT_TRUE(listed->onScreen);
  ASSERT_EQ(listed->owningBundleID, ownExecutableName());

  const ShareableApplication* app = findApp(content, ownExecutableName());
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->name, "QuilloryItest");  // the window class, without a desktop entry
  ASSERT_FALSE(app->processIDs.empty());
  EXPECT_EQ(app->processIDs.front(), getpid());
  EXPECT_NE(std::find(app->processIDs.begin(), app->processIDs.end(), child),
            app->processIDs.end());

  // Without the families: the same app and window, with only the window's own process.
  const ShareableContent owners = service.currentContentWithoutFamilies();
  EXPECT_NE(findWindow(owners, window), nullptr);
  const ShareableApplication* owner = findApp(owners, ownExecutableName());
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner->name, app->name);
  EXPECT_EQ(owner->processIDs, std::vector<int32_t>{getpid()});

  // A child started later is found through the family of the app's processes.
  pid_t later = 0;
  ASSERT_EQ(posix_spawnp(&later, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  const auto family = service.processFamily({getpid()});
  EXPECT_NE(std::find(family.begin(), family.end(), later), family.end());
  for (pid_t pid : {child, later}) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }

  const auto windowsOfApp = appWindows(ownExecutableName(), content);
  EXPECT_NE(std::find_if(windowsOfApp.begin(), windowsOfApp.end(),
                         [&](const ListedWindow& w) { return w.id == window; }),
            windowsOfApp.end());
  const auto display = pickDisplay(ownExecutableName(), content);
  ASSERT_TRUE(display.has_value());
  EXPECT_EQ(display->displayID, content.mainDisplayID);
}

// Both windows belong to this process, so the ordinary one proves that the check window is left
// out by itself and not because its app is.
TEST_F(X11CaptureContentTest, TheWindowManagersCheckWindowIsNoAppsWindow) {
  // As a window manager shows that it runs: a window mapped out of sight, named on the root.
  WindowSpec mark;
  mark.x = mark.y = -100;
  mark.width = mark.height = 1;
  mark.title = "Openbox";
  const ::Window check = openWindow(mark);
  const ::Window app = openWindow({});
  const Atom supporting = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  XChangeProperty(display, DefaultRootWindow(display), supporting, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&check), 1);
  XSync(display, False);
  X11CaptureContent service;
  const ShareableContent content = service.currentContent();
  // The property sits on the root, which other tests share, so it is removed before an assertion
  // can end the test.
  XDeleteProperty(display, DefaultRootWindow(display), supporting);
  XSync(display, False);

  EXPECT_EQ(findWindow(content, check), nullptr);
  EXPECT_NE(findWindow(content, app), nullptr);
}

// The window class is matched to StartupWMClass, and the bundle ID comes from the entry's path
// under applications: quillory/itest-app.desktop gives quillory-itest-app, with the slash turned
// into a dash as the desktop entry specification asks.
TEST_F(X11CaptureContentTest, DesktopEntryNamesTheApp) {
  testing::TempDir data;
  std::filesystem::create_directories(data / "applications/quillory");
  testing::writeFile(data / "applications/quillory/itest-app.desktop",
                     "[Desktop Entry]\nType=Application\nName=Quillory Itest App\n"
                     "Exec=/nowhere/itest-app %U\nStartupWMClass=QuilloryDesk\n");
  const char* oldDataHome = std::getenv("XDG_DATA_HOME");
  // Copied because setenv may invalidate the pointer getenv returned; the pointer itself is kept
  // only to tell an unset variable from an empty one.
  const std::string saved = oldDataHome != nullptr ? oldDataHome : "";
  // Set before the service exists and put back before the first assertion, so the lookup sees the
  // temporary folder and later tests do not.
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);

  WindowSpec spec;
  spec.windowClass = "QuilloryDesk";
  const ::Window window = openWindow(spec);
  X11CaptureContent service;
  const ShareableContent content = service.currentContent();
  if (oldDataHome != nullptr) {
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }

  const ShareableWindow* listed = findWindow(content, window);
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(listed->owningBundleID, "quillory-itest-app");
  const ShareableApplication* app = findApp(content, "quillory-itest-app");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->name, "Quillory Itest App");
}

TEST_F(X11CaptureContentTest, WindowStatesBecomeLayers) {
  struct Case {
    const char* name;
    WindowSpec spec;
    int layer;
  };
  std::vector<Case> cases(5);
  cases[0] = {"normal", {}, 0};
  cases[1].name = "kept above";
  cases[1].spec.states = {"_NET_WM_STATE_ABOVE"};
  cases[1].layer = 3;
  cases[2].name = "full screen";
  // Both states are set, and full screen must win: 1000, not the 3 of a window merely kept above.
  cases[2].spec.states = {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN"};
  cases[2].layer = 1000;
  cases[3].name = "dock";
  cases[3].spec.type = "_NET_WM_WINDOW_TYPE_DOCK";
  cases[3].layer = 20;
  cases[4].name = "override-redirect";
  cases[4].spec.overrideRedirect = true;
  cases[4].layer = 101;
  std::vector<::Window> made;
  // Opened in order, each raised as it is mapped, so the last case ends on top; the stacking check
  // below depends on this.
  for (auto& c : cases) made.push_back(openWindow(c.spec));
  const ShareableContent content = X11CaptureContent().currentContent();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const ShareableWindow* listed = findWindow(content, made[i]);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->layer, cases[i].layer);
    // The first three cases (layers 0, 3 and 1000) are eligible; the dock's 20 and the
    // override-redirect window's 101 are not.
    EXPECT_EQ(TavroDisplay::isEligibleLayer(listed->layer), i < 3);
  }
  // The last mapped window is on top: the list runs front to back.
  const auto first = std::find_if(content.windows.begin(), content.windows.end(), [&](auto& w) {
    return std::find(made.begin(), made.end(), w.windowID) != made.end();
  });
  ASSERT_NE(first, content.windows.end());
  EXPECT_EQ(first->windowID, made.back());
  // An unmapped window is not on screen and not listed.
  XUnmapWindow(display, made[0]);
  XSync(display, False);
  EXPECT_EQ(findWindow(X11CaptureContent().currentContent(), made[0]), nullptr);
}

TEST_F(X11CaptureContentTest, ListsTheScreenAndTakesItsPicture) {
  WindowSpec spec;
  spec.x = 0;
  spec.y = 0;
  spec.width = DisplayWidth(display, DefaultScreen(display)) / 2;
  spec.height = DisplayHeight(display, DefaultScreen(display));
  spec.background = 0x00ff00;
  openWindow(spec);
  X11CaptureContent service;
  const ShareableContent content = service.currentContent();
  ASSERT_FALSE(content.displays.empty());
  ASSERT_TRUE(content.mainDisplayID.has_value());
  const auto& main = *std::find_if(content.displays.begin(), content.displays.end(),
                                   [&](auto& d) { return d.displayID == *content.mainDisplayID; });
  EXPECT_EQ(main.frame, (WindowRect{0, 0, double(DisplayWidth(display, DefaultScreen(display))),
                                    double(DisplayHeight(display, DefaultScreen(display)))}));

  const auto picture = service.displayPicture(main.displayID, 320, 180);
  ASSERT_TRUE(picture.has_value());
  ASSERT_EQ(picture->width, 320);
  ASSERT_EQ(picture->height, 180);
  ASSERT_EQ(picture->rgba.size(), 320u * 180u * 4u);
  // The green window covers the left half of the screen.
  const uint8_t* left = &picture->rgba[(90 * 320 + 40) * 4];
  EXPECT_EQ(left[0], 0);
  EXPECT_EQ(left[1], 255);
  EXPECT_EQ(left[2], 0);
  EXPECT_EQ(left[3], 255);
  const uint8_t* right = &picture->rgba[(90 * 320 + 280) * 4];
  EXPECT_NE(right[1], 255);

  EXPECT_FALSE(service.displayPicture(main.displayID + 12345, 320, 180).has_value());
}

// A window of distinct colour regions, each a child window that the server paints itself:
// quadrants red, green, blue and white, a yellow column on the right edge and a cyan row along
// the bottom, inside a grey border.
class WindowPictureTest : public X11CaptureContentTest {
 protected:
  // Written as 0xRRGGBB, which serves both as the pixel value the server paints and as the form
  // at() returns, so the two compare directly. This holds for a 24-bit TrueColor visual with red
  // in the high byte.
  static constexpr unsigned long red = 0xff0000, green = 0x00ff00, blue = 0x0000ff,
                                 white = 0xffffff, yellow = 0xffff00, cyan = 0x00ffff;

  ::Window openRegions(int x, int y, int width, int height, int border) {
    XSetWindowAttributes attributes{};
    // Purple and grey belong to none of the regions, so a gap between the children or a crop that
    // takes in the border shows up as wrong pixels.
    attributes.background_pixel = 0x800080;
    attributes.border_pixel = 0x808080;
    const ::Window window =
        XCreateWindow(display, DefaultRootWindow(display), x, y, unsigned(width), unsigned(height),
                      unsigned(border), CopyFromParent, InputOutput, CopyFromParent,
                      CWBackPixel | CWBorderPixel, &attributes);
    windows.push_back(window);
    // Odd sizes give the spare pixel to the right and bottom regions: at 333 by 217, red is 166 by
    // 108 and white 167 by 109. expected() halves in the same way.
    const int halfW = width / 2;
    const int halfH = height / 2;
    child(window, 0, 0, halfW, halfH, red);
    child(window, halfW, 0, width - halfW, halfH, green);
    child(window, 0, halfH, halfW, height - halfH, blue);
    child(window, halfW, halfH, width - halfW, height - halfH, white);
    // A child created later lies above its earlier siblings, so the yellow column and the cyan row
    // cover the edges of the quadrants; yellow stops one short of the bottom and leaves the corner
    // to cyan.
    child(window, width - 1, 0, 1, height - 1, yellow);
    child(window, 0, height - 1, width, 1, cyan);
    XMapSubwindows(display, window);
    XMapRaised(display, window);
    XSync(display, False);
    return window;
  }

  // The colour openRegions puts at a pixel of an unscaled picture. The bottom row is tested first
  // because it owns the corner: at 333 by 217, (332, 216) is cyan, (332, 0) yellow and (331, 215)
  // white.
  static unsigned long expected(int px, int py, int width, int height) {
    if (py == height - 1) return cyan;
    if (px == width - 1) return yellow;
    const bool left = px < width / 2;
    const bool top = py < height / 2;
    return top ? (left ? red : green) : (left ? blue : white);
  }

  // Packs red, green and blue back into 0xRRGGBB, so bytes 255, 255, 0 become 0xffff00, and
  // records a failure for a pixel that is not opaque. The coordinates are not checked and must lie
  // inside the picture.
  static unsigned long at(const BitmapImage& picture, int x, int y) {
    const uint8_t* p = &picture.rgba[(size_t(y) * size_t(picture.width) + size_t(x)) * 4];
    EXPECT_EQ(p[3], 255);
    return (unsigned long)p[0] << 16 | (unsigned long)p[1] << 8 | p[2];
  }

  // The number of pixels that differ from the regions' layout.
  static int wrongPixels(const BitmapImage& picture) {
    // The layout is worked out from the picture's own size, so the count is meaningful just for
    // pictures taken at the window's full size, and a wrong size needs its own check.
    int wrong = 0;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        if (at(picture, x, y) != expected(x, y, picture.width, picture.height)) ++wrong;
      }
    }
    return wrong;
  }

 private:
  // Children are not added to the windows list: destroying the parent destroys them too.
  void child(::Window parent, int x, int y, int width, int height, unsigned long colour) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = colour;
    XCreateWindow(display, parent, x, y, unsigned(width), unsigned(height), 0, CopyFromParent,
                  InputOutput, CopyFromParent, CWBackPixel, &attributes);
  }
};

// Channel order, rows, the crop inside the border: pixel for pixel, also where another app's
// window lies over it and where it reaches past the screen's edge.
TEST_F(WindowPictureTest, IsTheWindowsOwnPixelsEvenWhereCovered) {
  const int screenWidth = DisplayWidth(display, DefaultScreen(display));
  // The border of 4 puts the contents at screenWidth - 246, so of 333 columns the last 87 lie past
  // the screen's right edge, and the cover hides columns 0 to 145 of rows 0 to 145.
  const ::Window window = openRegions(screenWidth - 250, 100, 333, 217, 4);
  // A second connection makes the cover another client's window; closing it also destroys the
  // cover.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = 0x123456;
  const ::Window cover =
      XCreateWindow(other, DefaultRootWindow(other), screenWidth - 300, 50, 200, 200, 0,
                    CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &attributes);
  XMapRaised(other, cover);
  XSync(other, False);

  X11CaptureContent service;
  const auto picture = service.windowPicture(uint32_t(window), 333, 217);
  XCloseDisplay(other);
  ASSERT_TRUE(picture.has_value());
  ASSERT_EQ(picture->width, 333);
  ASSERT_EQ(picture->height, 217);
  ASSERT_EQ(picture->rgba.size(), 333u * 217u * 4u);
  EXPECT_EQ(at(*picture, 0, 0), red);
  EXPECT_EQ(at(*picture, 200, 10), green);
  EXPECT_EQ(at(*picture, 10, 200), blue);
  // The last white pixel before the yellow column (332) and the cyan row (216): a crop off by one
  // in either direction changes one of these samples.
  EXPECT_EQ(at(*picture, 331, 215), white);
  EXPECT_EQ(at(*picture, 332, 0), yellow);
  EXPECT_EQ(at(*picture, 0, 216), cyan);
  EXPECT_EQ(wrongPixels(*picture), 0);
}

// At half scale the samples stay clear of the region borders, where scaling may blend colours:
// (50, 37) stands for (100, 74) in the window, near the middle of the red quadrant (200 by 150).
TEST_F(WindowPictureTest, ScalesAndGivesNoneForWindowsNotShown) {
  const ::Window window = openRegions(40, 40, 400, 300, 0);
  X11CaptureContent service;
  const auto half = service.windowPicture(uint32_t(window), 200, 150);
  ASSERT_TRUE(half.has_value());
  EXPECT_EQ(half->width, 200);
  EXPECT_EQ(at(*half, 50, 37), red);
  EXPECT_EQ(at(*half, 150, 37), green);
  EXPECT_EQ(at(*half, 50, 110), blue);
  EXPECT_EQ(at(*half, 150, 110), white);

  // A request that cannot be met must give an empty result, and no X error may end the process on
  // the way.
  EXPECT_FALSE(service.windowPicture(uint32_t(window), 0, 150).has_value());
  EXPECT_FALSE(service.windowPicture(0, 200, 150).has_value());
  EXPECT_FALSE(service.windowPicture(uint32_t(window) + 0x100000, 200, 150).has_value());
  XUnmapWindow(display, window);
  XSync(display, False);
  EXPECT_FALSE(service.windowPicture(uint32_t(window), 200, 150).has_value());
  XMapWindow(display, window);
  XSync(display, False);
  // Mapping the window again must bring the picture back: the failed request before may leave
  // nothing behind that blocks it.
  EXPECT_TRUE(service.windowPicture(uint32_t(window), 200, 150).has_value());
  XDestroyWindow(display, window);
  windows.clear();
  XSync(display, False);
  EXPECT_FALSE(service.windowPicture(uint32_t(window), 200, 150).has_value());
}

// Most apps draw their windows themselves: the first picture of a covered window must wait for
// the owner's repaint, not show what covered it.
TEST_F(WindowPictureTest, AClientDrawnWindowShowsNothingOfItsCover) {
  testing::ChildProcess app({QUILLORY_TAVRO_APP, "--paint"});
  X11CaptureContent service;
  std::optional<uint32_t> appWindow;
  ASSERT_TRUE(testing::eventually(
      [&] {
        for (const auto& w : service.currentContent().windows) {
          if (w.owningBundleID == "quillory_tavro_app" && w.frame.width == 300) {
            appWindow = w.windowID;
          }
        }
        return appWindow.has_value();
      },
      std::chrono::seconds(5)))
      << "the tavro app's window did not show";
  // Cover most of it; whether the app painted before or not, it repaints once exposed.
  WindowSpec spec;
  spec.x = 120;
  spec.y = 80;
  spec.width = 260;
  spec.height = 200;
  // None of the four quadrant colours, so each pixel left over from the cover counts as wrong.
  spec.background = 0x123456;
  openWindow(spec);

  const auto picture = service.windowPicture(*appWindow, 300, 200);
  ASSERT_TRUE(picture.has_value());
  int wrong = 0;
  const unsigned long quadrants[4] = {red, green, blue, yellow};
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      // Quadrants are 150 by 100, numbered by rows: (200, 150) gives (150 / 100) * 2 + 200 / 150 =
      // 3, yellow.
      if (at(*picture, x, y) != quadrants[(y / 100) * 2 + x / 150]) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The snapshot of the app's main window through the real layer: our own process is the app.
TEST_F(WindowPictureTest, SnapshotOfTheMainWindowIsMarkedWhenTheAppCoversIt) {
  const ::Window main = openRegions(50, 50, 400, 300, 0);  // untitled, so the main window
  X11CaptureContent service;
  auto frame = WindowSnapshot::snapshotTavroWindow(service, ownExecutableName());
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->windowID, std::to_string(main));
  EXPECT_EQ(frame->width, 400);
  EXPECT_EQ(frame->height, 300);
  EXPECT_EQ(wrongPixels(frame->image), 0);
  EXPECT_FALSE(frame->isObscured);

  // It spans x 100 to 740 and y 50 to 450 and so overlaps the main window (x 50 to 450, y 50 to
  // 350); the picture must stay whole while isObscured turns true.
  openWindow({});  // a titled window of the same app over it
  frame = WindowSnapshot::snapshotTavroWindow(service, ownExecutableName());
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->windowID, std::to_string(main));
  EXPECT_EQ(wrongPixels(frame->image), 0);
  EXPECT_TRUE(frame->isObscured);
}

// Windows come and go between the listing and the picture, and between the picture's own
// requests: each capture gives a whole picture or none.
TEST_F(WindowPictureTest, WindowsThatVanishMidCaptureGiveAWholePictureOrNone) {
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    // The thread keeps to its own connection, because an Xlib Display may not be used from two
    // threads at once without XInitThreads.
    Display* own = XOpenDisplay(nullptr);
    while (!stop.load()) {
      XSetWindowAttributes attributes{};
      attributes.background_pixel = 0x00ff00;
      const ::Window w =
          XCreateWindow(own, DefaultRootWindow(own), 300, 300, 240, 180, 0, CopyFromParent,
                        InputOutput, CopyFromParent, CWBackPixel, &attributes);
      XMapWindow(own, w);
      XSync(own, False);
      // A life of about 3 ms makes it likely that a window goes while it is being listed or
      // copied.
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      XDestroyWindow(own, w);
      XSync(own, False);
    }
    XCloseDisplay(own);
  });
  X11CaptureContent service;
  int pictures = 0;
  int none = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (std::chrono::steady_clock::now() < until) {
    for (const auto& w : service.currentContent().windows) {
      if (w.frame.width != 240 || w.frame.height != 180) continue;
      const auto picture = service.windowPicture(w.windowID, 240, 180);
      if (picture) {
        ++pictures;
        // EXPECT and not ASSERT: returning here would destroy a thread that has not been joined,
        // which ends the process.
        EXPECT_EQ(picture->rgba.size(), 240u * 180u * 4u);
      } else {
        ++none;
      }
    }
  }
  stop = true;
  churn.join();
  // Which of the two comes up depends on timing; the sum only proves that the loop met a window at
  // all.
  EXPECT_GT(pictures + none, 0);
  // The content service still works.
  const ::Window window = openRegions(0, 0, 100, 80, 0);
  const auto picture = service.windowPicture(uint32_t(window), 100, 80);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(wrongPixels(*picture), 0);
}

// The first picture of a window (which redirects it) and a later one both end in time.
TEST(X11CaptureContentAccess, AWindowPictureOfAHungServerFailsWithinTheDeadline) {
  for (bool pictureFirst : {false, true}) {
    SCOPED_TRACE(pictureFirst ? "after a picture" : "first picture");
    testing::PrivateXServer server;
    ASSERT_FALSE(server.display().empty());
    // The window's owner is another process, so nothing here talks to the server once it hangs.
    testing::ChildProcess app({QUILLORY_TAVRO_APP}, {"DISPLAY=" + server.display()});
    X11CaptureContent service(server.display());
    std::optional<uint32_t> window;
    ASSERT_TRUE(testing::eventually(
        [&] {
          for (const auto& w : service.currentContent().windows) window = w.windowID;
          return window.has_value();
        },
        std::chrono::seconds(5)));
    // This picture does the redirecting while the server still answers, so the one after the
    // freeze takes the later path.
    if (pictureFirst) {
      ASSERT_TRUE(service.windowPicture(*window, 200, 120).has_value());
    }
    server.freeze();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(service.windowPicture(*window, 200, 120).has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    app.kill();
    server.kill();
  }
}

// The constructor must not fail without a display; it is currentContent that throws, while
// displayPicture answers the same condition with an empty result.
TEST(X11CaptureContentAccess, NoDisplayIsARefusedScreenCapture) {
  X11CaptureContent service(":4711");
  try {
    service.currentContent();
    FAIL() << "no error";
  } catch (const PlatformError& error) {
    EXPECT_TRUE(isScreenCapturePermissionError(error));
    EXPECT_EQ(error.description(), "No X display is available for screen capture (:4711).");
  }
  EXPECT_FALSE(service.displayPicture(1, 320, 180).has_value());
}

// Xlib's default I/O error handler ends the process when the connection is lost, so reaching the
// last lines at all is part of the test. The listing is taken while the server lives, to get a
// valid display ID.
TEST(X11CaptureContentAccess, AServerThatGoesAwayIsAnErrorNotAnExit) {
  testing::PrivateXServer server;
  ASSERT_FALSE(server.display().empty());
  X11CaptureContent service(server.display());
  const auto content = service.currentContent();
  ASSERT_FALSE(content.displays.empty());
  server.kill();
  EXPECT_THROW(service.currentContent(), PlatformError);
  EXPECT_FALSE(service.displayPicture(content.displays.front().displayID, 320, 180).has_value());
}

TEST(X11CaptureContentAccess, AHungServerFailsWithinTheDeadline) {
  testing::PrivateXServer server;
  ASSERT_FALSE(server.display().empty());
  X11CaptureContent service(server.display());
  const auto content = service.currentContent();
  ASSERT_FALSE(content.displays.empty());
  // A hung server, unlike a killed one, closes no connection, so no error arrives to end the wait
  // and the service needs a deadline of its own.
  server.freeze();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(service.displayPicture(content.displays.front().displayID, 320, 180).has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  server.kill();
}

// The deadline broke the connection; opening a new one to the hung server must be bounded too.
TEST(X11CaptureContentAccess, ReconnectingToAHungServerFailsWithinTheDeadline) {
  testing::PrivateXServer server;
  ASSERT_FALSE(server.display().empty());
  // Shared with the thread below, as is the promise, so that both stay alive if the test gives up
  // and returns while the thread is still blocked.
  auto service = std::make_shared<X11CaptureContent>(server.display());
  const auto content = service->currentContent();
  ASSERT_FALSE(content.displays.empty());
  server.freeze();
  auto failed = std::make_shared<std::promise<bool>>();
  auto answer = failed->get_future();
  // Detached: if it hangs, killing the server below lets it finish on its own.
  std::thread([service, failed, id = content.displays.front().displayID] {
    // This call runs into the deadline and loses the connection, so currentContent after it has to
    // open a new one.
    const bool noPicture = !service->displayPicture(id, 320, 180).has_value();
    bool threw = false;
    try {
      service->currentContent();
    } catch (const PlatformError& error) {
      threw = error.domain() == X11Errors::domain;
    }
    failed->set_value(noPicture && threw);
  }).detach();
  // Waiting on the future with a limit lets the test report a block, where a join would block
  // along with the thread.
  const bool finished = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  server.kill();
  ASSERT_TRUE(finished) << "a call blocked on the hung server";
  EXPECT_TRUE(answer.get());  // a hung server is a lost connection, not a refused capture
}

}  // namespace
}  // namespace quillory
