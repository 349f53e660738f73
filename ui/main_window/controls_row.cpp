/*
 * Builds the session's row of controls and the warning about the key monitor. Session signals lead
 * to refresh, which derives a ControlsRowModel from the state and copies it onto the widgets. User
 * actions go the other way, to the operations; start, stop and retry pass through the scheduler
 * first. Layout measures the status and button groups and lets the model decide whether they share
 * a line. The state, operations and scheduler are held by reference, so they must outlive the row.
 */
#include "ui/main_window/controls_row.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "runtime/scheduler.h"
#include "session/session_operations.h"
#include "session/session_state.h"
#include "ui/support/color_dot.h"
#include "ui/support/limited_lines_label.h"
#include "ui/support/session_binding.h"
#include "ui/forms/qt_text.h"
#include "ui/forms/text_styles.h"
#include "ui/support/system_look.h"

namespace quillory {

namespace {

constexpr int dotSize = 12;
// Dims the dot only while nothing is captured.
constexpr double idleDotOpacity = 0.35;
constexpr int microphoneSpacing = 6;
constexpr int warningSpacing = 6;
constexpr int warningPadding = 10;
constexpr double warningCornerRadius = 8;
constexpr double warningOpacity = 0.12;

}  // namespace

// Places the status group and the button group on one line when both fit at their ideal
// widths, else the status group above the buttons.
class ControlsRow::Layout : public QLayout {
 public:
  Layout(QWidget* parent, QWidget* status, QWidget* buttons) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    // The order matters: index 0 is the status and index 1 the buttons everywhere below. Both
    // widgets are already children of the row, so bare items are enough.
    items_ = {new QWidgetItem(status), new QWidgetItem(buttons)};
  }
  // A QLayout leaves its items to the subclass. Deleting them does not delete the widgets, which
  // belong to the row.
  ~Layout() override { qDeleteAll(items_); }

  // Both heightForWidth and setGeometry ask here, so the reserved height always matches the
  // placement for the same width.
  ControlsRowModel::Arrangement arrangementAt(int width) const {
    return ControlsRowModel::arrangementFor(statusIdeal(), buttonsIdeal(), width);
  }

  void addItem(QLayoutItem* item) override { items_.push_back(item); }
  int count() const override { return static_cast<int>(items_.size()); }
  // Qt walks a layout by index until it gets null, so an index out of range must not fail.
  QLayoutItem* itemAt(int index) const override {
    return index >= 0 && index < count() ? items_[static_cast<size_t>(index)] : nullptr;
  }
  // The caller becomes the item's owner. Once one of the two groups is taken, complete() is false
  // and the layout stops placing anything.
  QLayoutItem* takeAt(int index) override {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
  }
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override { return true; }

  // With a status 40 high and buttons 28 high, one line needs 40, while the stacked form needs 40
  // + 8 + 28 = 76.
  int heightForWidth(int width) const override {
    if (!complete()) return 0;
    const int buttonsHeight = items_[1]->sizeHint().height();
    if (arrangementAt(width) == ControlsRowModel::Arrangement::wide) {
      return std::max(statusHeight(statusIdeal()), buttonsHeight);
    }
    // A status wider than the row is cut to the row's width, where its text may wrap and grow
    // taller.
    return statusHeight(std::min(statusIdeal(), width)) +
           static_cast<int>(ControlsRowModel::narrowSpacing) + buttonsHeight;
  }

