/*
 * Keeps one entry per id and builds its window on the first open, sized and centred for the
 * primary screen; later calls bring the same window back. An event filter on each window turns its
 * Show and Hide events into windowShown and windowHidden, and the window's object name carries the
 * id from open to the filter.
 */
#include "ui/application/window_registry.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace quillory {

namespace {

QRect availableArea() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

WindowRegistry::WindowRegistry(QObject* parent) : QObject(parent) {}

WindowRegistry::~WindowRegistry() {
  // The windows have no parent to delete them. A pointer already cleared by an earlier deletion is
  // null, which delete ignores.
  for (auto& [id, entry] : entries_) delete entry.window.data();
}

void WindowRegistry::define(const QString& id, Scene scene) {
  // This replaces the whole scene, makeContent included, so a setContent made earlier for the id
  // is lost. A window already built stays as it is.
  entries_[id].scene = std::move(scene);
}

void WindowRegistry::setContent(const QString& id, std::function<QWidget*()> makeContent) {
  entries_[id].scene.makeContent = std::move(makeContent);
}

QWidget* WindowRegistry::open(const QString& id) {
  auto found = entries_.find(id);
  if (found == entries_.end()) return nullptr;
  Entry& entry = found->second;
  // The QPointer is null before the first opening and also after the window was deleted elsewhere,
  // so either case builds it anew.
  if (!entry.window) {
    if (!entry.scene.makeContent) return nullptr;
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(id);
    window->setWindowTitle(entry.scene.title);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    if (QWidget* content = entry.scene.makeContent()) layout->addWidget(content);
    // A window larger than the screen would open with its edges out of reach.
    QSize size = entry.scene.defaultSize;
    // A scene without a size of its own takes what its content asks for.
    if (!size.isValid()) size = window->sizeHint();
    const QRect area = availableArea();
    if (area.isValid()) {
      size = size.boundedTo(area.size());
      const QSize least = layout->minimumSize();
      // The layout would otherwise force its own minimum on the window. With a minimum of 700 x
      // 900 and an area of 1280 x 800, the window's minimum becomes 700 x 800.
      if (least.width() > area.width() || least.height() > area.height()) {
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        window->setMinimumSize(least.boundedTo(area.size()));
      }
    }
    window->resize(size);
    if (area.isValid()) {
      // Centred on the size the window took, which its minimum may have raised.
      const QSize shown = window->size();
      // With an area 1920 wide starting at 0 and a window 560 wide, x is (1920 - 560) / 2 = 680.
      window->move(area.x() + (area.width() - shown.width()) / 2,
                   area.y() + (area.height() - shown.height()) / 2);
    }
    // Installed before the show below, so the first Show event is reported too.
    window->installEventFilter(this);
    entry.window = window;
  }
  QWidget* window = entry.window;
  // show alone would leave a minimized window minimized.
  if (window->isMinimized()) window->showNormal();
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

void WindowRegistry::close(const QString& id) {
  if (QWidget* shown = window(id)) shown->close();
}

QWidget* WindowRegistry::window(const QString& id) const {
  auto found = entries_.find(id);
  return found == entries_.end() ? nullptr : found->second.window.data();
}

bool WindowRegistry::isShown(const QString& id) const {
  QWidget* shown = window(id);
  return shown && shown->isVisible();
}

bool WindowRegistry::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
    if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->isWindow()) {
      const QString id = widget->objectName();
      if (event->type() == QEvent::Show) {
        emit windowShown(id);
      } else {
        emit windowHidden(id);
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quillory
