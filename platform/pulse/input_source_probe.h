#pragma once

namespace quillory::pulse {

// Whether the sound server answers within the timeout and its default input is a real source
// (not the monitor of an output, which would caption the tavro's sound as the user's).
bool hasInputSource(double timeoutSeconds = 1.0);

}  // namespace quillory::pulse
