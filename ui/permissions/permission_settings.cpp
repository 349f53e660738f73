/*
 * Shows the permission rows as widgets and keeps their status labels in step with the session
 * state. The constructor builds the widgets once, from the row data, and afterwards only the
 * status text and colour change. Clicks go out through the session operations; results come back
 * as change signals from the state, which lead to a refresh that reads all flags again. The stored
 * status labels and the row data are matched by index, so both must keep the same order.
 */
#include "ui/permissions/permission_settings.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "session/session_operations.h"
#include "session/session_state.h"
#include "ui/forms/qt_text.h"
#include "ui/forms/text_styles.h"
#include "ui/support/system_look.h"

namespace quillory {

namespace {

// These are starting hues; refresh adapts them to the current background before use.
const QColor grantedColor(0x2e, 0x9d, 0x4f);
const QColor notGrantedColor(0xe0, 0x7b, 0x10);

// The spacing the style gives a row of its own. A nested row would take its column's 2 or 4
// instead, and the status would touch the title.
int defaultRowSpacing(const QStyle& style) {
  // A style may answer with a negative value when its spacing depends on the kinds of control
  // involved. The spacing between two labels is then asked for instead, as a negative number is no
  // usable gap.
  const int spacing = style.pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
  return spacing >= 0 ? spacing
                      : style.layoutSpacing(QSizePolicy::Label, QSizePolicy::Label, Qt::Horizontal);
}

}  // namespace

// The state and the operations are held by reference, so both must outlive this widget.
PermissionSettings::PermissionSettings(SessionState& state, SessionOperations& operations,
                                       PermissionRows::Style style, QWidget* parent)
    : QWidget(parent), state_(state), operations_(operations), style_(style) {
  setObjectName("permissionRows");
  const bool guide = style == PermissionRows::Style::guide;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(guide ? 14 : 12);

  // The granted value is not read in this loop; the refresh at the end of the constructor fills in
  // the statuses. The title, detail and button texts are set here once, which works because they
  // depend on the style and not on the flags.
  for (const auto& row : PermissionRows::rows(flags(), style)) {
    auto* rowWidget = new QWidget(this);
    rowWidget->setObjectName(QString::fromStdString(row.title));
    auto* lines = new QVBoxLayout(rowWidget);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(guide ? 4 : 2);

    auto* line = new QHBoxLayout;
    line->setSpacing(defaultRowSpacing(*rowWidget->style()));
    auto* title = new QLabel(QString::fromStdString(row.title), rowWidget);
    title->setObjectName("title");
    TextStyles::setFont(*title, guide ? TextStyles::Font::headline : TextStyles::Font::bodyMedium);
    auto* status = new QLabel(rowWidget);
    status->setObjectName("status");
    auto* requestButton = new QPushButton(qtText(PermissionRows::requestTitle), rowWidget);
    requestButton->setObjectName("request");
    // Inside a dialog a push button is an auto-default button, which Enter could press. Turning
    // that off here and below keeps Enter from sending a request or opening a pane.
    requestButton->setAutoDefault(false);
    // In the guide this text is empty, and Qt shows no tooltip for an empty string.
    requestButton->setToolTip(QString::fromStdString(row.requestHelp));
    auto* settingsButton = new QPushButton(QString::fromStdString(row.settingsTitle), rowWidget);
    settingsButton->setObjectName("systemSettings");
    settingsButton->setAutoDefault(false);
    settingsButton->setToolTip(QString::fromStdString(row.settingsHelp));
    line->addWidget(title);
    line->addWidget(status);
    line->addStretch(1);
    line->addWidget(requestButton);
    line->addWidget(settingsButton);
    lines->addLayout(line);

    auto* detail = new QLabel(QString::fromStdString(row.detail), rowWidget);
    detail->setObjectName("detail");
    detail->setTextFormat(Qt::PlainText);
    detail->setWordWrap(true);
    TextStyles::setFont(*detail, guide ? TextStyles::Font::callout : TextStyles::Font::caption);
    TextStyles::setSecondary(*detail);
    lines->addWidget(detail);
    column->addWidget(rowWidget);

    // The request and the pane are copied into the lambdas, because the row belongs to a temporary
    // vector that is gone once the loop ends, long before a click.
    connect(requestButton, &QPushButton::clicked, this,
            [this, which = row.request] { request(which); });
    connect(settingsButton, &QPushButton::clicked, this,
            [this, pane = row.pane] { operations_.openPrivacySettings(pane); });
    // Pushed in row order, so that rows_[i] is the label for element i of PermissionRows::rows.
    rows_.push_back(RowWidgets{status});
  }

  // The list deduces one type for all its elements, so each signal here must have the same
  // signature. One with other parameters needs a connect of its own.
  for (auto changed : {&SessionState::screenGrantedChanged, &SessionState::screenProvenChanged,
                       &SessionState::micGrantedChanged, &SessionState::speechGrantedChanged,
                       &SessionState::inputMonitorGrantedChanged,
                       &SessionState::permissionTickChanged}) {
    connect(&state_, changed, this, &PermissionSettings::refresh);
  }
  // The signals report later changes only, so the first statuses have to be set by hand, after all
  // labels are in rows_.
  refresh();
}

// The values are given by position and must follow the field order of Flags. All are bools, so a
// swapped pair would compile and show the wrong status.
PermissionRows::Flags PermissionSettings::flags() const {
  return PermissionRows::Flags{state_.screenGranted(), state_.screenProven(), state_.micGranted(),
                               state_.speechGranted(), state_.inputMonitorGranted()};
}

// The refresh sets palettes on the child labels, not on this widget, so it does not bring the same
// event back here.
void PermissionSettings::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The statuses' colours follow the look, light or dark.
  if (event->type() == QEvent::PaletteChange) refresh();
}

