/*
 * Takes and gives up a selection over one connection and checks that x11CompositorRunning(), which
 * is passed no display, answers false, true and false in step with it.
 */
#include "platform/x11/x11_compositor.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace quillory {
namespace {

// The private display has no compositor until a client takes the compositor's selection.
TEST(X11Compositor, RunsExactlyWhileTheSelectionHasAnOwner) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  EXPECT_FALSE(x11CompositorRunning());

  const Atom selection = XInternAtom(display, "_NET_WM_CM_S0", False);
  const Window owner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, selection, owner, CurrentTime);
  // Xlib may only have queued the request; the sync waits until the server has handled it.
  XSync(display, False);
  EXPECT_TRUE(x11CompositorRunning());

  XSetSelectionOwner(display, selection, None, CurrentTime);
  XSync(display, False);
  EXPECT_FALSE(x11CompositorRunning());
  XDestroyWindow(display, owner);
  XCloseDisplay(display);
}

}  // namespace
}  // namespace quillory
