/*
 * Shows test characters in an X11 window by making the picture the window's background, so the
 * server repaints it and the test needs no event loop. CharacterWindow::show paints the look
 * through an XCanvas onto an offscreen pixmap, installs that pixmap as the background and clears
 * the window to it. The constructor, show and moveTo end in XSync, so other connections see the
 * change once they return.
 */
#include "test_characters.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillory::testing {

namespace {

class XCanvas final : public CharacterCanvas {
 public:
  XCanvas(Display* display, Drawable target, int width, int height)
      : display_(display), target_(target), width_(width), height_(height),
        gc_(XCreateGC(display, target, 0, nullptr)) {}
  ~XCanvas() override { XFreeGC(display_, gc_); }
  XCanvas(const XCanvas&) = delete;
  XCanvas& operator=(const XCanvas&) = delete;

  int width() const override { return width_; }
  int height() const override { return height_; }

  // Both edges are rounded, not the size, so rectangles that share an edge meet without gap or
  // overlap: x 0.4 and w 1.2 fill pixels 0 and 1, and a neighbour at 1.6 starts at 2.
  void rect(double x, double y, double w, double h, unsigned long rgb) override {
    XSetForeground(display_, gc_, rgb);
    const int x0 = int(std::lround(x));
    const int y0 = int(std::lround(y));
    const int x1 = int(std::lround(x + w));
    const int y1 = int(std::lround(y + h));
    if (x1 > x0 && y1 > y0) {
      XFillRectangle(display_, target_, gc_, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0));
    }
  }
  void polygon(const std::vector<CanvasPoint>& points, unsigned long rgb) override {
    std::vector<XPoint> xs;
    for (const CanvasPoint& p : points) {
      xs.push_back(XPoint{short(std::lround(p.x)), short(std::lround(p.y))});
    }
    XSetForeground(display_, gc_, rgb);
    XFillPolygon(display_, target_, gc_, xs.data(), int(xs.size()), Complex, CoordModeOrigin);
  }
  void ellipse(double cx, double cy, double rx, double ry, unsigned long rgb) override {
    XSetForeground(display_, gc_, rgb);
    // X counts angles in 64ths of a degree, so 360 * 64 is a full turn; the max keeps a tiny
    // ellipse one pixel wide.
    XFillArc(display_, target_, gc_, int(std::lround(cx - rx)), int(std::lround(cy - ry)),
             unsigned(std::max(1L, std::lround(2 * rx))), unsigned(std::max(1L, std::lround(2 * ry))),
             0, 360 * 64);
  }

 private:
  Display* display_;
  Drawable target_;
  int width_;
  int height_;
  GC gc_;
};

}  // namespace

CharacterWindow::CharacterWindow(Display* display, int x, int y, int width, int height)
    : display_(display), width_(width), height_(height) {
  XSetWindowAttributes attributes{};
  attributes.background_pixel = 0;
  window_ = XCreateWindow(display, DefaultRootWindow(display), x, y, unsigned(width),
                          unsigned(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWBackPixel, &attributes);
  XStoreName(display, window_, "");
  XMapRaised(display, window_);
  XSync(display, False);
}

// The connection is borrowed, so this must run before its owner closes it.
CharacterWindow::~CharacterWindow() {
  XDestroyWindow(display_, window_);
  XSync(display_, False);
}

void CharacterWindow::show(CharacterLook look) {
  look.width = width_;
  look.height = height_;
  // A background pixmap must have its window's depth; the window copied the root's, which is the
  // default depth.
  const int depth = DefaultDepth(display_, DefaultScreen(display_));
  const Pixmap pixmap = XCreatePixmap(display_, window_, unsigned(width_), unsigned(height_),
                                      unsigned(depth));
  {
    XCanvas canvas(display_, pixmap, width_, height_);
    paintCharacter(canvas, look);
  }
  XSetWindowBackgroundPixmap(display_, window_, pixmap);
  XFreePixmap(display_, pixmap);  // the window keeps its own reference
  XClearWindow(display_, window_);
  XSync(display_, False);
}

void CharacterWindow::moveTo(int x, int y) {
  XMoveWindow(display_, window_, x, y);
  XSync(display_, False);
}

}  // namespace quillory::testing