// Recomputes everything from the current palette and flags, so it may run at any time and any
// number of times.
void PermissionSettings::refresh() {
  // Green and orange, as dark (on a dark window, as light) as reading them needs. A section
  // lays a shade over the window (about 1 % in Fusion), so they aim at a background a little
  // nearer the text than the window itself.
  const QColor window = palette().color(QPalette::Window);
  const QColor text = palette().color(QPalette::WindowText);
  // Each channel is 96 % window and 4 % text. A white window with black text gives 0.96, about 245
  // of 255; a black window with white text gives 0.04, about 10.
  const QColor behind = QColor::fromRgbF(window.redF() * 0.96f + text.redF() * 0.04f,
                                         window.greenF() * 0.96f + text.greenF() * 0.04f,
                                         window.blueF() * 0.96f + text.blueF() * 0.04f);
  const QColor granted = SystemLook::readable(grantedColor, behind);
  const QColor notGranted = SystemLook::readable(notGrantedColor, behind);
  const auto rows = PermissionRows::rows(flags(), style_);
  // Bounded by both lists, so a difference in length would leave labels unchanged rather than read
  // past an end.
  for (size_t i = 0; i < rows.size() && i < rows_.size(); ++i) {
    QLabel* status = rows_[i].status;
    status->setText(qtText(PermissionRows::statusText(rows[i].granted)));
    // Starts from the label's own palette and replaces just the text colour, so its other colours
    // are kept.
    QPalette shown = status->palette();
    shown.setColor(QPalette::WindowText, rows[i].granted ? granted : notGranted);
    status->setPalette(shown);
  }
}

void PermissionSettings::request(PermissionRows::Request request) {
  using Request = PermissionRows::Request;
  // There is no default case, so a compiler can warn when a new Request value is not handled here.
  switch (request) {
    case Request::screenRecording:
      // The request's own answer is not used: the four flags are read again.
      operations_.requestScreenRecording();
      operations_.refreshPermissions();
      break;
    case Request::microphone:
      // Returns at once; the answer shows through the flags the request refreshes.
      operations_.requestMicrophone();
      break;
    case Request::speechRecognition:
      operations_.requestSpeech();
      break;
    case Request::inputMonitoring:
      // This row's button opens the settings operation instead of a request of its own, and no
      // flags are read again here. The status changes when the state signals it.
      operations_.openInputMonitoringSettings();
      break;
  }
}

}  // namespace quillory
