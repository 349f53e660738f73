#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

class QDialog;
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

// The sheets the main window shows over its content, each while its flag of the session is
// set.
enum class MainSheet { customWords, about, tavros };

// What the main window's content needs from the application around it.
struct MainContentHooks {
  // Opens (or raises) a window by its id: "setup", "bug-report".
  std::function<void(const std::string& windowID)> openWindow;
  // The quit handler's values: the session to stop before quitting (stored when the main window
  // first shows), and whether the setup guide window is open.
  std::function<void()> storeTerminationModel;
  std::function<void(bool open)> setSetupGuideWindowOpen;
  // A new sheet for the flag, or none while that sheet does not exist yet. The content shows it
  // window-modal and clears the flag when it closes.
  std::function<QDialog*(MainSheet sheet, QWidget* parent)> makeSheet;
};

// The content of the main window. Full: the controls, warnings, tavro row, banners, transcript,
// note field and footer in one column. Mini: the transcript alone, with a small window menu in
// its corner while the pointer is over the window. Also runs the main window's hooks (first
// shown, application active, termination, a new app choice) and presents its sheets.
class MainContentView : public QWidget {
  Q_OBJECT

 public:
  MainContentView(SessionState& state, SessionOperations& operations, Scheduler& main,
                  MainContentHooks hooks = {}, QWidget* parent = nullptr);
  ~MainContentView() override;

  // Sets and stores the mode (the "Mini Window" button, the window menu, the chrome).
  void setMiniWindow(bool on);
  // Cancels a pending close of the bug-report window, asks for a fresh form and opens it.
  void openBugReport();
  // The window chrome tells whether the pointer is over the window.
  void setMiniHover(bool hovering);
  bool miniHover() const { return miniHover_; }

  // The application's notices, connected in the constructor.
  void applicationBecameActive();
  void applicationWillTerminate();

  TranscriptView* transcript() const { return transcript_; }
  ControlsRow* controls() const { return controls_; }
  QToolButton* windowMenu() const { return windowMenu_; }
  // The window menu's fade in and out.
  const QPropertyAnimation* windowMenuFade() const { return windowMenuFade_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void firstShown();
  void applyMode();
  void refreshTranscript();
  void refreshRows();
  void setupGuidePresentedChanged();
  void sheetFlagChanged(MainSheet sheet);
  void placeWindowMenu();
  void clipTranscript();

  SessionState& state_;
  SessionOperations& operations_;
  MainContentHooks hooks_;
  bool shown_ = false;
  bool miniHover_ = false;
  std::array<QPointer<QDialog>, 3> sheets_;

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