  QSize sizeHint() const override {
    // This is exactly the width at which the wide arrangement begins, so the preferred size shows
    // one line.
    const int width =
        static_cast<int>(ControlsRowModel::wideIdealWidth(statusIdeal(), buttonsIdeal()));
    return {width, heightForWidth(width)};
  }
  QSize minimumSize() const override {
    // The status can wrap, but the buttons cannot shrink, so they alone set the least width. At
    // that width there is no room beside them, and the height is that of the stacked form.
    const int width = buttonsIdeal();
    return {width, heightForWidth(width)};
  }

  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    if (!complete()) return;
    QLayoutItem* status = items_[0];
    QLayoutItem* buttons = items_[1];
    const QSize buttonsSize = buttons->sizeHint();
    if (arrangementAt(rect.width()) == ControlsRowModel::Arrangement::wide) {
      // On one line the status gets its ideal width and all spare room falls between the groups;
      // each group is centred vertically on its own.
      const int statusWidth = statusIdeal();
      const int statusH = statusHeight(statusWidth);
      status->setGeometry(
          QRect(rect.x(), rect.y() + (rect.height() - statusH) / 2, statusWidth, statusH));
      // QRect::right() is x + width - 1, hence the + 1. In a row 700 wide from x = 0, buttons 400
      // wide start at 699 + 1 - 400 = 300.
      buttons->setGeometry(QRect(rect.right() + 1 - buttonsSize.width(),
                                 rect.y() + (rect.height() - buttonsSize.height()) / 2,
                                 buttonsSize.width(), buttonsSize.height()));
      return;
    }
    const int statusWidth = std::min(statusIdeal(), rect.width());
    const int statusH = statusHeight(statusWidth);
    status->setGeometry(QRect(rect.x(), rect.y(), statusWidth, statusH));
    // The buttons keep their ideal size even when the row is narrower than they are.
    buttons->setGeometry(
        QRect(rect.x(), rect.y() + statusH + static_cast<int>(ControlsRowModel::narrowSpacing),
              buttonsSize.width(), buttonsSize.height()));
  }

 private:
  // Both groups are in place (they leave only when the row is taken down).
  bool complete() const { return items_.size() == 2; }
  // Zero for a missing group lets Qt ask for sizes while the row is being taken down.
  int statusIdeal() const { return complete() ? items_[0]->sizeHint().width() : 0; }
  int buttonsIdeal() const { return complete() ? items_[1]->sizeHint().width() : 0; }
  int statusHeight(int width) const {
    const QLayoutItem* status = items_[0];
    // An item without height-for-width answers -1, and the minimum height then takes over. This
    // reads items_[0] unchecked, so callers test complete() first.
    return std::max(status->heightForWidth(width), status->minimumSize().height());
  }

  std::vector<QLayoutItem*> items_;
};

