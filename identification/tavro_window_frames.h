#pragma once

#include <string>
#include <string_view>

#include "capture/audio/bitmap_image.h"

namespace quillory {

struct StreamFrame;

// One picture of the tavro app's window, for detection, the add-tavro form and the snapshot
// suggestions: a snapshot of the window itself, or the capture stream's tiny picture.
struct TavroWindowFrame {
  BitmapImage image;
  // The snapshotted window's number as decimal text; SnapshotFrameSource::stream for a picture
  // of the app-audio capture stream.
  std::string windowID;
  int width = 0;   // pixels of image
  int height = 0;
  double age = 0;  // seconds: 0 for a window snapshot, the capture's own age for a stream picture
  // Another window of the app lay over it when it was taken; always false for stream pictures.
  bool isObscured = false;

  bool operator==(const TavroWindowFrame&) const = default;
};

// Tells window snapshots from stream pictures by their window identifier.
namespace SnapshotFrameSource {

inline constexpr std::string_view stream = "stream";

// Non-empty and not exactly "stream" (case-sensitive).
bool isWindowSnapshot(std::string_view windowID);

// A picture of the capture stream as a frame: windowID "stream", its pixel size and age, never
// obscured.
TavroWindowFrame streamFrame(const StreamFrame& picture);

}  // namespace SnapshotFrameSource

}  // namespace quillory
