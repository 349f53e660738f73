/*
 * Opens a connection just for this question; for screen 0 the selection is "_NET_WM_CM_S0", and a
 * display that cannot be opened counts as no compositor.
 */
#include "platform/x11/x11_compositor.h"

#include <string>

#include "platform/x11/x_connection.h"

namespace quillory {

bool x11CompositorRunning() {
  auto connection = x11::XConnection::open();
  if (!connection) return false;
  Display* display = connection->display();
  const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
  const Atom atom = XInternAtom(display, selection.c_str(), False);
  return XGetSelectionOwner(display, atom) != None;
}

}  // namespace quillory
