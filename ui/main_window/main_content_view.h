#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace quillory {

class ControlsRow;
class FooterRow;
class InputMonitoringWarningView;
class NewTavroPromptView;
class NoteRow;
class Scheduler;
class SessionOperations;
class SessionState;
class SnapshotBannerView;
class TavroRow;
class TranscriptView;

// The content of the main window, which the main window's shell holds (its start-up hooks,
// sheets and chrome are the shell's). Full: the controls, warnings, tavro row, banners,
// transcript, note field and footer in one column. Mini: the transcript alone, with a small
// window menu in its corner while the pointer is over the window. The layout follows the
// session's miniWindow on every change, whoever made it.
class MainContentView : public QWidget {
  Q_OBJECT

 public:
  // `openWindow` opens (or raises) a window by its id ("bug-report").
  MainContentView(SessionState& state, SessionOperations& operations, Scheduler& main,
                  std::function<void(const std::string& windowID)> openWindow,
                  QWidget* parent = nullptr);
  ~MainContentView() override;

  // Sets and stores the mode (the "Mini Window" button, the window menu, the chrome).
  void setMiniWindow(bool on);
  // Cancels a pending close of the bug-report window, asks for a fresh form and opens it.
  void openBugReport();
  // The window chrome tells whether the pointer is over the window.
  void setMiniHover(bool hovering);
  bool miniHover() const { return miniHover_; }

  TranscriptView* transcript() const { return transcript_; }
  ControlsRow* controls() const { return controls_; }
  QToolButton* windowMenu() const { return windowMenu_; }
  // The window menu's fade in and out.
  const QPropertyAnimation* windowMenuFade() const { return windowMenuFade_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyMode();
  void refreshTranscript();
  void refreshRows();
  void placeWindowMenu();
  void clipTranscript();

  SessionState& state_;
  SessionOperations& operations_;
  std::function<void(const std::string&)> openWindow_;
  bool miniHover_ = false;

  QStackedLayout* pages_;
  QWidget* fullPage_;
  QVBoxLayout* fullColumn_;
  QWidget* miniPage_;
  QVBoxLayout* miniColumn_;
  ControlsRow* controls_;
  InputMonitoringWarningView* warning_;
  TavroRow* tavroRow_;
  NewTavroPromptView* prompt_;
  SnapshotBannerView* banner_;
  TranscriptView* transcript_;
  NoteRow* noteRow_;
  FooterRow* footer_;
  QToolButton* windowMenu_;
  QGraphicsOpacityEffect* windowMenuOpacity_;
  QPropertyAnimation* windowMenuFade_;
};

}  // namespace quillory
