#pragma once

#include <QWidget>
#include <functional>

#include "ui/main_window/controls_row_model.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace quillory {

class ColorDot;
class LimitedLinesLabel;
class Scheduler;
class SessionOperations;
class SessionState;

// The first row of the Full layout: the recording dot and status, then Retry, the microphone
// mode, Auto-scroll, Mini Window and Start/Stop. On one line when it fits, else the status on
// a line of its own above the buttons.
class ControlsRow : public QWidget {
  Q_OBJECT

 public:
  // `showMiniWindow` switches the main window to Mini.
  ControlsRow(SessionState& state, SessionOperations& operations, Scheduler& main,
              std::function<void()> showMiniWindow, QWidget* parent = nullptr);

  // The window's default button: Return anywhere in the window that no control takes.
  QPushButton* sessionButton() const { return sessionButton_; }
  ControlsRowModel::Arrangement arrangement() const;
  const ControlsRowModel& model() const { return model_; }

 private:
  class Layout;

  void refresh();
  void sessionPressed();

  SessionState& state_;
  SessionOperations& operations_;
  Scheduler& main_;
  std::function<void()> showMiniWindow_;
  ControlsRowModel model_;

  Layout* layout_;
  ColorDot* dot_;
  LimitedLinesLabel* status_;
  QPushButton* retry_;
  QComboBox* microphone_;
  QCheckBox* autoScroll_;
  QPushButton* mini_;
  QPushButton* sessionButton_;
};

// How to make push-to-talk's key monitor available, shown while it is not.
class InputMonitoringWarningView : public QWidget {
  Q_OBJECT

 public:
  explicit InputMonitoringWarningView(SessionOperations& operations, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace quillory
