/*
 * Takes a picture of an app's main window and hands it back asynchronously. The capture lists the
 * shareable windows, picks the main one, asks for its picture and fills a frame from it; a step
 * that fails yields none. WindowSnapshotter runs this blocking work on the worker queue and posts
 * the result to the main scheduler.
 */
#include "identification/window_snapshot.h"

#include <algorithm>
#include <exception>

#include "capture/audio/capture_content.h"
#include "core/geometry/tavro_display.h"
#include "runtime/scheduler.h"
#include "runtime/serial_queue.h"

namespace quillory {

namespace WindowSnapshot {

std::optional<TavroWindowFrame> snapshotTavroWindow(CaptureContent& content,
                                                    std::string_view bundleID) {
  // A blank choice names no app; it would match every window whose owner can't be told.
  if (bundleID.empty()) return std::nullopt;
  ShareableContent shareable;
  try {
    shareable = content.currentContentWithoutFamilies();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const auto windows = appWindows(bundleID, shareable);
  const auto main = TavroDisplay::mainWindow(windows);
  if (!main) return std::nullopt;
  // The picture is requested only for an id that occurs in the listing just taken.
  const bool listed =
      std::any_of(shareable.windows.begin(), shareable.windows.end(),
                  [&](const ShareableWindow& window) { return window.windowID == main->id; });
  if (!listed) return std::nullopt;
  std::optional<BitmapImage> picture;
  try {
    picture = content.windowPicture(main->id, main->width, main->height);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!picture || picture->isEmpty()) return std::nullopt;
  TavroWindowFrame frame;
  frame.windowID = std::to_string(main->id);
  // The size comes from the picture itself, not from the listing, and is read before the image is
  // moved out.
  frame.width = picture->width;
  frame.height = picture->height;
  frame.image = std::move(*picture);
  frame.age = 0;
  // Covering is judged from the window list fetched before the picture, so a window that moved in
  // between is not accounted for.
  frame.isObscured = OverlayWindow::isCovered(*main, windows);
  if (!SnapshotFrameSource::isWindowSnapshot(frame.windowID)) return std::nullopt;
  return frame;
}

}  // namespace WindowSnapshot

void WindowSnapshotter::captureWindowFrame(std::optional<std::string> bundleID, Done done) {
  if (!bundleID) {
    // Posted although the answer is already known, so that `done` never runs inside the caller's
    // own call.
    main_.post([done = std::move(done)] { done(std::nullopt); });
    return;
  }
  // The work holds the content and the main scheduler, not the snapshotter, which may go first.
  worker_.async([&content = content_, &main = main_, bundleID = std::move(*bundleID),
                 done = std::move(done)]() mutable {
    // A blank identifier gets this far and comes back as none, so it is answered by the same post
    // as a finished capture.
    auto frame = WindowSnapshot::snapshotTavroWindow(content, bundleID);
    main.post([done = std::move(done), frame = std::move(frame)]() mutable {
      done(std::move(frame));
    });
  });
}

}  // namespace quillory