ControlsRow::ControlsRow(SessionState& state, SessionOperations& operations, Scheduler& main,
                         std::function<void()> showMiniWindow, QWidget* parent)
    : QWidget(parent),
      state_(state),
      operations_(operations),
      main_(main),
      showMiniWindow_(std::move(showMiniWindow)) {
  auto* statusGroup = new QWidget(this);
  auto* statusLayout = new QHBoxLayout(statusGroup);
  statusLayout->setContentsMargins(0, 0, 0, 0);
  statusLayout->setSpacing(static_cast<int>(ControlsRowModel::statusSpacing));
  dot_ = new ColorDot(dotSize, statusGroup);
  dot_->setObjectName("recordingIndicator");
  status_ = new LimitedLinesLabel(ControlsRowModel::statusLineLimit, statusGroup);
  status_->setObjectName("status");
  TextStyles::setFont(*status_, TextStyles::Font::callout);
  statusLayout->addWidget(dot_, 0, Qt::AlignVCenter);
  statusLayout->addWidget(status_, 1);

  auto* buttonGroup = new QWidget(this);
  auto* buttons = new QHBoxLayout(buttonGroup);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(static_cast<int>(ControlsRowModel::buttonSpacing));
  // Holds the group at its layout's size hint. When Retry appears or disappears, the group's ideal
  // width changes with it, and that can switch the arrangement.
  buttons->setSizeConstraint(QLayout::SetFixedSize);

  retry_ = SystemLook::button("Retry", buttonGroup);
  retry_->setObjectName("retry");

  auto* microphoneGroup = new QWidget(buttonGroup);
  // Set on the group, the tooltip covers both the title and the picker.
  microphoneGroup->setToolTip(
      "How your microphone is captioned. Push to talk listens only while the key is held.");
  auto* microphoneLayout = new QHBoxLayout(microphoneGroup);
  microphoneLayout->setContentsMargins(0, 0, 0, 0);
  microphoneLayout->setSpacing(microphoneSpacing);
  QLabel* microphoneTitle = SystemLook::plainLabel("Microphone", TextStyles::Font::caption, microphoneGroup);
  TextStyles::setSecondary(*microphoneTitle);
  microphone_ = new QComboBox(microphoneGroup);
  microphone_->setObjectName("microphoneMode");
  microphone_->setAccessibleName("Microphone");
  for (std::string_view option : ControlsRowModel::microphoneOptions) microphone_->addItem(qtText(option));
  microphone_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  microphoneLayout->addWidget(microphoneTitle);
  microphoneLayout->addWidget(microphone_);

  autoScroll_ = new QCheckBox("Auto-scroll", buttonGroup);
  autoScroll_->setObjectName("autoScroll");
  autoScroll_->setToolTip(
      "When on, new captions scroll into view. Turn off to read earlier lines without the "
      "transcript jumping.");
  mini_ = SystemLook::button("Mini Window", buttonGroup);
  mini_->setObjectName("miniWindow");
  sessionButton_ = SystemLook::button("Start", buttonGroup);
  sessionButton_->setObjectName("sessionButton");
  sessionButton_->setDefault(true);

  for (QWidget* control : std::vector<QWidget*>{retry_, microphoneGroup, autoScroll_, mini_, sessionButton_}) {
    buttons->addWidget(control, 0, Qt::AlignVCenter);
  }

  // Both groups must exist by now, since the layout wraps them at once.
  layout_ = new Layout(this, statusGroup, buttonGroup);

  connect(sessionButton_, &QPushButton::clicked, this, [this] { sessionPressed(); });
  connect(retry_, &QPushButton::clicked, this, [this] {
    // The row may be deleted before the task runs, so the task uses this only after the QPointer
    // shows the row still exists.
    main_.post([this, alive = QPointer<ControlsRow>(this)] {
      if (alive) operations_.retry();
    });
  });
  // activated comes from the user only; the setCurrentIndex in refresh does not trigger it, so
  // there is no loop.
  connect(microphone_, &QComboBox::activated, this, [this](int index) {
    operations_.setPushToTalkEnabled(ControlsRowModel::pushToTalkForOption(index));
    refresh();  // the picker shows the model's value, whatever it made of the choice
  });
  // clicked, unlike toggled, stays silent when refresh calls setChecked. The box has already
  // flipped itself by now, and refresh sets it to the state's value.
  connect(autoScroll_, &QCheckBox::clicked, this, [this](bool checked) {
    operations_.setAutoScrollTranscriptStored(checked);
    refresh();
  });
  connect(mini_, &QPushButton::clicked, this, [this] {
    // Calling an empty std::function throws, so a missing callback makes the button do nothing.
    if (showMiniWindow_) showMiniWindow_();
  });

  // These are the signals of the values refresh reads. A value added there needs its signal here
  // too, or the row would show it late.
  whenChanged(state_, this, [this] { refresh(); }, &SessionState::isCapturingChanged,
              &SessionState::reconnectingChanged, &SessionState::statusChanged,
              &SessionState::needsRetryChanged, &SessionState::isBusyChanged,
              &SessionState::selectedBundleIDChanged, &SessionState::pushToTalkEnabledChanged,
              &SessionState::autoScrollTranscriptChanged);
  // Fills the widgets for the first time, which needs all of them created.
  refresh();
}

ControlsRowModel::Arrangement ControlsRow::arrangement() const {
  // The layout's margins are zero, so this is the same width that setGeometry works with.
  return layout_->arrangementAt(contentsRect().width());
}

