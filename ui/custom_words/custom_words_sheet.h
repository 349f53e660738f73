#pragma once

#include <QDialog>

#include "ui/forms/submit_field.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillory {

class SessionOperations;
class SessionState;

// The custom words sheet: the words both recognizers are given for their next task, with an
// entry field, "Add", "Delete" per word, "Restore defaults" and "Done". The list and the draft
// live in the session state; every way of closing the sheet clears customWordsPresented.
class CustomWordsSheet : public QDialog {
  Q_OBJECT

 public:
  CustomWordsSheet(SessionState& state, SessionOperations& operations, QWidget* parent = nullptr);

 private:
  void refreshWords();
  void refreshAdd();

  SessionState& state_;
  SessionOperations& operations_;
  SubmitField* draft_ = nullptr;
  QPushButton* add_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
};

}  // namespace quillory
