/*
 * Lays the main window's content out as two stacked pages, a column of rows and a bare Mini page,
 * and moves one transcript widget between them. Mode changes go out through the session operations
 * and come back as a state signal, which runs applyMode; that call re-homes the transcript, then
 * refreshes, clips and repaints. Other state signals refresh the transcript or show and hide the
 * optional rows. The constructor builds the widgets before its first refreshRows and applyMode,
 * because both use them without null checks.
 */
#include "ui/main_window/main_content_view.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "session/session_operations.h"
#include "session/session_state.h"
#include "ui/main_window/controls_row.h"
#include "ui/main_window/tavro_rows.h"
#include "ui/support/session_binding.h"
#include "ui/forms/qt_text.h"
#include "ui/forms/text_styles.h"
#include "ui/support/system_look.h"
#include "ui/transcript/transcript_view.h"

namespace quillory {

namespace {

constexpr std::string_view bugReportWindowID = "bug-report";

// Full: the rows in a column 12 apart inside a 16 px margin. Mini: the transcript edge to edge
// on the caption background, in a rounded rectangle.
constexpr int fullPadding = 16;
constexpr int rowSpacing = 12;
constexpr double miniCornerRadius = 12;

// The window menu in the Mini window's top-right corner.
namespace MiniWindowMenu {
constexpr int size = 28;
constexpr int padding = 6;
constexpr int fadeMilliseconds = 200;
constexpr std::string_view tooltip = "Window menu";
constexpr std::string_view fullWindow = "Full Window";
constexpr std::string_view keepOnTop = "Keep on Top";
}  // namespace MiniWindowMenu

// Constructing the layout with a parent also installs it there, so the parent must not have a
// layout yet.
QVBoxLayout* column(QWidget* parent, int margin, int spacing) {
  auto* layout = new QVBoxLayout(parent);
  layout->setContentsMargins(margin, margin, margin, margin);
  layout->setSpacing(spacing);
  return layout;
}

// An ellipsis in a circle, in the accent colour, which reads on dark and light backgrounds.
QIcon windowMenuIcon(const QPalette& palette) {
  // The drawing area is what the padding leaves of the button: 28 - 2 * 6 = 16 logical pixels.
  const int side = MiniWindowMenu::size - 2 * MiniWindowMenu::padding;
  const qreal ratio = qApp->devicePixelRatio();
  // The pixmap is allocated in device pixels but drawn in logical ones: at a ratio of 2 it holds
  // 32 by 32 pixels, while the painter still works in 16 by 16. This keeps the icon sharp on dense
  // screens.
  QPixmap pixmap(QSize(side, side) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor ink = SystemLook::accent(palette);
  painter.setPen(QPen(ink, 1.4));
  painter.setBrush(Qt::NoBrush);
  // The inset is half the 1.4 pen width, so the stroke's outer edge just touches the pixmap's
  // border instead of being cut off.
  painter.drawEllipse(QRectF(0.7, 0.7, side - 1.4, side - 1.4));
  painter.setPen(Qt::NoPen);
  painter.setBrush(ink);
  // A radius, not a diameter: with a side of 16 it is about 1.78, and the three centres fall at x
  // = 4, 8 and 12, which leaves a narrow gap between the dots.
  const qreal dot = side / 9.0;
  for (int i = -1; i <= 1; ++i) {
    painter.drawEllipse(QPointF(side / 2.0 + i * side / 4.0, side / 2.0), dot, dot);
  }
  return QIcon(pixmap);
}

}  // namespace

MainContentView::MainContentView(SessionState& state, SessionOperations& operations,
                                 Scheduler& main,
                                 std::function<void(const std::string& windowID)> openWindow,
                                 QWidget* parent)
    : QWidget(parent), state_(state), operations_(operations), openWindow_(std::move(openWindow)) {
  setObjectName("mainContent");
  pages_ = new QStackedLayout(this);
  pages_->setContentsMargins(0, 0, 0, 0);

  fullPage_ = new QWidget(this);
  fullColumn_ = column(fullPage_, fullPadding, rowSpacing);
  controls_ = new ControlsRow(state_, operations_, main, [this] { setMiniWindow(true); }, fullPage_);
  warning_ = new InputMonitoringWarningView(operations_, fullPage_);
  tavroRow_ = new TavroRow(state_, operations_, fullPage_);
  prompt_ = new NewTavroPromptView(operations_, fullPage_);
  banner_ = new SnapshotBannerView(state_, operations_, fullPage_);
  // The transcript starts on the full page; applyMode reads its parent to learn which page holds
  // it, so this parent must agree with the column it is added to below.
  transcript_ = new TranscriptView(state_.autoScrollTranscript(), fullPage_);
  transcript_->setObjectName("transcript");
  noteRow_ = new NoteRow(state_, operations_, fullPage_);
  footer_ = new FooterRow(state_, operations_, [this] { openBugReport(); }, fullPage_);
  for (QWidget* row : std::initializer_list<QWidget*>{controls_, warning_, tavroRow_, prompt_, banner_}) {
    fullColumn_->addWidget(row);
  }
  // The transcript has the column's only stretch, so it takes the spare height while the other
  // rows keep their own.
  fullColumn_->addWidget(transcript_, 1);
  fullColumn_->addWidget(noteRow_);
  fullColumn_->addWidget(footer_);
  pages_->addWidget(fullPage_);

  miniPage_ = new QWidget(this);
  miniColumn_ = column(miniPage_, 0, 0);
  pages_->addWidget(miniPage_);

  // A child of the view itself and in no layout, so it can float over either page; placeWindowMenu
  // positions it.
  windowMenu_ = new QToolButton(this);
  windowMenu_->setObjectName("windowMenu");
  windowMenu_->setAutoRaise(true);
  windowMenu_->setFixedSize(MiniWindowMenu::size, MiniWindowMenu::size);
  windowMenu_->setIconSize(QSize(MiniWindowMenu::size - 2 * MiniWindowMenu::padding,
                                 MiniWindowMenu::size - 2 * MiniWindowMenu::padding));
  windowMenu_->setIcon(windowMenuIcon(palette()));
  windowMenu_->setToolTip(qtText(MiniWindowMenu::tooltip));
  windowMenu_->setAccessibleName(qtText(MiniWindowMenu::tooltip));
  windowMenu_->setPopupMode(QToolButton::InstantPopup);
  windowMenu_->setStyleSheet("QToolButton::menu-indicator { image: none; }");
  auto* menu = new QMenu(windowMenu_);
  menu->setToolTipsVisible(true);
  QAction* fullWindow = menu->addAction(qtText(MiniWindowMenu::fullWindow));
  fullWindow->setToolTip(qtText(MiniWindowMenu::fullWindow));
  QAction* keepOnTop = menu->addAction(qtText(MiniWindowMenu::keepOnTop));
  keepOnTop->setObjectName("keepOnTop");
  keepOnTop->setToolTip(qtText(MiniWindowMenu::keepOnTop));
  keepOnTop->setCheckable(true);
  keepOnTop->setChecked(state_.keepMiniOnTop());
  windowMenu_->setMenu(menu);
  windowMenuOpacity_ = new QGraphicsOpacityEffect(windowMenu_);
  windowMenuOpacity_->setOpacity(0);
  windowMenu_->setGraphicsEffect(windowMenuOpacity_);
  windowMenuFade_ = new QPropertyAnimation(windowMenuOpacity_, "opacity", this);
  windowMenuFade_->setDuration(MiniWindowMenu::fadeMilliseconds);
  windowMenuFade_->setEasingCurve(QEasingCurve::InOutQuad);

  connect(fullWindow, &QAction::triggered, this, [this] { setMiniWindow(false); });
  // QAction::triggered comes from the user's choice and not from setChecked, so the state can
  // correct the tick below without storing the value a second time.
  connect(keepOnTop, &QAction::triggered, this,
          [this](bool checked) { operations_.setKeepMiniOnTopStored(checked); });
  connect(&state_, &SessionState::keepMiniOnTopChanged, keepOnTop,
          [this, keepOnTop] { keepOnTop->setChecked(state_.keepMiniOnTop()); });

  whenChanged(state_, this, [this] { refreshTranscript(); }, &SessionState::linesChanged,
              &SessionState::profilesChanged, &SessionState::tavroColorChanged,
              &SessionState::userColorChanged, &SessionState::captionBackgroundChanged,
              &SessionState::transcriptFontSizeChanged,
              &SessionState::autoScrollTranscriptChanged);
  whenChanged(state_, this, [this] { refreshRows(); }, &SessionState::inputMonitorGrantedChanged,
              &SessionState::tavroUnknownChanged, &SessionState::snapshotSuggestionChanged);
  connect(&state_, &SessionState::miniWindowChanged, this, [this] { applyMode(); });
  // The transcript gets the new background through refreshTranscript; this repaints the rounded
  // rectangle that the view draws behind it.
  connect(&state_, &SessionState::captionBackgroundChanged, this, [this] { update(); });
  refreshRows();
  applyMode();
}

MainContentView::~MainContentView() = default;

// Moves no widget itself: the layout follows once the state reports the change.
void MainContentView::setMiniWindow(bool on) { operations_.setMiniWindowStored(on); }

void MainContentView::openBugReport() {
  // The pending close is cancelled first, so that it cannot take away the window about to be
  // shown. The generation goes up before the window opens, so the opener already finds the new
  // number.
  operations_.cancelBugReportClose();
  state_.setBugReportGeneration(state_.bugReportGeneration() + 1);
  if (openWindow_) openWindow_(std::string(bugReportWindowID));
}

void MainContentView::setMiniHover(bool hovering) {
  // A repeated report of the same hover state must not restart a fade that is already running.
  if (hovering == miniHover_) return;
  miniHover_ = hovering;
  windowMenuFade_->stop();
  // Starting from the current opacity avoids a jump when the pointer turns back midway: leaving at
  // 0.4 fades from 0.4 to 0, still over the full 200 ms.
  windowMenuFade_->setStartValue(windowMenuOpacity_->opacity());
  windowMenuFade_->setEndValue(hovering ? 1.0 : 0.0);
  windowMenuFade_->start();
}

void MainContentView::keyPressEvent(QKeyEvent* event) {
  // Return that no control took presses the window's default button, Start/Stop.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      !state_.miniWindow()) {
    // A disabled button is not clicked, yet the key still counts as handled and goes no further.
    // In Mini mode the key takes the default path instead.
    QPushButton* session = controls_->sessionButton();
    if (session->isEnabled()) session->click();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void MainContentView::applyMode() {
  const bool mini = state_.miniWindow();
  // The parent check makes the move happen once per switch; a call with the mode unchanged skips
  // both branches and only refreshes.
  if (mini && transcript_->parentWidget() != miniPage_) {
    fullColumn_->removeWidget(transcript_);
    transcript_->setParent(miniPage_);
    miniColumn_->addWidget(transcript_);
    pages_->setCurrentWidget(miniPage_);
  } else if (!mini && transcript_->parentWidget() != fullPage_) {
    miniColumn_->removeWidget(transcript_);
    transcript_->setParent(fullPage_);
    // Puts the transcript back in its old place, between the banner and the note field, with its
    // stretch. The banner is at index 4, so it goes in at 5; hidden rows keep their index, so the
    // sum holds whichever are visible.
    fullColumn_->insertWidget(fullColumn_->indexOf(banner_) + 1, transcript_, 1);
    pages_->setCurrentWidget(fullPage_);
  }
  // QWidget::setParent hides the widget it moves, so without this the transcript would vanish
  // after each switch.
  transcript_->show();
  // The page not shown must not hold the window to its sizes (Mini goes down to 280 by 160).
  fullPage_->setSizePolicy(mini ? QSizePolicy::Ignored : QSizePolicy::Preferred,
                           mini ? QSizePolicy::Ignored : QSizePolicy::Preferred);
  miniPage_->setSizePolicy(mini ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                           mini ? QSizePolicy::Preferred : QSizePolicy::Ignored);
  windowMenu_->setVisible(mini);
  // Keeps the button above the pages, which are its siblings and cover the same area.
  windowMenu_->raise();
  refreshTranscript();
  clipTranscript();
  placeWindowMenu();
  update();
}

// Passes the complete lines and look each time, so a single handler serves all the signals
// connected to it and needs no record of what changed.
void MainContentView::refreshTranscript() {
  TranscriptLook look{state_.profiles(), state_.tavroColor(), state_.userColor(),
                      state_.captionBackground(), state_.transcriptFontSize()};
  transcript_->apply(state_.lines(), look, state_.autoScrollTranscript(), !state_.miniWindow());
}

// Hidden rows give up their space in the column, so the transcript grows into it.
void MainContentView::refreshRows() {
  warning_->setVisible(!state_.inputMonitorGranted());
  prompt_->setVisible(state_.tavroUnknown());
  banner_->setVisible(state_.snapshotSuggestion().has_value());
}

void MainContentView::paintEvent(QPaintEvent*) {
  // Full mode draws no background of its own. In Mini the area outside the rounded corners is left
  // unpainted.
  if (!state_.miniWindow()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(SystemLook::color(state_.captionBackground()));
  painter.drawRoundedRect(QRectF(rect()), miniCornerRadius,
                          miniCornerRadius);
}

void MainContentView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeWindowMenu();
  clipTranscript();
}

void MainContentView::placeWindowMenu() {
  // Aligns the button with the top-right corner: in a view 280 wide, a 28 pixel button goes to x =
  // 252. It has to run after each resize, since no layout tracks the button.
  windowMenu_->move(width() - windowMenu_->width(), 0);
}

// Cuts the transcript's square corners to the curve painted behind it. The mask is in the
// transcript's own coordinates but built from the view's size; the two agree because the Mini page
// has no margins. Full mode has to clear the mask, or the transcript would stay cut to the old
// Mini shape.
void MainContentView::clipTranscript() {
  if (!state_.miniWindow()) {
    transcript_->clearMask();
    return;
  }
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size())), miniCornerRadius,
                         miniCornerRadius);
  transcript_->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}

}  // namespace quillory
