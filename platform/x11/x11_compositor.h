#pragma once

namespace quillory {

// Whether a compositing manager runs on the default screen (the owner of its _NET_WM_CM_Sn
// selection): only then can a window be translucent with rounded corners.
bool x11CompositorRunning();

}  // namespace quillory
