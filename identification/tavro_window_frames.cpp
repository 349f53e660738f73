/*
 * Wraps a capture stream picture as a frame marked with the stream identifier, which
 * isWindowSnapshot() then rejects, as it does an empty one.
 */
#include "identification/tavro_window_frames.h"

#include "capture/audio/app_audio_capture.h"

namespace quillory::SnapshotFrameSource {

bool isWindowSnapshot(std::string_view windowID) {
  return !windowID.empty() && windowID != stream;
}

TavroWindowFrame streamFrame(const StreamFrame& picture) {
  return TavroWindowFrame{picture.image, std::string(stream), picture.image.width,
                          picture.image.height, picture.age, false};
}

}  // namespace quillory::SnapshotFrameSource
