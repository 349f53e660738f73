#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace quillory {

class SessionOperations;
class SessionState;

// The push-to-talk key and the button that records a new one. Recording itself is the session
// model's: the control only starts and cancels it and shows what the model publishes.
class PushToTalkKeyControl : public QWidget {
  Q_OBJECT

 public:
  PushToTalkKeyControl(SessionState& state, SessionOperations& operations,
                       QWidget* parent = nullptr);

 private:
  void refresh();

  SessionState& state_;
  SessionOperations& operations_;
  QLabel* key_ = nullptr;
  QPushButton* button_ = nullptr;
};

}  // namespace quillory
