#pragma once

#include <QWidget>
#include <functional>

class QPushButton;

namespace quillory {

class SessionOperations;
class SessionState;

// The content of the window "Set up captions": the four permissions as steps, then the tavro
// app and the two names, and "Done" (also Return). It holds nothing of its own.
class SetupGuideSheet : public QWidget {
  Q_OBJECT

 public:
  // `dismiss` closes the guide's window.
  SetupGuideSheet(SessionState& state, SessionOperations& operations,
                  std::function<void()> dismiss, QWidget* parent = nullptr);

  void done();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  SessionState& state_;
  SessionOperations& operations_;
  std::function<void()> dismiss_;
};

}  // namespace quillory
