#pragma once

#include <QLineEdit>

namespace quillory {

// A text field whose Return belongs to the field alone: it submits, and the dialog's default
// button never sees it.
class SubmitField : public QLineEdit {
  Q_OBJECT

 public:
  using QLineEdit::QLineEdit;

 signals:
  void submitted();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace quillory
