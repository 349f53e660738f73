#pragma once

#include <QComboBox>

namespace quillory {

class SessionState;

// The tavro app picker: its items are the state's apps, its selection is selectedBundleID, and
// a choice is written there at once (the main window stores it).
class AppPicker : public QComboBox {
  Q_OBJECT

 public:
  explicit AppPicker(SessionState& state, QWidget* parent = nullptr);

 private:
  void refill();

  SessionState& state_;
};

}  // namespace quillory