void ControlsRow::sessionPressed() {
  // Decided when the task runs, not when the button was pressed.
  main_.post([this, alive = QPointer<ControlsRow>(this)] {
    // Closing the window between the press and this task drops the request.
    if (!alive) return;
    if (state_.isCapturing()) {
      operations_.stop();
    } else {
      operations_.start();
    }
  });
}

// Writes the session's values to the widgets, and may run at any time after construction because
// none of its setters sets off a user-action handler.
void ControlsRow::refresh() {
  // The braces fill Inputs by position, so the order must follow its fields. Most are bools, and a
  // swapped pair would still compile.
  model_ = ControlsRowModel::of({state_.isCapturing(), state_.reconnecting(), state_.needsRetry(),
                                 state_.isBusy(), state_.selectedBundleID(),
                                 state_.pushToTalkEnabled(), state_.autoScrollTranscript()});
  switch (model_.indicator) {
    case ControlsRowModel::Indicator::recording: dot_->setColor(SystemLook::red); break;
    case ControlsRowModel::Indicator::reconnecting: dot_->setColor(SystemLook::orange); break;
    case ControlsRowModel::Indicator::idle:
      dot_->setColor(SystemLook::secondary(palette(), idleDotOpacity));
      break;
  }
  // The dot shows its meaning by colour alone; the name gives it to screen readers.
  dot_->setAccessibleName(QString::fromStdString(model_.indicatorLabel));
  // The status text comes straight from the state and is not part of the model.
  status_->setText(QString::fromStdString(state_.status()));
  retry_->setVisible(model_.showsRetry);
  microphone_->setCurrentIndex(model_.microphoneIndex);
  autoScroll_->setChecked(model_.autoScrollChecked);
  const QString title = QString::fromStdString(model_.sessionButtonTitle);
  sessionButton_->setText(title);
  sessionButton_->setToolTip(title);
  sessionButton_->setEnabled(model_.sessionButtonEnabled);
}

// The view keeps no member for the operations. Its click handlers hold the reference, so the
// operations must outlive the view.
InputMonitoringWarningView::InputMonitoringWarningView(SessionOperations& operations,
                                                       QWidget* parent)
    : QWidget(parent) {
  setObjectName("inputMonitoringWarning");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(warningPadding, warningPadding, warningPadding, warningPadding);
  layout->setSpacing(warningSpacing);
  QLabel* title = SystemLook::plainLabel(qtText(InputMonitoringWarning::title), TextStyles::Font::callout, this);
  // Starting from the label's own font keeps the callout size and changes only the weight.
  QFont semibold = title->font();
  semibold.setWeight(QFont::DemiBold);
  title->setFont(semibold);
  layout->addWidget(title);
  QLabel* explanation = SystemLook::plainLabel(qtText(InputMonitoringWarning::explanation),
                                               TextStyles::Font::callout, this, true);
  TextStyles::setSecondary(*explanation);
  layout->addWidget(explanation);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  QPushButton* request = SystemLook::button(InputMonitoringWarning::requestButton, this);
  QPushButton* settings = SystemLook::button(InputMonitoringWarning::settingsButton, this);
  buttons->addWidget(request);
  buttons->addWidget(settings);
  // Takes up the spare width so that the buttons stay together at the leading edge.
  buttons->addStretch(1);
  layout->addLayout(buttons);
  // Vertically the size hint is the least height, so a tight window does not squeeze the
  // explanation.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

  connect(request, &QPushButton::clicked, this, [&operations] { operations.openInputMonitoringSettings(); });
  connect(settings, &QPushButton::clicked, this,
          [&operations] { operations.openPrivacySettings(PrivacyPane::inputMonitoring); });
}

void InputMonitoringWarningView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // A copy, so the shared orange keeps its own opacity.
  QColor fill = SystemLook::orange;
  fill.setAlphaF(warningOpacity);
  painter.setBrush(fill);
  painter.drawRoundedRect(QRectF(rect()), warningCornerRadius, warningCornerRadius);
}

}  // namespace quillory
