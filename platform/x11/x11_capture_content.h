#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "capture/audio/capture_content.h"

namespace quillory {

// Failures of the X connection that are not about access (the display stopped answering).
namespace X11Errors {
inline constexpr std::string_view domain = "org.x.X11";
inline constexpr int64_t connectionLostCode = 1;
}  // namespace X11Errors

// The screen-capture content of an X11 display: applications are the processes owning a
// viewable top-level window, windows come front to back with their layers, displays are the
// XRandR monitors (the primary one is the main display). No display, or one without the
// Composite extension, is a refused screen capture (ScreenCaptureErrors::streamDomain, code
// ScreenCaptureErrors::userDeclinedCode). It keeps one connection of its own, opened on first
// use and again after a loss; every call finishes or fails within two seconds.
class X11CaptureContent : public CaptureContent {
 public:
  // An empty name means $DISPLAY.
  explicit X11CaptureContent(std::string displayName = "");
  ~X11CaptureContent() override;

  ShareableContent currentContent() override;
  ShareableContent currentContentWithoutFamilies() override;
  void requestScreenCaptureAccess() override {}
  std::optional<BitmapImage> displayPicture(uint32_t displayID, int width, int height) override;
  // Through XComposite: the window is redirected (and stays so while the connection lives), its
  // pixmap named and read. A window's first picture waits a moment for its owner to repaint.
  std::optional<BitmapImage> windowPicture(uint32_t windowID, int width, int height) override;
  std::vector<int32_t> processFamily(const std::vector<int32_t>& rootProcessIDs) override;

 private:
  ShareableContent listContent(bool withFamilies);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillory
