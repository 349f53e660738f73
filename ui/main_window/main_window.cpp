/*
 * Holds the content widget and links window events, session state and the quit path. Mode requests
 * are stored through the session operations; the state's signal then reaches the chrome
 * coordinator, and the resulting style comes back to styleChanged, which sets the menu bar and the
 * Mini buttons. Sheets follow boolean flags in the state, in both directions. The first show event
 * starts the session side once, and a close is refused until the termination object has a quit
 * under way with no capture left to finish.
 */
#include "ui/main_window/main_window.h"

#include <QCloseEvent>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "session/session_operations.h"
#include "session/session_state.h"
#include "ui/application/app_termination.h"
#include "ui/application/session_quit_adapter.h"
#include "ui/application/window_registry.h"

namespace quillory {

namespace {

constexpr int fadeMilliseconds = 200;

// A round button: the 9 px radius is half the fixed 18 px side. It refuses focus, so clicking it
// does not take the keyboard from the content.
QToolButton* windowButton(QWidget* parent, const QString& name, const QString& symbol,
                          const QString& tip) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(symbol);
  button->setToolTip(tip);
  button->setAutoRaise(true);
  button->setFixedSize(18, 18);
  button->setFocusPolicy(Qt::NoFocus);
  button->setStyleSheet(
      "QToolButton { border-radius: 9px; background: rgba(255,255,255,0.18); color: white;"
      " font-weight: bold; font-size: 11px; padding: 0; }"
      "QToolButton:hover { background: rgba(255,255,255,0.35); }");
  return button;
}

}  // namespace

MainWindow::MainWindow(Services services, QWidget* parent)
    : QMainWindow(parent), services_(std::move(services)) {
  setObjectName("main");
  setWindowTitle("Quillory");
  resize(WindowChrome::fullIdealWidth, WindowChrome::fullIdealHeight);

  container_ = new QWidget(this);
  container_->setObjectName("contentContainer");
  contentLayout_ = new QVBoxLayout(container_);
  contentLayout_->setContentsMargins(0, 0, 0, 0);
  setCentralWidget(container_);

  // The frameless Mini window's own close, minimize and zoom buttons, shown while hovered.
  miniButtons_ = new QWidget(container_);
  // Lies over the content in the same container but outside its layout, so it takes no room from
  // it.
  miniButtons_->setObjectName("miniWindowButtons");
  auto* row = new QHBoxLayout(miniButtons_);
  row->setContentsMargins(8, 8, 8, 8);
  row->setSpacing(6);
  auto* close = windowButton(miniButtons_, "miniClose", QString::fromUtf8("\u00d7"), "Close");
  auto* minimize = windowButton(miniButtons_, "miniMinimize", QString::fromUtf8("\u2013"), "Minimize");
  auto* zoom = windowButton(miniButtons_, "miniZoom", "+", "Full Window");
  row->addWidget(close);
  row->addWidget(minimize);
  row->addWidget(zoom);
  miniButtons_->adjustSize();
  // styleChanged casts this effect back without a check, so the widget must keep an opacity
  // effect.
  miniButtons_->setGraphicsEffect(new QGraphicsOpacityEffect(miniButtons_));
  miniButtons_->hide();
  connect(close, &QToolButton::clicked, this, &QWidget::close);
  connect(minimize, &QToolButton::clicked, this, &QWidget::showMinimized);
  // The chrome is created further down; the lambda reads the member only when clicked, by which
  // time it is set.
  connect(zoom, &QToolButton::clicked, this, [this] { chrome_->coordinator().zoomPressed(); });

  SessionOperations& operations = services_.session.operations;
  // The coordinator gets callbacks instead of this window: one logs a line, one asks for full mode
  // by way of the stored setting, and one reports the close to the termination object.
  chrome_ = std::make_unique<WindowChrome>(
      *this, services_.session.defaults, services_.session.main, services_.session.clock,
      WindowChromeCoordinator::Callbacks{
          [&operations](const std::string& line) { operations.logDiagnosticUnthrottled(line); },
          [this] { setMiniWindow(false); },
          [this] { services_.termination.mainWindowClosing(); }},
      WindowChrome::Options{services_.compositorRunning,
                            [this](const ChromeStyle& style) { styleChanged(style); }});

  SessionState& state = services_.session.state;
  connect(&state, &SessionState::miniWindowChanged, this, &MainWindow::updateChrome);
  connect(&state, &SessionState::keepMiniOnTopChanged, this, &MainWindow::updateChrome);
  // The termination side hears of both values, while only true opens the window. firstShown relies
  // on this connection to bring the guide up.
  connect(&state, &SessionState::setupGuidePresentedChanged, this, [this] {
    const bool presented = services_.session.state.setupGuidePresented();
    services_.termination.setSetupGuideWindowOpen(presented);
    if (presented) services_.windows.open("setup");
  });
  connect(&state, &SessionState::selectedBundleIDChanged, this,
          [this] { services_.session.operations.saveAppSelection(); });
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState appState) {
            // Coming back to the app may follow a change in system permissions or running apps, so
            // both are read again. Before the first show this is skipped, because firstShown does
            // its own refresh.
            if (appState != Qt::ApplicationActive || !shownOnce_) return;
            services_.session.operations.refreshPermissions();
            services_.session.operations.refreshApps();
          });

  // The coordinator gets its chrome before the first update, which then applies the stored mode to
  // the new window.
  chrome_->coordinator().attach(chrome_.get());
  updateChrome();
}

// Deletes open sheets while this object's members still exist; the base class would delete child
// dialogs only after those are gone. The pointers are guarded, so a sheet already deleted counts
// as null.
MainWindow::~MainWindow() {
  for (auto& sheet : sheets_) delete sheet.dialog.data();
}

// Takes ownership and deletes the previous content at once, so callers must drop pointers to it.
// Null just empties the window.
void MainWindow::setContent(QWidget* content) {
  if (content_) {
    contentLayout_->removeWidget(content_);
    delete content_;
  }
  content_ = content;
  if (content_) contentLayout_->addWidget(content_);
  // A newly added child is stacked on top, so the Mini buttons have to be raised above it again.
  miniButtons_->raise();
}

void MainWindow::setMiniWindow(bool mini) { services_.session.operations.setMiniWindowStored(mini); }

void MainWindow::updateChrome() {
  chrome_->coordinator().update(services_.session.state.miniWindow(), services_.session.state.keepMiniOnTop());
}

void MainWindow::styleChanged(const ChromeStyle& style) {
  menuBar()->setVisible(!style.mini);
  auto* effect = static_cast<QGraphicsOpacityEffect*>(miniButtons_->graphicsEffect());
  const bool shown = style.mini && style.chromeShown;
  if (style.mini) {
    // In Mini mode the buttons stay shown even when the chrome is not; opacity and mouse
    // transparency hide them, which lets them fade both ways.
    miniButtons_->show();
    miniButtons_->raise();
  } else {
    miniButtons_->hide();
  }
  const double target = shown ? 1.0 : 0.0;
  if (style.animated && style.mini) {
    auto* fade = new QPropertyAnimation(effect, "opacity", miniButtons_);
    fade->setDuration(fadeMilliseconds);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    // Begins at the present opacity, so a fade reversed halfway continues without a jump. The
    // animation deletes itself at its end.
    fade->setStartValue(effect->opacity());
    fade->setEndValue(target);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
  } else {
    effect->setOpacity(target);
  }
  // Invisible buttons must not take clicks meant for the content.
  miniButtons_->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
}

// Only a change of the flag presents the sheet, so attach it before the flag is first set.
void MainWindow::attachSheet(Flag flag, SetFlag setFlag, FlagChanged changed,
                             std::function<QDialog*(QWidget* parent)> make) {
  sheets_.push_back(Sheet{changed, nullptr});
  // The handler keeps an index, not a reference, because a later attachSheet can reallocate the
  // vector.
  const size_t index = sheets_.size() - 1;
  SessionState* state = &services_.session.state;
  connect(state, changed, this, [this, state, flag, setFlag, make, index] {
    Sheet& sheet = sheets_[index];
    if ((state->*flag)()) {
      // A repeated signal while the sheet is open must not make a second dialog.
      if (sheet.dialog) return;
      QDialog* dialog = make(this);
      if (!dialog) {
        (state->*setFlag)(false);
        return;
      }
      dialog->setWindowModality(Qt::WindowModal);
      dialog->setAttribute(Qt::WA_DeleteOnClose);
      sheet.dialog = dialog;
      // Done, Escape, the window's close button: each ends in finished.
      connect(dialog, &QDialog::finished, this, [state, setFlag] { (state->*setFlag)(false); });
      dialog->open();
    } else if (QDialog* dialog = sheet.dialog) {
      // The pointer is cleared before closing, because close can emit finished, which sets the
      // flag to false again. If that signals once more, the handler finds no dialog and stops.
      sheet.dialog = nullptr;
      dialog->close();
    }
  });
}

// Sheets are told apart by their change signal, so each needs its own. Null means that the flag
// was never attached or its sheet is not open.
QDialog* MainWindow::sheet(FlagChanged changed) const {
  for (const auto& sheet : sheets_) {
    if (sheet.changed == changed) return sheet.dialog;
  }
  return nullptr;
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Show events also come when the window returns after being hidden; the start-up steps must run
  // only for the first.
  if (!shownOnce_) {
    shownOnce_ = true;
    firstShown();
  }
}

void MainWindow::firstShown() {
  SessionOperations& operations = services_.session.operations;
  SessionState& state = services_.session.state;
  operations.refreshApps();
  operations.refreshPermissions();
  operations.requestInputMonitoringOnFirstLaunch();
  quitSession_ = std::make_shared<SessionQuitAdapter>(state, operations);
  services_.termination.setTerminationModel(quitSession_);
  // Setting the flag is enough to open the guide, through the connection made in the constructor.
  if (!state.setupClosedThisLaunch() && !operations.didFinishSetupGuide()) {
    state.setSetupGuidePresented(true);
  }
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  chrome_->moved();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  chrome_->resized();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Qt sends a QWindowStateChangeEvent for this type, which makes the cast valid; other change
  // events carry no old state.
  if (event->type() == QEvent::WindowStateChange) {
    chrome_->stateChanged(static_cast<QWindowStateChangeEvent*>(event)->oldState());
  }
}

void MainWindow::enterEvent(QEnterEvent* event) {
  QMainWindow::enterEvent(event);
  setHovering(true);
}

void MainWindow::leaveEvent(QEvent* event) {
  QMainWindow::leaveEvent(event);
  setHovering(false);
}

void MainWindow::setHovering(bool hovering) {
  // Passes on real transitions only, so the coordinator and the listeners do not see repeats.
  if (hovering_ == hovering) return;
  hovering_ = hovering;
  chrome_->coordinator().hoverChanged(hovering);
  emit hoveringChanged(hovering);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  AppTermination& termination = services_.termination;
  // A close is accepted only in the last stage of quitting. A user's first close falls through: it
  // is ignored and handed to the coordinator.
  if (termination.quitRequested() && !termination.finishingCapture()) {
    event->accept();
    return;
  }
  // The quit path decides: at once, or after the running session has stopped.
  event->ignore();
  chrome_->coordinator().windowClosing();
  // Asked again because the call above can start the finishing stage. The window then disappears
  // at once, while the capture ends in the background.
  if (termination.finishingCapture()) hide();
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
  // The frameless Mini window is dragged by its background.
  if (chrome_->style().mini && event->button() == Qt::LeftButton && windowHandle()) {
    windowHandle()->startSystemMove();
    event->accept();
    return;
  }
  QMainWindow::mousePressEvent(event);
}

}  // namespace quillory
