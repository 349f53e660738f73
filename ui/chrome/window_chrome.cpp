/*
 * Stands between a QWidget and coordinator_: screen changes, moves, resizes and state changes are
 * passed on to the coordinator, while the frame, style and screen methods read or change the
 * widget in WindowRect terms. The flag restyling_ links the two directions: applyStyle raises it
 * while it changes the window flags, so the moves and resizes this causes are not reported as if
 * they came from outside.
 */
#include "ui/chrome/window_chrome.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cmath>

namespace quillory {

namespace {

WindowRect rectOf(const QRect& rect) {
  return WindowRect{double(rect.x()), double(rect.y()), double(rect.width()),
                    double(rect.height())};
}

// Keeps a minimum size from exceeding the usable screen area; without a primary screen the size
// passes unchanged.
QSize cappedToScreen(QSize size) {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    size = size.boundedTo(screen->availableGeometry().size());
  }
  return size;
}

}  // namespace

WindowChrome::WindowChrome(QWidget& window, KeyValueStore& defaults, Scheduler& main,
                           const Clock& clock, WindowChromeCoordinator::Callbacks callbacks,
                           Options options)
    : window_(window),
      options_(std::move(options)),
      coordinator_(defaults, main, clock, std::move(callbacks)) {
  watchScreens();
}

WindowChrome::~WindowChrome() {
  // The connections are tied to window_, which may live longer than this object, yet their lambdas
  // capture this, so they are cut here.
  for (const auto& connection : screenConnections_) QObject::disconnect(connection);
}

void WindowChrome::watchScreens() {
  auto changed = [this] {
    // After Qt has settled every screen's new geometry.
    QTimer::singleShot(0, &window_, [this] {
      // Connecting again comes first, because a screen just added has no availableGeometryChanged
      // connection yet.
      watchScreens();
      coordinator_.screensChanged();
    });
  };
  // Without dropping the old set, each call would add another and one change would be reported
  // several times.
  for (const auto& connection : screenConnections_) QObject::disconnect(connection);
  screenConnections_.clear();
  auto* app = qGuiApp;
  screenConnections_.push_back(QObject::connect(app, &QGuiApplication::screenAdded, &window_, changed));
  screenConnections_.push_back(QObject::connect(app, &QGuiApplication::screenRemoved, &window_, changed));
  screenConnections_.push_back(
      QObject::connect(app, &QGuiApplication::primaryScreenChanged, &window_, changed));
  for (QScreen* screen : QGuiApplication::screens()) {
    screenConnections_.push_back(
        QObject::connect(screen, &QScreen::availableGeometryChanged, &window_, changed));
  }
}

void WindowChrome::moved() {
  if (!restyling_) coordinator_.windowMoved();
}

void WindowChrome::resized() {
  if (!restyling_) coordinator_.windowResized();
}

void WindowChrome::stateChanged(Qt::WindowStates old) {
  const Qt::WindowStates now = window_.windowState();
  // Comparing old and new reports only the crossing; a change that leaves full screen as it was
  // passes silently.
  if ((now & Qt::WindowFullScreen) && !(old & Qt::WindowFullScreen)) {
    coordinator_.fullScreenEntered();
  } else if (!(now & Qt::WindowFullScreen) && (old & Qt::WindowFullScreen)) {
    coordinator_.fullScreenExited();
  }
  // Maximizing is treated as a zoom: the state is taken off again at once and the coordinator is
  // told instead, so the window does not stay maximized.
  if ((now & Qt::WindowMaximized) && !(old & Qt::WindowMaximized)) {
    window_.setWindowState(window_.windowState() & ~Qt::WindowMaximized);
    coordinator_.zoomPressed();
  }
}

WindowRect WindowChrome::frame() const { return rectOf(window_.geometry()); }

void WindowChrome::setFrame(const WindowRect& frame) {
  // Rounding goes to the nearest pixel where a plain cast would cut off: 99.6 becomes 100, not 99.
  window_.setGeometry(int(std::lround(frame.x)), int(std::lround(frame.y)),
                      int(std::lround(frame.width)), int(std::lround(frame.height)));
}

bool WindowChrome::isFullScreen() const {
  return window_.windowState().testFlag(Qt::WindowFullScreen);
}

void WindowChrome::leaveFullScreen() {
  window_.setWindowState(window_.windowState() & ~Qt::WindowFullScreen);
}

void WindowChrome::applyStyle(const ChromeStyle& style) {
  style_ = style;
  // Only these two hints belong to the chrome; Qt fills in the rest itself.
  Qt::WindowFlags flags = window_.windowFlags();
  flags.setFlag(Qt::FramelessWindowHint, style.mini);
  flags.setFlag(Qt::WindowStaysOnTopHint, style.floating);
  // Translucency needs a compositor to blend the window with what lies behind it; a missing
  // callback counts as no compositor.
  const bool translucent =
      style.mini && options_.compositorRunning && options_.compositorRunning();

  const QSize least = style.mini ? QSize(miniMinimumWidth, miniMinimumHeight)
                                 : QSize(fullMinimumWidth, fullMinimumHeight);
  window_.setMinimumSize(cappedToScreen(least));

  // Changing the flags hides the window, so this is skipped when flags and translucency already
  // match, as when only chromeShown differs.
  if (window_.windowFlags() != flags ||
      window_.testAttribute(Qt::WA_TranslucentBackground) != translucent) {
    restyling_ = true;
    // Geometry and visibility are noted first, because setWindowFlags hides the widget and may
    // lose its place. A window that was hidden before stays hidden.
    const QRect geometry = window_.geometry();
    const bool visible = window_.isVisible();
    window_.setAttribute(Qt::WA_TranslucentBackground, translucent);
    window_.setWindowFlags(flags);
    window_.setGeometry(geometry);
    if (visible) window_.show();
    restyling_ = false;
  }
  // Called even when the flags stayed the same, since chromeShown and animated have no effect on
  // them.
  if (options_.onStyle) options_.onStyle(style);
}

WindowRect WindowChrome::idealFrame(bool mini) const {
  // Only the size is the mode's own; the position stays where the window is now.
  const QRect geometry = window_.geometry();
  const QSize size = mini ? QSize(miniIdealWidth, miniIdealHeight)
                          : QSize(fullIdealWidth, fullIdealHeight);
  return WindowRect{double(geometry.x()), double(geometry.y()), double(size.width()),
                    double(size.height())};
}

std::vector<ScreenFrames> WindowChrome::screens() const {
  std::vector<ScreenFrames> list;
  for (QScreen* screen : QGuiApplication::screens()) {
    list.push_back({rectOf(screen->availableGeometry()), rectOf(screen->geometry())});
  }
  return list;
}

std::optional<WindowRect> WindowChrome::mainScreenVisibleFrame() const {
  QScreen* screen = QGuiApplication::primaryScreen();
  // No primary screen gives nullopt, so the caller can tell it from an empty area.
  if (!screen) return std::nullopt;
  return rectOf(screen->availableGeometry());
}

}  // namespace quillory
