/*
 * Opens a connection just to ask the server for the Composite extension; a display that can't be
 * opened counts as unavailable.
 */
#include "platform/x11/screen_capture_probe.h"

#include <X11/extensions/Xcomposite.h>

#include "platform/x11/x_connection.h"

namespace quillory::x11 {

bool screenCaptureAvailable(const std::string& displayName) {
  auto connection = XConnection::open(displayName);
  if (!connection) return false;
  int eventBase = 0;
  int errorBase = 0;
  return XCompositeQueryExtension(connection->display(), &eventBase, &errorBase) != 0;
}

}  // namespace quillory::x11
