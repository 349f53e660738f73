/*
 * Gives the content's padding and minimum and ideal sizes for each mode, and the setup guide's
 * opening rule.
 */
#include "ui/main_window/main_content_frame.h"

namespace quillory {

MainContentFrame MainContentFrame::of(bool mini) {
  if (mini) return {0, 280, 160, 360, 220};
  return {16, 680, 560, 760, 680};
}

namespace SetupGuideOnAppear {

bool opens(bool closedThisLaunch, bool finished) { return !closedThisLaunch && !finished; }

}  // namespace SetupGuideOnAppear

}  // namespace quillory
