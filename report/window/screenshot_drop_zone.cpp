#include "report/window/screenshot_drop_zone.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace quillory {

ScreenshotDropZone::ScreenshotDropZone(QWidget* parent) : QLabel(parent) {
  setAcceptDrops(true);
}

void ScreenshotDropZone::dragEnterEvent(QDragEnterEvent* event) {
  if (!event->mimeData()->hasUrls()) return;
  event->acceptProposedAction();
  emit targetedChanged(true);
}

void ScreenshotDropZone::dragLeaveEvent(QDragLeaveEvent* event) {
  QLabel::dragLeaveEvent(event);
  emit targetedChanged(false);
}

// Every drop counts as taken; locations that are no file are left out by the window.
void ScreenshotDropZone::dropEvent(QDropEvent* event) {
  emit targetedChanged(false);
  const QList<QUrl> urls = event->mimeData()->urls();
  event->acceptProposedAction();
  emit dropped(urls);
}

}  // namespace quillory
