/*
 * Takes widgets off screen immediately and leaves their deletion to the event loop.
 */
#include "ui/forms/deferred_removal.h"

#include <QLayout>
#include <QWidget>

namespace quillory::DeferredRemoval {

void remove(QWidget* widget) {
  if (!widget) return;
  widget->hide();
  widget->setParent(nullptr);
  widget->deleteLater();
}

void clear(QLayout& layout) {
  while (QLayoutItem* item = layout.takeAt(0)) {
    // A spacer has no widget; remove ignores the null.
    remove(item->widget());
    delete item;
  }
}

}  // namespace quillory::DeferredRemoval
