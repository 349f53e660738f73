#include "ui/forms/submit_field.h"

#include <QKeyEvent>

namespace quillory {

void SubmitField::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // QLineEdit would pass Return on, and the dialog would press "Done" with it.
    event->accept();
    emit submitted();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace quillory
